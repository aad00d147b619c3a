#include "files/office_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "core/unicode.h"
#include "files/internal/held_text.h"
#include "files/internal/xml_stream.h"
#include "zip/archive_reader.h"

namespace tarvo::files {
namespace {

using internal::HeldText;
using internal::MarkerScan;
using internal::walk_xml_member;
using internal::XmlWalker;

Result<zip::Archive> open_document(const platform::OpenedFile& file) {
  // As a read of the file would word it.
  if (file.kind() == platform::OpenedKind::kDirectory) return Error("Datei oeffnen: Is a directory");
  if (file.kind() != platform::OpenedKind::kFile) return Error("Datei oeffnen: Not a regular file");
  auto archive = zip::Archive::open_opened(file);
  if (!archive.ok()) return Error("ZIP lesen: " + archive.error());
  return archive;
}

// ---- Word -------------------------------------------------------------------------
// The text is cut at every "<"; a piece that begins "w:t>" or "w:t ...>" is a text run
// up to the next "<", one that begins "/w:p>" or "/w:p " ends a paragraph.
class DocxWalker final : public XmlWalker {
 public:
  explicit DocxWalker(HeldText& out) : out_(out) {}

  size_t take(std::string_view run, bool last) override {
    size_t p = 0;
    while (p < run.size()) {
      switch (state_) {
        case State::outside: {
          size_t lt = run.find('<', p);
          if (lt == std::string_view::npos) return run.size();
          p = lt + 1;
          state_ = State::tag_start;
          break;
        }
        case State::tag_start: {
          // The longest pattern is five bytes; no pattern holds a "<", so testing the
          // run is testing the piece.
          if (!last && run.size() - p < 5) return p;
          std::string_view rest = run.substr(p);
          if (rest.starts_with("/w:p>") || rest.starts_with("/w:p ")) {
            // A paragraph's line feed only when it held any text.
            if (paragraph_has_text_) out_.add('\n');
            paragraph_has_text_ = false;
            p += 5;
            state_ = State::outside;
          } else if (rest.starts_with("w:t>")) {
            p += 4;
            state_ = State::text;
          } else if (rest.starts_with("w:t ")) {
            p += 4;
            state_ = State::attributes;
          } else {
            state_ = State::outside;
          }
          break;
        }
        case State::attributes: {
          size_t at = run.find_first_of("<>", p);
          if (at == std::string_view::npos) return run.size();
          p = at + 1;
          // A run whose piece has no ">" adds nothing.
          state_ = run[at] == '>' ? State::text : State::tag_start;
          break;
        }
        case State::text: {
          size_t lt = run.find('<', p);
          std::string_view text = run.substr(p, lt == std::string_view::npos ? std::string_view::npos : lt - p);
          if (!text.empty()) {
            out_.add(text);
            paragraph_has_text_ = true;
          }
          if (lt == std::string_view::npos) return run.size();
          p = lt + 1;
          state_ = State::tag_start;
          break;
        }
      }
    }
    return run.size();
  }

 private:
  enum class State { outside, tag_start, attributes, text };
  HeldText& out_;
  State state_ = State::outside;
  bool paragraph_has_text_ = false;
};

Result<void> collect_docx_text(const zip::Archive& archive, HeldText& out) {
  auto member = archive.open_by_name("word/document.xml");
  if (!member.ok()) return Error("document.xml nicht gefunden: " + member.error());
  DocxWalker walker(out);
  if (auto done = walk_xml_member(archive, *member, walker); !done) return Error("XML lesen: " + done.error());
  return {};
}

// ---- PowerPoint -------------------------------------------------------------------
// Two passes over a slide in one walk: the texts of "<a:t>" elements go out at once,
// those of "<a:t ...>" elements are gathered and follow at the slide's end. An element's
// text counts only once its "</a:t>" comes before the next opening of its pass.
class SlideWalker final : public XmlWalker {
 public:
  SlideWalker(HeldText& out, size_t keep) : out_(out), plain_text_(keep), attributed_text_(keep), attributed_(keep) {}

  size_t take(std::string_view run, bool last) override {
    enum { kPlainOpen, kAttributedOpen, kClose, kGreater };
    MarkerScan scan(run, last, {"<a:t>", "<a:t ", "</a:t>", ">"});
    size_t from = 0;
    while (auto hit = scan.next(from)) {
      const size_t at = hit->at;
      switch (hit->marker) {
        case kPlainOpen:
          plain_ = Element::text;
          plain_text_.clear();
          plain_start_ = at + 5;
          break;
        case kAttributedOpen:
          attributed_state_ = Element::tag;
          attributed_text_.clear();
          break;
        case kClose:
          if (plain_ == Element::text) {
            plain_text_.add(run.substr(plain_start_, at - plain_start_));
            emit(plain_text_, out_);
            plain_ = Element::none;
          }
          if (attributed_state_ == Element::text) {
            attributed_text_.add(run.substr(attributed_start_, at - attributed_start_));
            emit(attributed_text_, attributed_);
            attributed_state_ = Element::none;
          }
          break;
        case kGreater:
          if (attributed_state_ == Element::tag) {
            attributed_state_ = Element::text;
            attributed_start_ = at + 1;
          }
          break;
      }
      from = at + 1;
    }
    const size_t end = scan.end();
    if (plain_ == Element::text) {
      plain_text_.add(run.substr(plain_start_, end - plain_start_));
      plain_start_ = 0;
    }
    if (attributed_state_ == Element::text) {
      attributed_text_.add(run.substr(attributed_start_, end - attributed_start_));
      attributed_start_ = 0;
    }
    return end;
  }

  // After the slide's last run: the texts with attributes.
  void finish() { out_.add(attributed_); }

 private:
  enum class Element { none, tag, text };

  static void emit(const HeldText& text, HeldText& to) {
    if (text.size() == 0) return;
    to.add(text);
    to.add(' ');
  }

  HeldText& out_;
  Element plain_ = Element::none;
  size_t plain_start_ = 0;
  HeldText plain_text_;
  Element attributed_state_ = Element::none;
  size_t attributed_start_ = 0;
  HeldText attributed_text_;
  HeldText attributed_;  // this slide's texts with attributes, each with its space
};

Result<void> collect_pptx_text(const zip::Archive& archive, HeldText& out, size_t keep) {
  std::vector<std::string> slides;
  for (size_t i = 0; i < archive.size(); ++i) {
    auto member = archive.open(i);
    if (!member.ok()) return Error(fmt::format("Entry {}: {}", i, member.error()));
    const std::string& name = member->info.name;
    if (name.starts_with("ppt/slides/slide") && name.ends_with(".xml")) slides.push_back(name);
  }
  // Byte order, not slide numbers: std::string compares its chars as unsigned bytes.
  std::sort(slides.begin(), slides.end());

  for (size_t k = 0; k < slides.size(); ++k) {
    auto member = archive.open_by_name(slides[k]);
    if (!member.ok()) return Error(fmt::format("{}: {}", slides[k], member.error()));
    if (k > 0) out.add(fmt::format("\n--- Slide {} ---\n", k + 1));
    SlideWalker walker(out, keep);
    if (auto done = walk_xml_member(archive, *member, walker); !done)
      return Error(fmt::format("{}: {}", slides[k], done.error()));
    walker.finish();
    out.add('\n');
  }
  return {};
}

// ---- Excel ------------------------------------------------------------------------

// The shared strings, all in one buffer, each entry ending where `ends` says.
struct SharedStrings {
  std::string text;
  std::vector<uint32_t> ends;

  size_t size() const { return ends.size(); }
  std::string_view at(size_t i) const {
    const size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(text).substr(begin, ends[i] - begin);
  }
  uint64_t bytes() const { return text.size() + ends.size() * sizeof(uint32_t); }
};

// The text one shared string (or an inline-string cell) stands for, found while its
// piece passes: the first "<t>" element's text if the piece has one, else that of the
// first "<t ...>" element. Either needs its "</t>" before the piece ends. `Sink` takes
// the text as it comes (add) and forgets it (clear).
template <class Sink>
class StringText {
 public:
  enum Marker { kPlain, kAttributed, kClose, kGreater };

  // At the start of a piece.
  void reset(Sink& sink) {
    plain_ = attributed_ = Element::none;
    sink.clear();
  }
  void on(Marker marker, size_t at, std::string_view run, Sink& sink) {
    switch (marker) {
      case kPlain:
        // The first "<t>" wins, over a "<t ...>" element before it too.
        if (plain_ != Element::none) return;
        plain_ = Element::text;
        sink.clear();
        start_ = at + 3;
        return;
      case kAttributed:
        if (plain_ == Element::none && attributed_ == Element::none) attributed_ = Element::tag;
        return;
      case kGreater:
        if (plain_ == Element::none && attributed_ == Element::tag) {
          attributed_ = Element::text;
          start_ = at + 1;
        }
        return;
      case kClose:
        if (collecting()) {
          sink.add(run.substr(start_, at - start_));
          (plain_ == Element::text ? plain_ : attributed_) = Element::done;
        }
        return;
    }
  }
  // At the end of a run: keeps the text so far.
  void flush(std::string_view run, size_t end, Sink& sink) {
    if (!collecting()) return;
    sink.add(run.substr(start_, end - start_));
    start_ = 0;
  }
  // At the end of the piece: whether the sink holds its text.
  bool found() const { return plain_ != Element::none ? plain_ == Element::done : attributed_ == Element::done; }

 private:
  enum class Element { none, tag, text, done };
  bool collecting() const { return plain_ == Element::text || (plain_ == Element::none && attributed_ == Element::text); }

  Element plain_ = Element::none;
  Element attributed_ = Element::none;
  size_t start_ = 0;
};

// Writes an entry's text straight into the table's buffer, where it stays only if the
// piece turns out to have it; past the budget nothing more is kept.
class EntrySink {
 public:
  explicit EntrySink(SharedStrings& table) : table_(table) {}
  void begin() { begin_ = table_.text.size(); }
  void add(std::string_view text) {
    if (table_.bytes() + text.size() + sizeof(uint32_t) > kMaxSharedStringBytes) {
      over_budget_ = true;
      return;
    }
    table_.text.append(text);
  }
  void clear() { table_.text.resize(begin_); }
  void commit() { table_.ends.push_back(static_cast<uint32_t>(table_.text.size())); }
  bool over_budget() const { return over_budget_; }

 private:
  SharedStrings& table_;
  size_t begin_ = 0;
  bool over_budget_ = false;
};

class SharedStringsWalker final : public XmlWalker {
 public:
  explicit SharedStringsWalker(SharedStrings& table) : sink_(table) {}

  size_t take(std::string_view run, bool last) override {
    enum { kEntry, kPlain, kAttributed, kClose, kGreater };
    MarkerScan scan(run, last, {"<si", "<t>", "<t ", "</t>", ">"});
    size_t from = 0;
    while (auto hit = scan.next(from)) {
      if (hit->marker == kEntry) {
        end_entry();
        in_entry_ = true;
        sink_.begin();
        text_.reset(sink_);
      } else if (in_entry_) {
        text_.on(static_cast<StringText<EntrySink>::Marker>(hit->marker - kPlain), hit->at, run, sink_);
      }
      from = hit->at + 1;
    }
    const size_t end = scan.end();
    if (in_entry_) text_.flush(run, end, sink_);
    if (last) end_entry();
    return end;
  }
  bool over_budget() const { return sink_.over_budget(); }

 private:
  // A piece in which no text is found adds no entry.
  void end_entry() {
    if (!in_entry_) return;
    if (text_.found()) {
      sink_.commit();
    } else {
      sink_.clear();
    }
    in_entry_ = false;
  }

  EntrySink sink_;
  StringText<EntrySink> text_;
  bool in_entry_ = false;
};

// An unsigned decimal with an optional "+", as a shared-string index, read as it passes.
class IndexReader {
 public:
  void add(std::string_view text) {
    for (char c : text) {
      const bool first = !started_;
      started_ = true;
      if (first && c == '+') continue;
      if (c < '0' || c > '9') {
        ok_ = false;
        continue;
      }
      const auto digit = static_cast<uint64_t>(c - '0');
      if (value_ > (std::numeric_limits<uint64_t>::max() - digit) / 10) ok_ = false;
      value_ = value_ * 10 + digit;
      digits_ = true;
    }
  }
  void clear() { *this = IndexReader(); }
  std::optional<uint64_t> value() const { return ok_ && digits_ ? std::optional<uint64_t>(value_) : std::nullopt; }

 private:
  bool started_ = false;
  bool ok_ = true;
  bool digits_ = false;
  uint64_t value_ = 0;
};

// Rows are cut at "<row ", their cells at "<c "; a cell's value is its inline string
// (t="inlineStr"), else the text of its first "<v>" element, looked up in the shared
// strings when the cell says t="s" anywhere.
class SheetWalker final : public XmlWalker {
 public:
  SheetWalker(const SharedStrings& table, HeldText& out, size_t keep)
      : table_(table), out_(out), inline_text_(keep), value_text_(keep) {}

  size_t take(std::string_view run, bool last) override {
    enum { kRow, kCell, kInlineAttr, kSharedAttr, kValueOpen, kValueClose, kPlain, kAttributed, kClose, kGreater };
    MarkerScan scan(run, last, {"<row ", "<c ", "t=\"inlineStr\"", "t=\"s\"", "<v>", "</v>", "<t>", "<t ", "</t>", ">"});
    size_t from = 0;
    while (auto hit = scan.next(from)) {
      const size_t at = hit->at;
      from = at + 1;
      if (hit->marker == kRow) {
        end_cell();
        end_row();
        in_row_ = true;
        continue;
      }
      if (hit->marker == kCell) {
        // What stands before a row's first cell, or before the first row, is no cell.
        if (!in_row_) continue;
        end_cell();
        begin_cell();
        continue;
      }
      if (!in_cell_) continue;
      switch (hit->marker) {
        case kInlineAttr: inline_attr_ = true; break;
        case kSharedAttr: shared_attr_ = true; break;
        case kValueOpen:
          if (value_ == Element::none) {
            value_ = Element::text;
            value_start_ = at + 3;
          }
          break;
        case kValueClose:
          if (value_ == Element::text) {
            add_value(run.substr(value_start_, at - value_start_));
            value_ = Element::done;
          }
          break;
        default:
          inline_.on(static_cast<StringText<HeldText>::Marker>(hit->marker - kPlain), at, run, inline_text_);
          break;
      }
    }
    const size_t end = scan.end();
    if (in_cell_) {
      inline_.flush(run, end, inline_text_);
      if (value_ == Element::text) {
        add_value(run.substr(value_start_, end - value_start_));
        value_start_ = 0;
      }
    }
    if (last) {
      end_cell();
      end_row();
    }
    return end;
  }

 private:
  enum class Element { none, text, done };

  void add_value(std::string_view text) {
    value_text_.add(text);
    index_.add(text);
  }
  void begin_cell() {
    in_cell_ = true;
    inline_attr_ = shared_attr_ = false;
    inline_.reset(inline_text_);
    value_ = Element::none;
    value_text_.clear();
    index_.clear();
  }
  void end_cell() {
    if (!in_cell_) return;
    in_cell_ = false;
    // A text stored in the cell itself is read like a shared string; without one the
    // cell falls through to its "<v>" value like any other.
    if (inline_attr_ && inline_.found()) return put(inline_text_);
    if (value_ != Element::done) return;  // no value: no placeholder either
    if (!shared_attr_) return put(value_text_);
    auto index = index_.value();
    if (!index || *index >= table_.size()) return;
    if (row_has_values_) out_.add('\t');
    out_.add(table_.at(static_cast<size_t>(*index)));
    row_has_values_ = true;
  }
  void put(const HeldText& value) {
    if (row_has_values_) out_.add('\t');
    out_.add(value);
    row_has_values_ = true;
  }
  void end_row() {
    if (!in_row_) return;
    if (row_has_values_) out_.add('\n');
    in_row_ = false;
    row_has_values_ = false;
  }

  const SharedStrings& table_;
  HeldText& out_;
  bool in_row_ = false;
  bool row_has_values_ = false;
  bool in_cell_ = false;
  bool inline_attr_ = false;
  bool shared_attr_ = false;
  StringText<HeldText> inline_;
  HeldText inline_text_;
  Element value_ = Element::none;
  size_t value_start_ = 0;
  HeldText value_text_;
  IndexReader index_;
};

Result<void> collect_xlsx_text(const zip::Archive& archive, HeldText& out, size_t keep) {
  SharedStrings table;
  if (auto member = archive.open_by_name("xl/sharedStrings.xml"); member.ok()) {
    // Reserved, not touched: a large table costs what it fills. Each entry takes ten
    // bytes of XML at least ("<si<t></t>").
    const uint64_t declared = member->info.uncompressed_size;
    table.text.reserve(static_cast<size_t>(std::min(declared, kMaxSharedStringBytes)));
    table.ends.reserve(static_cast<size_t>(std::min(declared / 10, kMaxSharedStringBytes / sizeof(uint32_t))));
    SharedStringsWalker walker(table);
    if (auto done = walk_xml_member(archive, *member, walker); !done) return Error("sharedStrings: " + done.error());
    if (walker.over_budget())
      return Error(fmt::format("sharedStrings: Tabelle zu gross (mehr als {} Bytes Text)", kMaxSharedStringBytes));
  }

  for (uint64_t n = 1;; ++n) {
    auto member = archive.open_by_name(fmt::format("xl/worksheets/sheet{}.xml", n));
    if (!member.ok()) break;  // the first gap ends the workbook
    if (n >= 2) out.add(fmt::format("\n--- Sheet {} ---\n", n));
    SheetWalker walker(table, out, keep);
    if (auto done = walk_xml_member(archive, *member, walker); !done)
      return Error(fmt::format("sheet{}: {}", n, done.error()));
  }
  return {};
}

// ---- OpenDocument -----------------------------------------------------------------
// What stands outside tags, each ">" counting as a blank, split at White_Space and
// joined by single blanks.
class OdfWalker final : public XmlWalker {
 public:
  explicit OdfWalker(HeldText& out) : out_(out) {}

  size_t take(std::string_view run, bool) override {
    // "<" and ">" are single bytes that never occur inside a UTF-8 sequence, so the run
    // splits into whole characters around them.
    size_t p = 0;
    while (p < run.size()) {
      if (in_tag_) {
        size_t gt = run.find('>', p);
        if (gt == std::string_view::npos) return run.size();
        in_tag_ = false;
        in_word_ = false;
        p = gt + 1;
        continue;
      }
      size_t mark = run.find_first_of("<>", p);
      const size_t stop = mark == std::string_view::npos ? run.size() : mark;
      words(run.substr(p, stop - p));
      if (mark == std::string_view::npos) return run.size();
      if (run[mark] == '<') {
        in_tag_ = true;
      } else {
        in_word_ = false;  // a ">" outside a tag is a blank too
      }
      p = mark + 1;
    }
    return run.size();
  }

 private:
  void words(std::string_view text) {
    size_t word_start = 0;
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t here = pos;
      const char32_t cp = core::next_code_point(text, pos);
      if (core::is_white_space(cp)) {
        if (in_word_) out_.add(text.substr(word_start, here - word_start));
        in_word_ = false;
      } else if (!in_word_) {
        if (!first_word_) out_.add(' ');
        first_word_ = false;
        in_word_ = true;
        word_start = here;
      }
    }
    // A word may go on in the next run or after a tag without ">".
    if (in_word_) out_.add(text.substr(word_start));
  }

  HeldText& out_;
  bool in_tag_ = false;
  bool in_word_ = false;
  bool first_word_ = true;
};

Result<void> collect_odf_text(const zip::Archive& archive, HeldText& out) {
  auto member = archive.open_by_name("content.xml");
  if (!member.ok()) return Error("content.xml: " + member.error());
  OdfWalker walker(out);
  if (auto done = walk_xml_member(archive, *member, walker); !done) return Error("content.xml lesen: " + done.error());
  return {};
}

// ---- Dispatch ---------------------------------------------------------------------

enum class Kind { docx, xlsx, pptx, odf };

Result<void> collect(Kind kind, const zip::Archive& archive, HeldText& out, size_t keep) {
  switch (kind) {
    case Kind::docx: return collect_docx_text(archive, out);
    case Kind::xlsx: return collect_xlsx_text(archive, out, keep);
    case Kind::pptx: return collect_pptx_text(archive, out, keep);
    case Kind::odf: return collect_odf_text(archive, out);
  }
  return {};
}

Result<OfficeTextStart> text_start(Kind kind, const platform::OpenedFile& file, size_t keep) {
  auto archive = open_document(file);
  if (!archive.ok()) return Error(archive.error());
  // The whole text is only counted; its start is held.
  HeldText out(keep, /*nested=*/false);
  if (auto done = collect(kind, *archive, out, keep); !done) return Error(done.error());
  OfficeTextStart start;
  start.full_length = out.trimmed_length();
  start.text = out.take_trimmed();
  return start;
}

Result<std::string> whole_text(Kind kind, const std::string& path) {
  auto file = platform::open_file(path, platform::OpenFor::kReading);
  if (!file.ok()) return Error("Datei oeffnen: " + file.error());
  auto start = text_start(kind, *file, std::numeric_limits<size_t>::max());
  if (!start.ok()) return Error(start.error());
  return std::move(start->text);
}

}  // namespace

Result<std::string> extract_docx_text(const std::string& path) { return whole_text(Kind::docx, path); }
Result<std::string> extract_pptx_text(const std::string& path) { return whole_text(Kind::pptx, path); }
Result<std::string> extract_xlsx_text(const std::string& path) { return whole_text(Kind::xlsx, path); }
Result<std::string> extract_odf_text(const std::string& path) { return whole_text(Kind::odf, path); }

namespace {

// Each extension's routine.
struct Routine {
  std::string_view ext;
  Kind kind;
  OfficeExtractor whole;
};
constexpr Routine kRoutines[] = {
    {"docx", Kind::docx, &extract_docx_text}, {"xlsx", Kind::xlsx, &extract_xlsx_text},
    {"pptx", Kind::pptx, &extract_pptx_text}, {"odt", Kind::odf, &extract_odf_text},
    {"ods", Kind::odf, &extract_odf_text},    {"odp", Kind::odf, &extract_odf_text},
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

Result<OfficeTextStart> extract_office_text_start(const platform::OpenedFile& file, std::string_view lower_ext,
                                                  size_t keep_bytes) {
  const Routine* routine = routine_for(lower_ext);
  if (routine == nullptr) return Error(fmt::format("keine Office-Endung: {}", lower_ext));
  return text_start(routine->kind, file, keep_bytes);
}

}  // namespace tarvo::files
