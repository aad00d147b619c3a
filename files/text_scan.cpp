#include "files/text_scan.h"

#include <functional>
#include <string_view>

#include "core/text_forms.h"
#include "platform/opened_reads.h"
#include "platform/utf8.h"

namespace tarvo::files {
namespace {

constexpr size_t kBlockBytes = size_t{1} << 20;
constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

// Hands every well-formed block of the file to `sink`, in order. A sequence cut by the
// block's end is carried into the next block; one still broken at the end is an error.
Result<void> for_each_text_block(const platform::OpenedFile& file, const std::function<void(std::string_view)>& sink) {
  std::string carry;
  uint64_t offset = 0;
  for (;;) {
    auto block = platform::read_opened_range(file, offset, kBlockBytes);
    if (!block) return Error(block.error());
    const bool at_end = block->empty();
    offset += block->size();
    std::string data = carry.empty() ? std::move(*block) : carry + *block;
    carry.clear();
    size_t bad = platform::find_invalid_utf8(data);
    if (bad != std::string::npos) {
      // At most three bytes of a four-byte sequence can be cut off by the block's end.
      if (at_end || data.size() - bad > 3) return Error(std::string(kNotUtf8));
      carry = data.substr(bad);
      data.resize(bad);
    }
    if (!data.empty()) sink(data);
    if (at_end) return {};
  }
}

}  // namespace

Result<LineScan> scan_text_lines(const platform::OpenedFile& file, uint64_t first, uint64_t last) {
  LineScan scan;
  std::string current;          // the line being read, kept only while it is wanted
  bool current_started = false;  // the line being read has at least one byte
  auto wanted = [&] { return scan.line_count >= first && scan.line_count < last; };
  auto done = for_each_text_block(file, [&](std::string_view data) {
    size_t pos = 0;
    while (pos < data.size()) {
      size_t newline = data.find('\n', pos);
      std::string_view piece = data.substr(pos, newline == std::string_view::npos ? std::string_view::npos : newline - pos);
      if (wanted()) current.append(piece);
      if (newline == std::string_view::npos) {
        current_started = true;
        break;
      }
      if (wanted()) {
        if (!current.empty() && current.back() == '\r') current.pop_back();
        scan.lines.push_back(std::move(current));
      }
      current.clear();
      current_started = false;
      ++scan.line_count;
      pos = newline + 1;
    }
  });
  if (!done) return Error(done.error());
  if (current_started) {
    if (wanted()) scan.lines.push_back(std::move(current));
    ++scan.line_count;
  }
  return scan;
}

Result<TextHead> read_text_head(const platform::OpenedFile& file, size_t max_bytes) {
  TextHead text;
  // Four bytes more than shown, so that the cut can find the boundary.
  const size_t keep = max_bytes + 4;
  auto done = for_each_text_block(file, [&](std::string_view data) {
    text.total += data.size();
    if (text.head.size() < keep) text.head.append(data.substr(0, keep - text.head.size()));
  });
  if (!done) return Error(done.error());
  if (text.total > max_bytes) text.head = core::cut_at_char_boundary(text.head, max_bytes);
  return text;
}

}  // namespace tarvo::files
