/*
 * Turns the bytes of an office document and a search text into new document bytes, a refusal text
 * or an error, without writing to disk itself. The extension picks a row of kTypes, whose member
 * test and element names steer all later steps. Members are unpacked into memory, the chosen ones
 * are changed there, and the archive is packed again only once something matched. Each chosen
 * member gets the plain search first and the paragraph-wise search only when that found nothing.
 * Refusals travel as successful results holding a DocumentRefusal, so a caller has to look at both
 * the Result and the variant inside it.
 */
#include "tools_change/office_patch.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/log_line.h"
#include "platform/utf8.h"
#include "files/file_retry.h"
#include "tools_change/internal/text_replace.h"
#include "zip/archive_reader.h"
#include "zip/archive_writer.h"

namespace tarvo::tools_change {
namespace {

void say(const std::string& line) { platform::write_log_line(line); }

constexpr std::string_view kHintNotEvenAcrossRuns = "Hinweis: Text nicht gefunden (auch nicht ueber XML-Runs hinweg).";

struct DocumentType {
  std::string_view ext;
  // Gets the full member name inside the archive, folders included.
  bool (*chosen)(std::string_view member);
  // Bare element names without angle brackets; patch_across_runs builds the opening and closing
  // tags from them.
  std::string_view paragraph;
  std::string_view run;
  std::string_view hint;  // of the not-found answer
};

// The header and footer tests are prefixes because these parts are numbered: "word/header1.xml"
// and "word/header2.xml" both pass, while "word/_rels/header1.xml.rels" does not.
bool word_member(std::string_view m) {
  return m == "word/document.xml" || m.starts_with("word/header") || m.starts_with("word/footer");
}
bool workbook_member(std::string_view m) { return m == "xl/sharedStrings.xml"; }
bool slide_member(std::string_view m) { return m.starts_with("ppt/slides/slide") && m.ends_with(".xml"); }
bool odf_member(std::string_view m) { return m == "content.xml"; }

constexpr std::string_view kOdfHint = "Hinweis: Text konnte in den XML-Inhalten nicht gefunden werden.";
// A row added here is at once accepted by is_patched_inside and used by patch_office_bytes, as
// both look it up through type_for.
constexpr DocumentType kTypes[] = {
    {"docx", &word_member, "w:p", "w:t", kHintNotEvenAcrossRuns},
    {"xlsx", &workbook_member, "si", "t",
     "Hinweis: Text steht in sharedStrings.xml. Zahlen/Formeln werden nicht erfasst."},
    {"pptx", &slide_member, "a:p", "a:t", kHintNotEvenAcrossRuns},
    {"odt", &odf_member, "text:p", "text:span", kOdfHint},
    {"ods", &odf_member, "text:p", "text:span", kOdfHint},
    {"odp", &odf_member, "text:p", "text:span", kOdfHint},
};

// The comparison is exact, so "DOCX" finds nothing and the extension must arrive in lower case.
// The pointer leads into the constant table and stays valid for the whole run.
const DocumentType* type_for(std::string_view ext) {
  for (const DocumentType& t : kTypes) {
    if (t.ext == ext) return &t;
  }
  return nullptr;
}

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Offsets count from the start of the paragraph view, not of the whole member. For a run element t
// holding "Hi" at offset 0 they are 0, 3 and 5, so the text is the half-open range from
// content_start to content_end.
struct TextRun {
  size_t tag_start = 0;      // the "<" of the opening tag
  size_t content_start = 0;  // after its ">"
  size_t content_end = 0;    // the "<" of the closing tag
};

// Collects runs in document order without overlap, which patch_paragraph relies on when it copies
// the stretches between them. A run ends at the first closing tag after its opening; with nested
// runs the outer one therefore holds an inner opening tag without its end, which the balance check
// in patch_paragraph then turns down.
std::vector<TextRun> runs_of(std::string_view para, std::string_view run_start, std::string_view run_end) {
  std::vector<TextRun> runs;
  size_t i = 0;
  for (;;) {
    const size_t start = para.find(run_start, i);
    if (start == std::string_view::npos) break;
    const size_t after = start + run_start.size();
    // "<w:t" also begins "<w:tab/>" and "<w:tbl>": those are other elements.
    if (after < para.size() && !is_xml_space(para[after]) && para[after] != '/' && para[after] != '>') {
      i = start + 1;
      continue;
    }
    const size_t open_end = internal::end_of_markup(para, start);
    // A tag or run that never ends stops the scan; the runs found before it are still returned.
    if (open_end == std::string_view::npos) break;
    // open_end lies just after the ">", so two characters back is the place of the slash in a
    // self-closing tag.
    if (para[open_end - 2] == '/') {  // an empty element holds no text
      i = open_end;
      continue;
    }
    const size_t close = para.find(run_end, open_end);
    if (close == std::string_view::npos) break;
    runs.push_back({start, open_end, close});
    i = close + run_end.size();
  }
  return runs;
}

// The paragraph with its runs' text joined and patched, or nothing when it stays as it is.
std::optional<RunsPatch> patch_paragraph(std::string_view para, std::string_view run, std::string_view run_start,
                                         std::string_view run_end, std::string_view search,
                                         std::string_view escaped_replacement) {
  const std::vector<TextRun> runs = runs_of(para, run_start, run_end);
  // Text within a single run is already within reach of the plain search that patch_office_bytes
  // makes first, so joining needs at least two.
  if (runs.size() < 2) return std::nullopt;
  std::string joined;
  for (const TextRun& r : runs) joined.append(para.substr(r.content_start, r.content_end - r.content_start));
  // A cheap test on the raw joined content, before the balance checks. It may also hit inside
  // markup; the replacement below decides what really counts.
  if (joined.find(search) == std::string::npos) return std::nullopt;
  // Moving a run's text into the first run moves its markup too; only whole elements may move.
  for (const TextRun& r : runs) {
    if (!internal::is_balanced_fragment(para.substr(r.content_start, r.content_end - r.content_start)))
      return std::nullopt;
  }
  internal::Replaced replaced = internal::replace_in_character_data(joined, search, escaped_replacement);
  // Possible despite the hit above: "amp" occurs in an escaped ampersand, but only as part of a
  // reference, which is not matched.
  if (replaced.count == 0) return std::nullopt;

  RunsPatch result;
  result.replacements = replaced.count;
  std::string& out = result.xml;
  out.reserve(para.size() + replaced.text.size() + run.size() + 24);
  out.append(para.substr(0, runs.front().tag_start));
  // The opening tag is written anew because the joined text can begin or end with spaces, which
  // xml:space="preserve" asks the reader to keep. Attributes of the old tag are not carried over.
  out.append(fmt::format("<{} xml:space=\"preserve\">", run));
  out.append(replaced.text);
  // Each stretch goes from the closing tag of one run through the opening tag of the next, leaving
  // out the later run's text. With runs "Hel" and "lo", search "Hello" and replacement "Bye", the
  // first run becomes "Bye" and the second stays as an empty element.
  for (size_t k = 1; k < runs.size(); ++k)
    out.append(para.substr(runs[k - 1].content_end, runs[k].content_start - runs[k - 1].content_end));
  out.append(para.substr(runs.back().content_end));
  return result;
}

struct ArchiveMember {
  std::string name;
  std::string data;  // unpacked
  uint16_t method = 0;
};

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.append(separator);
    out.append(parts[i]);
  }
  return out;
}

// Reached only when the bytes do not open as an archive at all; a damaged member in an archive
// that opens is an Error instead. The replacement goes in unescaped, since the content is not
// treated as XML here.
Result<DocumentPatch> patch_as_text(std::string_view original, std::string_view ext, const std::string& zip_error,
                                    std::string_view search, std::string_view replacement) {
  say(fmt::format("[TARVO MCP] patch_text: .{} not a valid ZIP, falling back to text: {}\n", ext, zip_error));
  // Replacing invalid sequences would change bytes far from the match.
  if (!platform::is_valid_utf8(original))
    return DocumentPatch{DocumentRefusal{
        "\u26a0 patch_text nicht moeglich: Die Datei ist weder ein gueltiges ZIP-Archiv noch UTF-8-Text. Datei NICHT "
        "ueberschrieben."}};
  internal::Replaced replaced = internal::replace_all(original, search, replacement);
  if (replaced.count == 0)
    return DocumentPatch{DocumentRefusal{fmt::format(
        "\u26a0 Suchtext '{}' nicht gefunden (Datei ist kein gueltiges ZIP-Archiv, wurde als Text durchsucht).",
        search)}};
  say(fmt::format("[TARVO MCP] patch_text (text-fallback): Original={} Bytes, Neu={} Bytes\n", original.size(),
                  replaced.text.size()));
  if (auto refusal = files::check_result_size(original.size(), replaced.text.size())) return DocumentPatch{DocumentRefusal{*refusal}};
  return DocumentPatch{PatchedDocument{std::move(replaced.text),
                                       fmt::format("patch_text: {} Ersetzung(en) (Fallback)", replaced.count), true}};
}

Result<std::vector<ArchiveMember>> load_members(zip::Archive& archive) {
  uint64_t declared = 0;
  uint64_t largest = 0;
  for (size_t i = 0; i < archive.size(); ++i) {
    const uint64_t size = archive.info(i).uncompressed_size;
    // Each size is cut to one byte over the limit before adding, so huge declared sizes cannot
    // wrap the sum, yet a single oversized member still exceeds the limit. A member declaring 5
    // GiB counts as 1073741825, and the error text shows this cut sum.
    declared += std::min(size, kMaxUnpackedDocument + 1);
    largest = std::max(largest, size);
  }
  if (declared > kMaxUnpackedDocument)
    return Error(fmt::format("Dokument zu gross: {} Bytes entpackt, hoechstens {} erlaubt", declared,
                             kMaxUnpackedDocument));
  // The sum check has passed, so largest is itself within kMaxUnpackedDocument. The cap must be
  // set before the first read below.
  archive.lower_member_cap(largest);

  std::vector<ArchiveMember> members;
  members.reserve(archive.size());
  for (size_t i = 0; i < archive.size(); ++i) {
    auto member = archive.open(i);
    if (!member) return Error(fmt::format("ZIP Entry {}: {}", i, member.error()));
    auto data = archive.read(*member);
    if (!data) return Error(fmt::format("Entry lesen: {}", data.error()));
    members.push_back({member->info.name, std::move(data).value(), member->info.method});
  }
  return members;
}

// Consumes the members: each data string is emptied once packed, so this can run only once per
// load. Names and the number of members remain, which the log line in patch_office_bytes still
// uses.
Result<std::string> rebuild(std::vector<ArchiveMember>& members) {
  zip::ArchiveWriter writer;
  for (ArchiveMember& m : members) {
    if (auto started = writer.start_entry(m.name, {m.method, std::nullopt}); !started)
      return Error("ZIP schreiben: " + started.error());
    if (auto written = writer.write(m.data); !written) return Error("Bytes schreiben: " + written.error());
    // Packed now: the unpacked copy is no longer needed.
    std::string().swap(m.data);
  }
  auto bytes = writer.finish();
  if (!bytes) return Error("ZIP finalisieren: " + bytes.error());
  return bytes;
}

}  // namespace

bool is_patched_inside(std::string_view lower_ext) { return type_for(lower_ext) != nullptr; }

RunsPatch patch_across_runs(std::string_view xml, std::string_view paragraph, std::string_view run,
                            std::string_view search, std::string_view replacement) {
  RunsPatch result;
  // An empty text is found at the start of every joined text, so it has to be turned away before
  // the paragraph loop.
  if (search.empty()) {
    result.xml = std::string(xml);
    return result;
  }
  const std::string escaped = internal::escape_xml_text(replacement);
  const std::string para_start = fmt::format("<{}", paragraph);
  const std::string para_end = fmt::format("</{}>", paragraph);
  const std::string run_start = fmt::format("<{}", run);
  const std::string run_end = fmt::format("</{}>", run);

  std::string& out = result.xml;
  out.reserve(xml.size() + 1024);
  size_t p = 0;
  while (p < xml.size()) {
    const size_t start = xml.find(para_start, p);
    // The closing tag is sought from the opening one onwards, so a stray closing tag before it is
    // ignored. Without a complete paragraph left, the rest is copied unchanged.
    const size_t end = start == std::string_view::npos ? start : xml.find(para_end, start);
    if (end == std::string_view::npos) {
      out.append(xml.substr(p));
      break;
    }
    out.append(xml.substr(p, start - p));
    const std::string_view para = xml.substr(start, end + para_end.size() - start);
    // Moves past the closing tag whether or not the paragraph changes, so the loop always advances
    // and each byte of xml is handled once.
    p = end + para_end.size();
    if (auto changed = patch_paragraph(para, run, run_start, run_end, search, escaped)) {
      say(fmt::format("[TARVO MCP] patch_across_runs: {} Ersetzung(en) in Paragraph ({})\n", changed->replacements,
                      paragraph));
      out.append(changed->xml);
      result.replacements += changed->replacements;
    } else {
      out.append(para);
    }
  }
  return result;
}

Result<DocumentPatch> patch_office_bytes(std::string_view original, std::string_view lower_ext,
                                         std::string_view search, std::string_view replacement) {
  const DocumentType* type = type_for(lower_ext);
  if (type == nullptr) return Error(fmt::format("keine Office-Endung: {}", lower_ext));

  std::vector<ArchiveMember> members;
  {  // the archive holds a copy of the bytes only while the members are loaded
    auto archive = zip::Archive::open_memory(std::string(original));
    if (!archive) return patch_as_text(original, lower_ext, archive.error(), search, replacement);
    auto loaded = load_members(*archive);
    if (!loaded) return Error(loaded.error());
    members = std::move(loaded).value();
  }

  const std::string escaped = internal::escape_xml_text(replacement);
  size_t total = 0;
  std::vector<std::string> changed;
  for (ArchiveMember& m : members) {
    if (!type->chosen(m.name)) continue;
    internal::Replaced plain = internal::replace_in_character_data(m.data, search, escaped);
    if (plain.count > 0) {
      m.data = std::move(plain.text);
      total += plain.count;
      changed.push_back(m.name);
      // Keeps a member from being counted twice or named twice in the summary.
      continue;
    }
    // Takes the raw replacement, because patch_across_runs escapes it itself; handing over escaped
    // would escape its ampersands twice.
    RunsPatch runs = patch_across_runs(m.data, type->paragraph, type->run, search, replacement);
    if (runs.replacements > 0) {
      m.data = std::move(runs.xml);
      total += runs.replacements;
      changed.push_back(m.name + " (cross-run)");
    }
  }
  if (total == 0)
    return DocumentPatch{DocumentRefusal{fmt::format(
        "\u26a0 Suchtext '{}' nicht gefunden. {}\nTipp: Verwende read_file um den aktuellen Inhalt zu pruefen, oder "
        "patch_text mit einem kuerzeren/anderen Suchbegriff.",
        search, type->hint)}};
  // Asked only after a match, so a text that is absent gets the not-found answer even with a bad
  // replacement. The members changed so far exist only in memory and are dropped with this return.
  if (!internal::is_xml_text(replacement))
    return DocumentPatch{DocumentRefusal{
        "\u26a0 patch_text nicht moeglich: Der Ersatztext enthaelt Zeichen, die in XML nicht erlaubt sind "
        "(Steuerzeichen). Datei NICHT ueberschrieben."}};

  auto bytes = rebuild(members);
  if (!bytes) return Error(bytes.error());
  say(fmt::format("[TARVO MCP] patch_text: Original={} Bytes, Neu={} Bytes, Entries={}\n", original.size(),
                  bytes->size(), members.size()));
  // The packed size is known only after the rebuild, so this check comes last; a refusal here
  // discards the finished archive.
  if (auto refusal = files::check_result_size(original.size(), bytes->size())) return DocumentPatch{DocumentRefusal{*refusal}};
  return DocumentPatch{PatchedDocument{std::move(bytes).value(), fmt::format("patch_text: {} in {}", total, join(changed, ", ")),
                                       false}};
}

}  // namespace tarvo::tools_change
