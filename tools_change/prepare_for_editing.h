// The prepare_for_editing tool: gets a shared file ready for the changing tools. An
// orange file gets its orange copy beside it (tools_change/orange_copy.h), set green,
// and the answer carries the copy's path and text; a green or teal file is answered with
// its own text, marked directly editable, and nothing is written; red and yellow files
// are refused. The team policy's "write" rule is the dispatcher's.
#pragma once

#include <cstdint>

#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_change {

// The text part is cut to this many bytes at a character boundary, with a note.
inline constexpr uint64_t kPrepareTextLimit = 50'000;

// Arguments: "uri" (text), else "path" (text); "file://" texts through core::uri_to_path,
// others through core::decode_path_argument (the result P names the file in every answer):
// the record's target of that argument, judged on the record's snapshot. In order:
//   error -32602 "Parameter 'uri' oder 'path' fehlt"
//   error -32002 (the snapshot's text)
//   "⚠ Blockiert: Berechtigung '{level}' (min. orange)."   red or yellow, as written or
//                                                           where the file really lies
//   "⚠ Datei nicht in aktivem Tarvo-Ordner."               outside every active item
//   "⚠ Datei nicht gefunden: {P}"
//   green, teal: "Datei (direkt bearbeitbar): {P}\n---\n{text}"
//   orange: error -32004 explain_file_error("Lesen", …, P) when P cannot be read; the
//     refusal or error of tools_change::open_orange_copy, which records the copy C green
//     before it takes its name (a level that cannot be recorded leaves C unwritten); a
//     new C is made holding P's bytes, an earlier one replaced whole through a scratch
//     file: -32004 explain_file_error("Kopie erstellen", …, C) when that write fails (no
//     new C is left, an earlier one stays as it was); the answer is
//     "Kopie: {C}\n---\n{text of C}".
// The text: extracted Office text ("[Textextraktion fehlgeschlagen: {}]" on failure), a
// note for binary extensions, else the file as strict UTF-8 ("[Lesefehler: {}]" when it
// cannot be read); over kPrepareTextLimit bytes cut and followed by
// "\n\n[Gekuerzt: 50000 von {full length} Zeichen]".
mcp::ToolOutcome handle_prepare_for_editing(const mcp::CallRecord& call);

}  // namespace tarvo::tools_change
