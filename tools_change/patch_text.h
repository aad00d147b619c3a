// The patch_text tool: replaces a piece of text in a shared file without the whole file
// being sent back, in a plain text file or inside the text of an Office document
// (tools_change/office_patch.h). Green and teal files are changed themselves (teal after
// its backup), orange ones through their orange copy, which is rewritten from the
// unchanged original on every call; the file is opened once through the safe open and
// judged on what was really opened, and every write replaces the target whole through a
// scratch file renamed over it. The team policy's "write" rule and the cloud branch are
// the dispatcher's.
#pragma once

#include <string>
#include <string_view>

#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_change {

// Arguments: "uri" (text), else "path" (text), "search" (text), "replace" (text). "file://"
// texts through core::uri_to_path, others through core::decode_path_argument; the result P
// names the file in every answer. Answers, in the order they are checked:
//   -32602 "Parameter 'uri' oder 'path' fehlt", "Parameter 'search' fehlt",
//          "Parameter 'replace' fehlt"
//   "⚠ Suchtext ist leer: patch_text braucht einen Text, der ersetzt werden soll."
//   -32002 (the snapshot's text)
//   "⚠ Blockiert: Berechtigung '{level}' (min. orange)."   neither green, teal nor orange,
//                                                          as written or where it really lies
//   "⚠ Bearbeiten verweigert: Dies ist eine Backup-Datei. Verwende 'Original
//     wiederherstellen' in der Tarvo-App."
//   "⚠ Datei nicht in aktivem Tarvo-Ordner."               really lies in no active item
//   "⚠ Datei nicht gefunden: {P}"                          nothing there
//   -32004 "patch_text Lesen[ (Text)] fehlgeschlagen: {}\nPfad: {P}"  there but not openable
//   orange: from here on the target is the orange copy C beside the original, opened (or
//     made, holding the patched bytes) and recorded green only once the patch is ready
//     to be written into it
//     (tools_change/orange_copy.h: -32004 "Kopie nicht erstellt: …" or "Kopie nicht
//     eingetragen, nichts geschrieben: …" when its level cannot be recorded); an existing
//     file of that name that is no orange copy gives "⚠ Kopie nicht erstellt: …" and is
//     left as it is
//   "⚠ patch_text nicht moeglich: .{ext} ist ein Binaerformat."   37 refused extensions
//   docx, xlsx, pptx, odt, ods, odp: a file over kMaxPatchedDocumentBytes (by its size
//     when opened, and again after the read) "⚠ Office-Dokument zu gross fuer
//     patch_text: {P} ({size}, {n} Bytes; Grenze 256.0 MB). Datei NICHT
//     ueberschrieben.", before the backup; else patch_office_document below;
//   any other file, as text:
//     teal: the backup before reading;
//     -32004 retry_file_operation text "patch_text Lesen (Text) fehlgeschlagen: {}\nPfad:
//            {P}" (also "stream did not contain valid UTF-8", and "Is a directory")
//     when the file holds CR LF and the search text a line feed but no carriage return,
//       every line feed of the search and the replacement becomes CR LF;
//     "⚠ Suchtext '{search}' nicht in der Datei gefunden."
//     the check_result_size refusal
//     -32004 "patch_text Schreiben (Text) fehlgeschlagen: …\nPfad: {target}"
//     "patch_text: {n} Ersetzung(en)" and, for orange, "\nOrange-Kopie: {C}".
mcp::ToolOutcome handle_patch_text(const mcp::CallRecord& call);

// The search text and replacement for a file's content: when `content` holds CR LF,
// `search` a line feed and no carriage return, each line feed of both becomes CR LF.
struct SearchPair {
  std::string search;
  std::string replacement;
};
SearchPair adapt_line_endings(std::string_view content, std::string_view search, std::string_view replacement);

}  // namespace tarvo::tools_change
