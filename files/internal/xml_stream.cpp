#include "files/internal/xml_stream.h"

#include <algorithm>
#include <string>

#include "platform/utf8.h"

namespace tarvo::files::internal {
namespace {

constexpr size_t kUnsearched = std::string_view::npos - 1;

// The length of the longest prefix of `bytes` that does not end inside a UTF-8 sequence:
// an incomplete sequence at the end waits for the rest. Ill-formed bytes are left to the
// UTF-8 check.
size_t whole_characters(std::string_view bytes) {
  const size_t n = bytes.size();
  for (size_t back = 1; back <= 4 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(bytes[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t length = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return length > back ? n - back : n;
  }
  return n;
}

// Steps back from `at` to the start of the character it falls in.
size_t character_start(std::string_view run, size_t at) {
  while (at > 0 && at < run.size() && (static_cast<unsigned char>(run[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace

Result<void> walk_xml_member(const zip::Archive& archive, const zip::Member& member, XmlWalker& walker) {
  std::string pending;  // what the walker left, then the newest piece
  size_t checked = 0;   // bytes at the front of `pending` already found to be valid UTF-8
  bool valid = true;
  auto read = archive.read_pieces(member, [&](std::string_view piece) {
    // Once the text is known to be invalid, the read goes on only for the reader's own
    // checks, whose failure takes precedence.
    if (!valid) return;
    pending.append(piece);
    const size_t whole = whole_characters(pending);
    if (!platform::is_valid_utf8(std::string_view(pending).substr(checked, whole - checked))) {
      valid = false;
      pending.clear();
      return;
    }
    checked = whole;
    const size_t used = walker.take(std::string_view(pending).substr(0, whole), false);
    pending.erase(0, used);
    checked -= used;
  });
  if (!read) return read;
  // Valid pieces cut between characters join into valid text, and invalid text leaves
  // at least one piece invalid.
  if (!valid || !platform::is_valid_utf8(std::string_view(pending).substr(checked))) return Error(std::string(kNotUtf8));
  walker.take(pending, true);
  return {};
}

MarkerScan::MarkerScan(std::string_view run, bool last, std::initializer_list<std::string_view> markers)
    : run_(run), markers_(markers), next_at_(markers.size(), kUnsearched) {
  size_t longest = 0;
  for (std::string_view m : markers_) longest = std::max(longest, m.size());
  // A marker that begins before the bound lies wholly in the run; one after it may be cut.
  bound_ = last ? run.size() : character_start(run, run.size() - std::min(run.size(), longest - 1));
}

std::optional<MarkerScan::Hit> MarkerScan::next(size_t from) {
  std::optional<Hit> best;
  for (size_t i = 0; i < markers_.size(); ++i) {
    size_t& at = next_at_[i];
    if (at == kUnsearched || (at != std::string_view::npos && at < from)) at = run_.find(markers_[i], from);
    if (at < bound_ && (!best || at < best->at)) best = Hit{i, at};
  }
  // A marker reported near the bound carries it to the marker's end, so that a marker
  // inside it (a ">") is reported too and none is seen twice in the next run.
  if (best) bound_ = std::max(bound_, best->at + markers_[best->marker].size());
  return best;
}

}  // namespace tarvo::files::internal
