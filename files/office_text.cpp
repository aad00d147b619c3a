#include "files/office_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "core/unicode.h"
#include "platform/files.h"
#include "platform/utf8.h"
#include "zip/archive_reader.h"

namespace tarvo::files {
namespace {

// Worded like the text-file read of read_file, so both failures read alike.
constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

Result<zip::Archive> open_document(const std::string& path) {
  auto bytes = platform::read_file(path);
  if (!bytes.ok()) return Error("Datei oeffnen: " + bytes.error());
  auto archive = zip::Archive::open_memory(std::move(bytes).value());
  if (!archive.ok()) return Error("ZIP lesen: " + archive.error());
  return archive;
}

Result<std::string> read_xml(const zip::Archive& archive, const zip::Member& member) {
  auto data = archive.read(member);
  if (!data.ok()) return data;
  if (!platform::is_valid_utf8(*data)) return Error(std::string(kNotUtf8));
  return data;
}

// The bytes of White_Space characters at the end of `text` (whole characters).
size_t white_space_suffix(std::string_view text) {
  size_t end = text.size();
  while (end > 0) {
    size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    size_t pos = start;
    char32_t cp = core::next_code_point(text, pos);
    if (pos != end || !core::is_white_space(cp)) break;
    end = start;
  }
  return text.size() - end;
}

// Where a routine's text goes: the text as the routine builds it, trimmed of White_Space
// at both ends, of which only the first `keep` bytes are held while the full length is
// counted. A workbook that repeats one large shared string in many cells thus costs its
// length in a counter, not in memory. Pieces are always whole characters (they are cut
// at ASCII patterns of the XML).
class TextSink {
 public:
  explicit TextSink(size_t keep) : keep_(keep) {}

  void append(std::string_view piece) {
    if (at_start_) {
      std::string_view rest = core::trim_white_space(piece);
      if (rest.empty()) return;
      piece.remove_prefix(static_cast<size_t>(rest.data() - piece.data()));
      at_start_ = false;
    }
    if (kept_.size() < keep_) kept_.append(piece.substr(0, keep_ - kept_.size()));
    total_ += piece.size();
    size_t suffix = white_space_suffix(piece);
    trailing_ = suffix == piece.size() ? trailing_ + suffix : suffix;
  }
  void append(char c) { append(std::string_view(&c, 1)); }

  uint64_t full_length() const { return total_ - trailing_; }
  std::string take() {
    if (kept_.size() > full_length()) kept_.resize(static_cast<size_t>(full_length()));
    return std::move(kept_);
  }

 private:
  size_t keep_;
  bool at_start_ = true;
  std::string kept_;
  uint64_t total_ = 0;     // bytes after the leading White_Space
  uint64_t trailing_ = 0;  // bytes of White_Space at the end so far
};

// The pieces of `text` that follow each occurrence of `cut`, each up to the next one.
// What stands before the first occurrence is not a piece.
std::vector<std::string_view> pieces_after(std::string_view text, std::string_view cut) {
  std::vector<std::string_view> pieces;
  size_t at = text.find(cut);
  while (at != std::string_view::npos) {
    size_t start = at + cut.size();
    size_t next = text.find(cut, start);
    pieces.push_back(text.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start));
    at = next;
  }
  return pieces;
}

// The text from `from` up to the next `close`, or nothing when the piece has none.
std::optional<std::string_view> between(std::string_view piece, size_t from, std::string_view close) {
  size_t end = piece.find(close, from);
  if (end == std::string_view::npos) return std::nullopt;
  return piece.substr(from, end - from);
}

// The text of a "<t>" element of one shared string, else of a "<t ...>" element.
std::optional<std::string_view> shared_string_text(std::string_view piece) {
  if (size_t t = piece.find("<t>"); t != std::string_view::npos) return between(piece, t + 3, "</t>");
  size_t t = piece.find("<t ");
  if (t == std::string_view::npos) return std::nullopt;
  size_t gt = piece.find('>', t + 3);
  if (gt == std::string_view::npos) return std::nullopt;
  return between(piece, gt + 1, "</t>");
}

// An unsigned decimal with an optional "+", as a shared-string index.
std::optional<uint64_t> parse_index(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void append_row(std::string_view row, const std::vector<std::string_view>& shared, TextSink& out) {
  bool any = false;
  // A cell ends where the next "<c " or "<row " begins; rows are already cut apart.
  for (std::string_view cell : pieces_after(row, "<c ")) {
    // A text stored in the cell itself ("<is><t>…</t></is>") is read like a shared string;
    // without one the cell falls through to its "<v>" value like any other.
    std::optional<std::string_view> value;
    if (cell.find("t=\"inlineStr\"") != std::string_view::npos) value = shared_string_text(cell);
    if (!value) {
      size_t v = cell.find("<v>");
      if (v == std::string_view::npos) continue;
      value = between(cell, v + 3, "</v>");
      if (!value) continue;
      if (cell.find("t=\"s\"") != std::string_view::npos) {
        auto index = parse_index(*value);
        if (!index || *index >= shared.size()) continue;
        value = shared[*index];
      }
    }
    if (any) out.append('\t');
    out.append(*value);
    any = true;
  }
  if (any) out.append('\n');
}

void append_slide_texts(std::string_view xml, TextSink& out) {
  for (std::string_view piece : pieces_after(xml, "<a:t>")) {
    auto text = between(piece, 0, "</a:t>");
    if (text && !text->empty()) {
      out.append(*text);
      out.append(' ');
    }
  }
  for (std::string_view piece : pieces_after(xml, "<a:t ")) {
    size_t gt = piece.find('>');
    if (gt == std::string_view::npos) continue;
    auto text = between(piece, gt + 1, "</a:t>");
    if (text && !text->empty()) {
      out.append(*text);
      out.append(' ');
    }
  }
}

Result<void> collect_docx_text(const std::string& path, TextSink& out) {
  auto archive = open_document(path);
  if (!archive.ok()) return Error(archive.error());
  auto member = archive->open_by_name("word/document.xml");
  if (!member.ok()) return Error("document.xml nicht gefunden: " + member.error());
  auto xml = read_xml(*archive, *member);
  if (!xml.ok()) return Error("XML lesen: " + xml.error());

  // A paragraph's runs go out as they come; its line feed only when it held any text.
  bool paragraph_has_text = false;
  auto add_run = [&](std::string_view text) {
    if (text.empty()) return;
    out.append(text);
    paragraph_has_text = true;
  };
  for (std::string_view piece : pieces_after(*xml, "<")) {
    if (piece.starts_with("/w:p>") || piece.starts_with("/w:p ")) {
      if (paragraph_has_text) out.append('\n');
      paragraph_has_text = false;
    } else if (piece.starts_with("w:t>")) {
      add_run(piece.substr(4));
    } else if (piece.starts_with("w:t ")) {
      if (size_t gt = piece.find('>'); gt != std::string_view::npos) add_run(piece.substr(gt + 1));
    }
  }
  return {};
}

Result<void> collect_pptx_text(const std::string& path, TextSink& out) {
  auto archive = open_document(path);
  if (!archive.ok()) return Error(archive.error());

  std::vector<std::string> slides;
  for (size_t i = 0; i < archive->size(); ++i) {
    auto member = archive->open(i);
    if (!member.ok()) return Error(fmt::format("Entry {}: {}", i, member.error()));
    const std::string& name = member->info.name;
    if (name.starts_with("ppt/slides/slide") && name.ends_with(".xml")) slides.push_back(name);
  }
  // Byte order, not slide numbers: std::string compares its chars as unsigned bytes.
  std::sort(slides.begin(), slides.end());

  for (size_t k = 0; k < slides.size(); ++k) {
    auto member = archive->open_by_name(slides[k]);
    if (!member.ok()) return Error(fmt::format("{}: {}", slides[k], member.error()));
    auto xml = read_xml(*archive, *member);
    if (!xml.ok()) return Error(fmt::format("{}: {}", slides[k], xml.error()));
    if (k > 0) out.append(fmt::format("\n--- Slide {} ---\n", k + 1));
    append_slide_texts(*xml, out);
    out.append('\n');
  }
  return {};
}

Result<void> collect_xlsx_text(const std::string& path, TextSink& out) {
  auto archive = open_document(path);
  if (!archive.ok()) return Error(archive.error());

  // The table points into the member's text, which lives until the end.
  std::string shared_xml;
  std::vector<std::string_view> shared;
  if (auto member = archive->open_by_name("xl/sharedStrings.xml"); member.ok()) {
    auto xml = read_xml(*archive, *member);
    if (!xml.ok()) return Error("sharedStrings: " + xml.error());
    shared_xml = std::move(xml).value();
    for (std::string_view piece : pieces_after(shared_xml, "<si")) {
      if (auto text = shared_string_text(piece)) shared.push_back(*text);
    }
  }

  for (uint64_t n = 1;; ++n) {
    auto member = archive->open_by_name(fmt::format("xl/worksheets/sheet{}.xml", n));
    if (!member.ok()) break;  // the first gap ends the workbook
    auto xml = read_xml(*archive, *member);
    if (!xml.ok()) return Error(fmt::format("sheet{}: {}", n, xml.error()));
    if (n >= 2) out.append(fmt::format("\n--- Sheet {} ---\n", n));
    for (std::string_view row : pieces_after(*xml, "<row ")) append_row(row, shared, out);
  }
  return {};
}

Result<void> collect_odf_text(const std::string& path, TextSink& out) {
  auto archive = open_document(path);
  if (!archive.ok()) return Error(archive.error());
  auto member = archive->open_by_name("content.xml");
  if (!member.ok()) return Error("content.xml: " + member.error());
  auto xml = read_xml(*archive, *member);
  if (!xml.ok()) return Error("content.xml lesen: " + xml.error());

  // "<" and ">" are single bytes that never occur inside a UTF-8 sequence, so a byte walk
  // keeps every character outside tags whole.
  std::string collected;
  collected.reserve(xml->size() / 2);
  bool in_tag = false;
  for (char c : *xml) {
    if (c == '<') {
      in_tag = true;
    } else if (c == '>') {
      in_tag = false;
      collected += ' ';
    } else if (!in_tag) {
      collected += c;
    }
  }

  bool first_word = true;
  size_t word_start = std::string::npos;
  size_t pos = 0;
  auto end_word = [&](size_t end) {
    if (word_start == std::string::npos) return;
    if (!first_word) out.append(' ');
    out.append(std::string_view(collected).substr(word_start, end - word_start));
    first_word = false;
    word_start = std::string::npos;
  };
  while (pos < collected.size()) {
    size_t here = pos;
    char32_t cp = core::next_code_point(collected, pos);
    if (core::is_white_space(cp)) {
      end_word(here);
    } else if (word_start == std::string::npos) {
      word_start = here;
    }
  }
  end_word(collected.size());
  return {};
}

using Collector = Result<void> (*)(const std::string& path, TextSink& out);

Result<std::string> whole_text(Collector collect, const std::string& path) {
  TextSink sink(std::numeric_limits<size_t>::max());
  if (auto done = collect(path, sink); !done) return Error(done.error());
  return sink.take();
}

}  // namespace

Result<std::string> extract_docx_text(const std::string& path) { return whole_text(&collect_docx_text, path); }
Result<std::string> extract_pptx_text(const std::string& path) { return whole_text(&collect_pptx_text, path); }
Result<std::string> extract_xlsx_text(const std::string& path) { return whole_text(&collect_xlsx_text, path); }
Result<std::string> extract_odf_text(const std::string& path) { return whole_text(&collect_odf_text, path); }

namespace {

// Each extension's routine, whole or holding only the start.
struct Routine {
  std::string_view ext;
  Collector collect;
  OfficeExtractor whole;
};
constexpr Routine kRoutines[] = {
    {"docx", &collect_docx_text, &extract_docx_text}, {"xlsx", &collect_xlsx_text, &extract_xlsx_text},
    {"pptx", &collect_pptx_text, &extract_pptx_text}, {"odt", &collect_odf_text, &extract_odf_text},
    {"ods", &collect_odf_text, &extract_odf_text},    {"odp", &collect_odf_text, &extract_odf_text},
};

const Routine* routine_for(std::string_view lower_ext) {
  for (const Routine& r : kRoutines) {
    if (r.ext == lower_ext) return &r;
  }
  return nullptr;
}

}  // namespace

OfficeExtractor office_extractor_for(std::string_view lower_ext) {
  const Routine* r = routine_for(lower_ext);
  return r ? r->whole : nullptr;
}

Result<OfficeTextStart> extract_office_text_start(const std::string& path, std::string_view lower_ext,
                                                  size_t keep_bytes) {
  const Routine* routine = routine_for(lower_ext);
  if (routine == nullptr) return Error(fmt::format("keine Office-Endung: {}", lower_ext));
  TextSink sink(keep_bytes);
  if (auto done = routine->collect(path, sink); !done) return Error(done.error());
  OfficeTextStart start;
  start.full_length = sink.full_length();
  start.text = sink.take();
  return start;
}

}  // namespace tarvo::files
