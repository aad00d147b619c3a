#include "tools_read/diff_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/shared_file.h"
#include "core/text_forms.h"
#include "mcp/tool_arguments.h"
#include "platform/safe_open.h"
#include "platform/utf8.h"
#include "tools_change/file_retry.h"
#include "tools_read/file_types.h"
#include "tools_read/internal/opened_path.h"

namespace tarvo::tools_read {
namespace {

constexpr uint64_t kDefaultContext = 3;

std::string display_name(const std::string& path) {
  std::string name = internal::final_component(path);
  return name.empty() ? path : name;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    size_t content = end;
    if (content > start && text[content - 1] == '\r') --content;
    lines.push_back(text.substr(start, content - start));
    start = end + 1;
  }
  return lines;
}

// Lines that occur on one side more often than on the other, summed over the distinct
// lines of that side.
std::pair<uint64_t, uint64_t> one_sided_counts(const std::vector<std::string_view>& a,
                                               const std::vector<std::string_view>& b) {
  std::unordered_map<std::string_view, std::pair<int64_t, int64_t>> counts;
  for (std::string_view line : a) ++counts[line].first;
  for (std::string_view line : b) ++counts[line].second;
  uint64_t only_a = 0, only_b = 0;
  for (const auto& [line, count] : counts) {
    if (count.first > count.second) only_a += static_cast<uint64_t>(count.first - count.second);
    if (count.second > count.first) only_b += static_cast<uint64_t>(count.second - count.first);
  }
  return {only_a, only_b};
}

// The answer text, kept only up to a little past the cut: the rest could be large (long
// lines) and would be thrown away. `length` counts every byte appended.
class CappedText {
 public:
  void append(std::string_view piece) {
    length_ += piece.size();
    // One byte past the limit tells where the character at the cut begins; a character
    // has at most four bytes.
    constexpr size_t kKeep = kDiffAnswerLimit + 4;
    if (text_.size() < kKeep) text_.append(piece.substr(0, kKeep - text_.size()));
  }
  std::string finish() && {
    if (length_ <= kDiffAnswerLimit) return std::move(text_);
    return core::cut_at_char_boundary(text_, kDiffAnswerLimit) + "\n\n[... Diff abgeschnitten (> 50 KB)]";
  }

 private:
  std::string text_;
  size_t length_ = 0;
};

struct Record {
  char kind;  // ' ', '-', '+'
  std::string_view line;
};

std::string line_diff(const std::string& name_a, const std::vector<std::string_view>& a, const std::string& name_b,
                      const std::vector<std::string_view>& b, uint64_t context) {
  // Lines become numbers first, so that the table compares numbers: long lines cost their
  // length once, not once per cell.
  std::unordered_map<std::string_view, uint32_t> ids;
  auto number_lines = [&](const std::vector<std::string_view>& lines) {
    std::vector<uint32_t> out;
    out.reserve(lines.size());
    for (std::string_view line : lines) out.push_back(ids.emplace(line, static_cast<uint32_t>(ids.size())).first->second);
    return out;
  };
  const std::vector<uint32_t> ia = number_lines(a), ib = number_lines(b);
  const size_t n = a.size(), m = b.size(), width = m + 1;
  std::vector<uint32_t> table((n + 1) * width, 0);
  auto at = [&](size_t i, size_t j) -> uint32_t& { return table[i * width + j]; };
  for (size_t i = 1; i <= n; ++i) {
    for (size_t j = 1; j <= m; ++j) {
      at(i, j) = ia[i - 1] == ib[j - 1] ? at(i - 1, j - 1) + 1 : std::max(at(i - 1, j), at(i, j - 1));
    }
  }

  std::vector<Record> records;
  records.reserve(n + m);
  for (size_t i = n, j = m; i > 0 || j > 0;) {
    if (i > 0 && j > 0 && ia[i - 1] == ib[j - 1]) {
      records.push_back({' ', a[i - 1]});
      --i;
      --j;
    } else if (j > 0 && (i == 0 || at(i, j - 1) >= at(i - 1, j))) {
      records.push_back({'+', b[j - 1]});
      --j;
    } else {
      records.push_back({'-', a[i - 1]});
      --i;
    }
  }
  std::reverse(records.begin(), records.end());

  // Each changed record marks the records within `context` of it: counted as +1 at the
  // start of its range and -1 past its end.
  const size_t count = records.size();
  std::vector<int64_t> delta(count + 1, 0);
  for (size_t p = 0; p < count; ++p) {
    if (records[p].kind == ' ') continue;
    const size_t first = context >= p ? 0 : p - static_cast<size_t>(context);
    const size_t last = context >= count - p ? count : p + static_cast<size_t>(context) + 1;
    ++delta[first];
    --delta[last];
  }

  CappedText text;
  text.append(fmt::format("--- {}\n+++ {}\n", name_a, name_b));
  uint64_t line_a = 1, line_b = 1, removed = 0, added = 0;
  int64_t open = 0;
  bool previous_marked = false;
  for (size_t p = 0; p < count; ++p) {
    open += delta[p];
    const Record& record = records[p];
    const bool marked = open > 0;
    if (marked) {
      if (!previous_marked) text.append(fmt::format("\n@@ Zeile A:{} / B:{} @@\n", line_a, line_b));
      const char prefix[1] = {record.kind};
      text.append(std::string_view(prefix, 1));
      text.append(record.line);
      text.append("\n");
    }
    previous_marked = marked;
    if (record.kind != '+') ++line_a;
    if (record.kind != '-') ++line_b;
    if (record.kind == '-') ++removed;
    if (record.kind == '+') ++added;
  }
  text.append(fmt::format("\nZusammenfassung: {} Zeile(n) entfernt, {} Zeile(n) hinzugefuegt", removed, added));
  return std::move(text).finish();
}

mcp::ToolOutcome refused(const std::string& message) { return mcp::refusal_result(message); }

// The bytes of one side, or the answer that ends the call.
std::variant<std::string, mcp::ToolOutcome> read_side(const std::string& path, char side,
                                                      const core::StateSnapshot& snapshot) {
  auto opened = core::open_shared_file(path, snapshot, platform::OpenFor::kReading);
  std::optional<platform::OpenedFile> file;
  if (auto* denial = std::get_if<core::SharedFileDenial>(&opened)) {
    switch (denial->reason) {
      case core::SharedFileRefusal::kRed:
        return refused(fmt::format("Zugriff verweigert (rot) auf Datei {}: {}", side, path));
      case core::SharedFileRefusal::kOutside:
        return refused(fmt::format("Datei {} nicht in aktivem Tarvo-Ordner: {}", side, path));
      case core::SharedFileRefusal::kMissing:
        break;
    }
    if (denial->kind == ErrorKind::kNotFound || denial->kind == ErrorKind::kNotFolder) {
      return mcp::tool_error(mcp::RpcCode::kUnavailable, fmt::format("Datei {} nicht gefunden: {}", side, path));
    }
  } else {
    file.emplace(std::move(std::get<core::OpenedSharedFile>(opened).file));
  }
  // A file that could not be opened is opened again at each try, through the same checks.
  auto bytes = tools_change::retry_file_operation("read", path, [&]() -> Result<std::string> {
    if (!file) {
      auto again = core::open_shared_file(path, snapshot, platform::OpenFor::kReading);
      if (auto* denial = std::get_if<core::SharedFileDenial>(&again)) {
        if (denial->reason == core::SharedFileRefusal::kMissing) return Error(denial->detail);
        return Error("Zugriff verweigert");
      }
      file.emplace(std::move(std::get<core::OpenedSharedFile>(again).file));
    }
    auto read = platform::read_opened_file(*file);
    if (!read) file.reset();
    return read;
  });
  if (!bytes) return mcp::tool_error(mcp::RpcCode::kOperationFailed, fmt::format("Lesefehler {}: {}", side, bytes.error()));
  return std::move(bytes).value();
}

}  // namespace

std::string diff_contents(const std::string& path_a, std::string_view a, const std::string& path_b,
                          std::string_view b, uint64_t context) {
  const std::string name_a = display_name(path_a), name_b = display_name(path_b);
  if (a == b) {
    return fmt::format("Dateien sind identisch.\n  A: {} ({} Bytes)\n  B: {} ({} Bytes)", name_a, a.size(), name_b,
                       b.size());
  }
  if (!is_text_mime(mime_for_path(path_a))) {
    const uint64_t difference = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    return fmt::format(
        "Binaerdateien unterscheiden sich.\n  A: {} ({} Bytes)\n  B: {} ({} Bytes)\n  Groessendifferenz: {} Bytes",
        name_a, a.size(), name_b, b.size(), difference);
  }
  std::string repaired_a, repaired_b;
  if (!platform::is_valid_utf8(a)) a = repaired_a = platform::to_valid_utf8(a);
  if (!platform::is_valid_utf8(b)) b = repaired_b = platform::to_valid_utf8(b);
  const std::vector<std::string_view> lines_a = split_lines(a), lines_b = split_lines(b);
  if (lines_a.size() > kDiffLineLimit || lines_b.size() > kDiffLineLimit) {
    const auto [only_a, only_b] = one_sided_counts(lines_a, lines_b);
    return fmt::format(
        "Dateien zu gross fuer zeilenweisen Diff (Limit: {} Zeilen).\n  A: {} ({} Zeilen)\n  B: {} ({} Zeilen)\n  "
        "Nur in A: ~{} Zeilen\n  Nur in B: ~{} Zeilen",
        kDiffLineLimit, name_a, lines_a.size(), name_b, lines_b.size(), only_a, only_b);
  }
  return line_diff(name_a, lines_a, name_b, lines_b, context);
}

mcp::ToolOutcome handle_diff_files(const mcp::CallRecord& call) {
  const mcp::CallTarget* target_a = call.target("path_a");
  if (target_a == nullptr) return mcp::missing_argument("path_a");
  const mcp::CallTarget* target_b = call.target("path_b");
  if (target_b == nullptr) return mcp::missing_argument("path_b");
  if (!call.snapshot) return mcp::tool_error(mcp::RpcCode::kStateError, call.snapshot_error);
  const uint64_t context = mcp::whole_argument(call.arguments, "context_lines").value_or(kDefaultContext);

  auto a = read_side(target_a->path, 'A', *call.snapshot);
  if (auto* outcome = std::get_if<mcp::ToolOutcome>(&a)) return std::move(*outcome);
  auto b = read_side(target_b->path, 'B', *call.snapshot);
  if (auto* outcome = std::get_if<mcp::ToolOutcome>(&b)) return std::move(*outcome);
  return mcp::text_result(
      diff_contents(target_a->path, std::get<std::string>(a), target_b->path, std::get<std::string>(b), context));
}

}  // namespace tarvo::tools_read
