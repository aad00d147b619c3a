// Replacing a text inside Word, Excel, PowerPoint and OpenDocument files for patch_text.
// The document's bytes are opened as a ZIP archive; the XML members that hold its text
// (per type, below) are patched, first plainly, else across the text runs of a paragraph;
// and the archive is rebuilt in memory member by member, in the same order, each with
// its own compression method (so an OpenDocument "mimetype" that comes first and stored
// stays so). Bytes that are no ZIP archive are patched as text (the fallback).
//
// Invariants: a document whose search text is found nowhere is never written; a written
// member stays well-formed XML: only character data is matched, never markup or half a
// reference, the replacement is escaped (internal/text_replace.h), and the runs of a
// paragraph are joined only when each holds balanced content. Unpacking is capped: no
// member past the largest size the archive declares for any member, and no more than
// kMaxUnpackedDocument bytes for all members together, checked on the declared sizes
// before anything is unpacked (an archive that lies about a size fails on that member).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/result.h"

namespace tarvo::tools_change {

// The most all members of one document may unpack to together. Office documents hold
// their pictures and media packed as they are, so even large ones stay far below it.
inline constexpr uint64_t kMaxUnpackedDocument = uint64_t{1} << 30;

// The largest Office document patch_text rewrites (256 MiB). The patch holds the file,
// every member unpacked and the new archive in memory at once, so a larger file is
// refused before anything is read or backed up (patch_text.h).
inline constexpr uint64_t kMaxPatchedDocumentBytes = uint64_t{256} * 1024 * 1024;

// True for the six extensions (lower-cased) patched inside: docx, xlsx, pptx, odt, ods, odp.
bool is_patched_inside(std::string_view lower_ext);

struct RunsPatch {
  std::string xml;
  size_t replacements = 0;
};

// Replaces `search` in the joined text of the runs `run` (e.g. "w:t") of every paragraph
// `paragraph` (e.g. "w:p") of `xml` that has at least two runs and holds `search` only
// across them. The first run of such a paragraph gets the whole new text, in an opening
// tag `<{run} xml:space="preserve">` that replaces its own; the later runs keep their tags
// and lose their text; everything between the runs stays. `replacement` is escaped for
// XML here. A paragraph starts at "<{paragraph}" (also the start of any longer name, so
// it may begin early) and ends at the first "</{paragraph}>"; a run start must be followed
// by a space, "/" or ">"; an empty run element ("<w:t/>") holds no text and is no run. A
// paragraph whose runs hold unbalanced markup (a nested run) is left as it is. Writes
// "[TARVO MCP] patch_across_runs: {m} Ersetzung(en) in Paragraph ({paragraph})" to
// standard error for each changed paragraph. An empty `search` changes nothing.
RunsPatch patch_across_runs(std::string_view xml, std::string_view paragraph, std::string_view run,
                            std::string_view search, std::string_view replacement);

// What patching a document's bytes came to.
struct PatchedDocument {
  std::string content;         // the bytes to write: the new archive, or the patched text
  std::string summary;         // "patch_text: {total} in {members}" or "patch_text: {n} Ersetzung(en) (Fallback)"
  bool text_fallback = false;  // the bytes were no ZIP archive and were patched as text
};
// An answer instead of a change, the whole "⚠ " text; nothing may be written.
struct DocumentRefusal {
  std::string text;
};
using DocumentPatch = std::variant<PatchedDocument, DocumentRefusal>;

// Patches the document `original` (its whole bytes) of type `lower_ext`. The members:
//   docx  "word/document.xml" and every name beginning "word/header" or "word/footer"
//         (paragraph w:p, run w:t)
//   xlsx  "xl/sharedStrings.xml" (si, t)
//   pptx  every name beginning "ppt/slides/slide" and ending ".xml" (a:p, a:t)
//   odt, ods, odp  "content.xml" (text:p, text:span)
// For each member in archive order: the plain replacement in its character data, counted;
// when it found nothing, patch_across_runs. The summary lists the changed members in
// archive order, joined by ", ", those changed across runs as "{name} (cross-run)". After
// the rebuild, "[TARVO MCP] patch_text: Original={} Bytes, Neu={} Bytes, Entries={}" goes
// to standard error.
//
// Refusals (DocumentRefusal):
//   "⚠ Suchtext '{search}' nicht gefunden. {hint}\nTipp: Verwende read_file um den
//     aktuellen Inhalt zu pruefen, oder patch_text mit einem kuerzeren/anderen
//     Suchbegriff." with the hint of the type:
//     docx, pptx "Hinweis: Text nicht gefunden (auch nicht ueber XML-Runs hinweg)."
//     xlsx "Hinweis: Text steht in sharedStrings.xml. Zahlen/Formeln werden nicht erfasst."
//     odt, ods, odp "Hinweis: Text konnte in den XML-Inhalten nicht gefunden werden."
//   "⚠ patch_text nicht moeglich: Der Ersatztext enthaelt Zeichen, die in XML nicht
//     erlaubt sind (Steuerzeichen). Datei NICHT ueberschrieben."  (only when it matched)
//   the check_result_size refusal, for the new archive or text.
// Errors (the caller answers JSON-RPC -32004 with the text):
//   "ZIP Entry {index}: {reader's text}"   a member cannot be opened (damaged,
//                                          encrypted, another method)
//   "Entry lesen: {reader's text}"         a member's data cannot be unpacked
//   "Dokument zu gross: {n} Bytes entpackt, hoechstens {cap} erlaubt"  the declared
//                                          sizes together pass kMaxUnpackedDocument
//   "ZIP schreiben: {}", "Bytes schreiben: {}", "ZIP finalisieren: {}"  the writer's text
//
// The text fallback (the bytes are no ZIP archive): "[TARVO MCP] patch_text: .{ext} not a
// valid ZIP, falling back to text: {reader's text}" to standard error; bytes that are not
// valid UTF-8 are refused with "⚠ patch_text nicht moeglich: Die Datei ist weder ein
// gueltiges ZIP-Archiv noch UTF-8-Text. Datei NICHT ueberschrieben."; a search text that
// is absent with "⚠ Suchtext '{search}' nicht gefunden (Datei ist kein gueltiges
// ZIP-Archiv, wurde als Text durchsucht)."; else every occurrence is replaced as given
// (replace_all), "[TARVO MCP] patch_text (text-fallback): Original={} Bytes, Neu={} Bytes"
// goes to standard error, and the size check applies.
Result<DocumentPatch> patch_office_bytes(std::string_view original, std::string_view lower_ext,
                                         std::string_view search, std::string_view replacement);

}  // namespace tarvo::tools_change
