#include "tools_read/diff_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/path_text.h"
#include "core/shared_file.h"
#include "core/text_forms.h"
#include "mcp/tool_arguments.h"
#include "platform/opened_reads.h"
#include "platform/safe_open.h"
#include "platform/utf8.h"
#include "files/file_retry.h"
#include "files/file_types.h"
#include "tools_read/internal/opened_path.h"

namespace tarvo::tools_read {
namespace {

constexpr uint64_t kDefaultContext = 3;

std::string display_name(const std::string& path) {
  std::string_view name = core::last_name(path);
  return core::shown_path(name.empty() ? std::string_view(path) : name);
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

// FNV-1a over a line's bytes, fed piece by piece.
constexpr uint64_t kFnvStart = 14695981039346656037ull;
uint64_t fnv_add(uint64_t hash, std::string_view bytes) {
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// Lines that occur on one side more often than on the other, summed over the distinct
// lines of that side: the rough count of the answer for large files. Lines are counted
// by a 64-bit hash, so the memory grows with the distinct lines, not with their bytes, and
// stops growing after kExactLines of them: further distinct lines share a fixed table of
// counters, where an A line and a B line may meet and cancel (the answer says "~").
class LineTally {
 public:
  void add(uint64_t hash, bool side_a) {
    auto it = exact_.find(hash);
    if (it == exact_.end() && exact_.size() < kExactLines) it = exact_.emplace(hash, Counts{}).first;
    Counts& counts = it != exact_.end() ? it->second : shared(hash);
    ++(side_a ? counts.a : counts.b);
  }
  void add_line(std::string_view line, bool side_a) { add(fnv_add(kFnvStart, line), side_a); }
  std::pair<uint64_t, uint64_t> one_sided() const {
    uint64_t only_a = 0, only_b = 0;
    auto sum = [&](const Counts& c) {
      if (c.a > c.b) only_a += c.a - c.b;
      if (c.b > c.a) only_b += c.b - c.a;
    };
    for (const auto& entry : exact_) sum(entry.second);
    for (const Counts& c : overflow_) sum(c);
    return {only_a, only_b};
  }

 private:
  static constexpr size_t kExactLines = size_t{1} << 20;
  static constexpr size_t kSharedCounters = size_t{1} << 20;
  struct Counts {
    uint64_t a = 0, b = 0;
  };
  Counts& shared(uint64_t hash) {
    if (overflow_.empty()) overflow_.resize(kSharedCounters);
    return overflow_[hash % kSharedCounters];
  }
  std::unordered_map<uint64_t, Counts> exact_;
  std::vector<Counts> overflow_;
};

std::string too_large_answer(const std::string& name_a, uint64_t lines_a, const std::string& name_b, uint64_t lines_b,
                             const LineTally& tally) {
  const auto [only_a, only_b] = tally.one_sided();
  return fmt::format(
      "Dateien zu gross fuer zeilenweisen Diff (Limit: {} Zeilen).\n  A: {} ({} Zeilen)\n  B: {} ({} Zeilen)\n  "
      "Nur in A: ~{} Zeilen\n  Nur in B: ~{} Zeilen",
      kDiffLineLimit, name_a, lines_a, name_b, lines_b, only_a, only_b);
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

// One side, opened and judged, with its length and line count from a first reading.
struct OpenedSide {
  platform::OpenedFile file;
  std::string path;
  char side;
  uint64_t bytes = 0;
  uint64_t lines = 0;
};

constexpr size_t kBlock = size_t{1} << 20;

// Feeds the side's bytes to `take` a block at a time, each read tried again while another
// program holds the file. Error: "Lesefehler {side}: " and the retry's text.
template <class Take>
Result<void> each_block(const OpenedSide& side, Take&& take) {
  for (uint64_t offset = 0;;) {
    auto block = files::retry_file_operation(
        "read", side.path, [&]() { return platform::read_opened_range(side.file, offset, kBlock); });
    if (!block) return Error(fmt::format("Lesefehler {}: {}", side.side, block.error()));
    if (block->empty()) return {};
    offset += block->size();
    take(std::string_view(*block));
  }
}

// Bytes and lines as split_lines counts them ("\n" ends a line; a last line without one
// counts too), without holding the content.
Result<std::pair<uint64_t, uint64_t>> count_lines(const platform::OpenedFile& file) {
  uint64_t bytes = 0, lines = 0;
  char last = '\n';
  for (;;) {
    auto block = platform::read_opened_range(file, bytes, kBlock);
    if (!block) return Error(block.error());
    if (block->empty()) break;
    bytes += block->size();
    lines += static_cast<uint64_t>(std::count(block->begin(), block->end(), '\n'));
    last = block->back();
  }
  if (last != '\n') ++lines;
  return std::pair<uint64_t, uint64_t>{bytes, lines};
}

// The side opened and counted, or the answer that ends the call.
std::variant<OpenedSide, mcp::ToolOutcome> open_side(const std::string& path, char side,
                                                     const core::StateSnapshot& snapshot) {
  // Anything else that cannot be opened is no answer yet: the tries below open it again.
  auto opened = core::open_shared_file_or<std::optional<mcp::ToolOutcome>>(
      path, snapshot, platform::OpenFor::kReading,
      {[&] { return refused(fmt::format("Zugriff verweigert (rot) auf Datei {}: {}", side, core::shown_path(path))); },
       [&] { return refused(fmt::format("Datei {} nicht in aktivem Tarvo-Ordner: {}", side, core::shown_path(path))); },
       [&](const core::SharedFileDenial& denial) -> std::optional<mcp::ToolOutcome> {
         if (denial.kind != ErrorKind::kNotFound && denial.kind != ErrorKind::kNotFolder) return std::nullopt;
         return mcp::tool_error(mcp::RpcCode::kUnavailable,
                                fmt::format("Datei {} nicht gefunden: {}", side, core::shown_path(path)));
       }});
  std::optional<platform::OpenedFile> file;
  if (auto* answer = std::get_if<std::optional<mcp::ToolOutcome>>(&opened)) {
    if (*answer) return std::move(**answer);
  } else {
    file.emplace(std::move(std::get<core::OpenedSharedFile>(opened).file));
  }
  // A file that could not be opened is opened again at each try, through the same checks.
  auto counted = files::retry_file_operation("read", path, [&]() -> Result<std::pair<uint64_t, uint64_t>> {
    if (!file) {
      auto again = core::open_shared_file_or<Error>(
          path, snapshot, platform::OpenFor::kReading,
          {[] { return Error("Zugriff verweigert"); }, [] { return Error("Zugriff verweigert"); },
           [](const core::SharedFileDenial& denial) { return denial.failure(); }});
      if (auto* refused = std::get_if<Error>(&again)) return std::move(*refused);
      file.emplace(std::move(std::get<core::OpenedSharedFile>(again).file));
    }
    auto count = count_lines(*file);
    if (!count) file.reset();
    return count;
  });
  if (!counted)
    return mcp::tool_error(mcp::RpcCode::kOperationFailed, fmt::format("Lesefehler {}: {}", side, counted.error()));
  return OpenedSide{std::move(*file), path, side, counted->first, counted->second};
}

// Whether both sides hold the same bytes, read a block of each at a time.
Result<bool> same_bytes(const OpenedSide& a, const OpenedSide& b) {
  if (a.bytes != b.bytes) return false;
  for (uint64_t offset = 0;;) {
    auto read = [&](const OpenedSide& side) -> Result<std::string> {
      auto block = files::retry_file_operation(
          "read", side.path, [&]() { return platform::read_opened_range(side.file, offset, kBlock); });
      if (!block) return Error(fmt::format("Lesefehler {}: {}", side.side, block.error()));
      return block;
    };
    auto block_a = read(a);
    if (!block_a) return Error(block_a.error());
    auto block_b = read(b);
    if (!block_b) return Error(block_b.error());
    if (*block_a != *block_b) return false;
    if (block_a->empty()) return true;
    offset += block_a->size();
  }
}

// Counts one side's lines into the tally as diff_contents would split and repair them,
// holding at most one line: a line longer than kLongLine is hashed as it arrives, raw
// (its ill-formed sequences, if any, are then not repaired first).
Result<void> tally_side(const OpenedSide& side, LineTally& tally) {
  constexpr size_t kLongLine = size_t{1} << 20;
  std::string carry;
  std::optional<uint64_t> running;  // the hash so far of a long line
  bool held_cr = false;             // a long line's last "\r", not yet known to end it
  auto extend = [&](std::string_view piece) {
    if (piece.empty()) return;
    if (!running) {
      carry.append(piece);
      if (carry.size() <= kLongLine) return;
      piece = carry;
      running = kFnvStart;
    }
    if (held_cr) *running = fnv_add(*running, "\r");
    held_cr = piece.back() == '\r';
    if (held_cr) piece.remove_suffix(1);
    *running = fnv_add(*running, piece);
    if (!carry.empty()) std::string().swap(carry);
  };
  auto end_line = [&](std::string_view piece, bool at_newline) {
    if (running) {
      if (!piece.empty()) extend(piece);
      if (held_cr && !at_newline) *running = fnv_add(*running, "\r");
      tally.add(*running, side.side == 'A');
      running.reset();
      held_cr = false;
      return;
    }
    std::string_view line = piece;
    if (!carry.empty()) line = carry.append(piece);
    if (at_newline && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (platform::is_valid_utf8(line)) {
      tally.add_line(line, side.side == 'A');
    } else {
      tally.add_line(platform::to_valid_utf8(line), side.side == 'A');
    }
    carry.clear();
  };
  auto done = each_block(side, [&](std::string_view block) {
    for (size_t pos = 0; pos < block.size();) {
      const size_t nl = block.find('\n', pos);
      if (nl == std::string_view::npos) {
        extend(block.substr(pos));
        break;
      }
      end_line(block.substr(pos, nl - pos), true);
      pos = nl + 1;
    }
  });
  if (!done) return done;
  if (running || !carry.empty()) end_line({}, false);
  return {};
}

// The answer for sides of which one has more lines than the line diff takes, without
// holding either content.
mcp::ToolOutcome compare_large(const OpenedSide& a, const OpenedSide& b) {
  auto failed = [](const std::string& text) { return mcp::tool_error(mcp::RpcCode::kOperationFailed, text); };
  const std::string name_a = display_name(a.path), name_b = display_name(b.path);
  auto same = same_bytes(a, b);
  if (!same) return failed(same.error());
  if (*same) {
    return mcp::text_result(fmt::format("Dateien sind identisch.\n  A: {} ({} Bytes)\n  B: {} ({} Bytes)", name_a,
                                        a.bytes, name_b, b.bytes));
  }
  if (!files::is_text_mime(files::mime_for_path(a.path))) {
    const uint64_t difference = a.bytes > b.bytes ? a.bytes - b.bytes : b.bytes - a.bytes;
    return mcp::text_result(fmt::format(
        "Binaerdateien unterscheiden sich.\n  A: {} ({} Bytes)\n  B: {} ({} Bytes)\n  Groessendifferenz: {} Bytes",
        name_a, a.bytes, name_b, b.bytes, difference));
  }
  LineTally tally;
  if (auto counted = tally_side(a, tally); !counted) return failed(counted.error());
  if (auto counted = tally_side(b, tally); !counted) return failed(counted.error());
  return mcp::text_result(too_large_answer(name_a, a.lines, name_b, b.lines, tally));
}

// The whole content of a side for the line diff.
Result<std::string> whole(const OpenedSide& side) {
  auto bytes =
      files::retry_file_operation("read", side.path, [&]() { return platform::read_opened_file(side.file); });
  if (!bytes) return Error(fmt::format("Lesefehler {}: {}", side.side, bytes.error()));
  return bytes;
}

}  // namespace

std::string diff_contents(const std::string& path_a, std::string_view a, const std::string& path_b,
                          std::string_view b, uint64_t context) {
  const std::string name_a = display_name(path_a), name_b = display_name(path_b);
  if (a == b) {
    return fmt::format("Dateien sind identisch.\n  A: {} ({} Bytes)\n  B: {} ({} Bytes)", name_a, a.size(), name_b,
                       b.size());
  }
  if (!files::is_text_mime(files::mime_for_path(path_a))) {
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
    LineTally tally;
    for (std::string_view line : lines_a) tally.add_line(line, true);
    for (std::string_view line : lines_b) tally.add_line(line, false);
    return too_large_answer(name_a, lines_a.size(), name_b, lines_b.size(), tally);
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

  auto a = open_side(target_a->path, 'A', *call.snapshot);
  if (auto* outcome = std::get_if<mcp::ToolOutcome>(&a)) return std::move(*outcome);
  auto b = open_side(target_b->path, 'B', *call.snapshot);
  if (auto* outcome = std::get_if<mcp::ToolOutcome>(&b)) return std::move(*outcome);
  const OpenedSide& side_a = std::get<OpenedSide>(a);
  const OpenedSide& side_b = std::get<OpenedSide>(b);
  // Counted first: files the line diff will not take are compared block by block and
  // never held whole.
  if (side_a.lines > kDiffLineLimit || side_b.lines > kDiffLineLimit) return compare_large(side_a, side_b);
  auto content_a = whole(side_a);
  if (!content_a) return mcp::tool_error(mcp::RpcCode::kOperationFailed, content_a.error());
  auto content_b = whole(side_b);
  if (!content_b) return mcp::tool_error(mcp::RpcCode::kOperationFailed, content_b.error());
  return mcp::text_result(diff_contents(target_a->path, *content_a, target_b->path, *content_b, context));
}

}  // namespace tarvo::tools_read
