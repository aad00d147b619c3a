// The read_file tool: the main way an AI client reads one shared local file. It checks
// the level and the active shared items itself, through the safe open on the call
// record's path (the dispatcher sends cloud paths elsewhere first), then answers by the file's type
// (tools_read/file_types.h): strict UTF-8 text, the extracted text of an Office document,
// an image content item, or the bytes in Base64. It keeps nothing between calls and
// writes no file; the activity log entry is request handling's.
#pragma once

#include <cstdint>

#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_read {

// Office text longer than this many bytes is cut at a character boundary, with a note.
inline constexpr uint64_t kOfficeTextLimit = 50'000;

// Pictures of the four image content types up to this many bytes go out as an image
// item; larger ones as Base64 text.
inline constexpr uint64_t kImageItemLimit = 4'000'000;

// A file answered in Base64 (pictures included) may have at most this many bytes
// (16 MiB). Beyond it the whole file and a third more of Base64 would sit in memory
// several times over while the answer is built; such files are refused with a pointer
// to read_file_base64_chunk, which hands them out piece by piece.
inline constexpr uint64_t kMaxBase64FileBytes = uint64_t{16} * 1024 * 1024;

// The answer to one read_file call, given its record ("path" decoded, the request's
// snapshot). The file is opened and judged through core::open_shared_file
// (core/shared_file.h), on the decoded path as written and on what was really opened,
// and then read from that descriptor only. The first check that fails decides:
//   error -32602 "Parameter 'path' fehlt"       "path" missing or not a JSON string
//   error -32002 (the snapshot's text)           the state file cannot be loaded
//   "⚠ Zugriff verweigert (rot)."                the decoded path, or the file it really
//                                                opens (links followed), resolves red
//   "⚠ Datei nicht in aktivem Tarvo-Ordner."     not inside an active shared item, as
//                                                written or where it really lies
//   "⚠ Datei nicht gefunden: {path}"             nothing that can be opened there
//   "⚠ Pfad ist ein Verzeichnis, keine Datei."   a folder
// Then by type:
//   text (a text MIME type): one text item with the content exactly; error -32004
//     "Lesefehler: {}" when it cannot be read or is not valid UTF-8 (the text is then
//     "stream did not contain valid UTF-8");
//   Office (docx, xlsx, pptx, odt, ods, odp): one text item "[Office] {name} ({size})\n\n"
//     and the extracted text, or "[Textextraktion fehlgeschlagen: {}]" when extraction
//     fails; text over kOfficeTextLimit bytes is cut and followed by
//     "\n\n[Gekuerzt: 50000 von {full length} Zeichen]" (both numbers count bytes);
//   anything else over kMaxBase64FileBytes (by its size before and after the read):
//     "⚠ Datei zu gross fuer read_file: {name} ({size}, {n} Bytes; Grenze {cap}).
//     Verwende read_file_base64_chunk, um sie in Teilen zu lesen.";
//   png, jpeg, gif, webp up to kImageItemLimit bytes: the text item
//     "[Bild] {name} ({mime}, {size})" and the image item;
//   everything else: one text item "[Binaer] {name} ({mime}, {size})\nBase64:\n{base64}";
//     error -32004 "Lesefehler: {}" when it cannot be read.
// Sizes are core::format_size texts ("--" for 0).
mcp::ToolOutcome handle_read_file(const mcp::CallRecord& call);

}  // namespace tarvo::tools_read
