// save_file_chunked: a file too large for one request arrives as Base64 text in numbered
// chunks under a session id the client chooses (tools_change/chunk_sessions.h holds them).
// Chunk 0 places the file as save_file does and fixes its level and the expected size and
// digest; when the last missing chunk arrives the pieces are joined in order, decoded,
// checked and written whole, on save_file's write path. The team policy's "create" rule
// is the dispatcher's.
#pragma once

#include <cstdint>
#include <string>

#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_change {

// Arguments, read in this order (absent or of another type: -32602 "Parameter '{}' fehlt"):
// "path" (text; used on chunk 0 only), "session_id" (text), "chunk_index" and
// "total_chunks" (non-negative integers), "chunk" (text); on chunk 0 also "folder_hint",
// "expected_sha256" (texts) and "expected_bytes" (non-negative integer). Then:
//   -32602 "total_chunks muss >= 1 sein"; -32602 "chunk_index {} >= total_chunks {}";
// chunk 0 (an earlier session of that id is replaced only once every check passed):
//   -32002 the loader's text; the answers of resolve_save_target; "⚠ Blockiert:
//   Berechtigung '{L}' (min. orange). Datei: {F}" (yellow, red, orange for a file that
//   does not exist); "⚠ Speichern verweigert: Backup-Datei geschützt. Pfad: {F}"; the caps
//   of chunk_sessions.h (-32602); then "Session '{id}' gestartet. Chunk 0/{total-1}
//   empfangen ({n} Base64-Zeichen)." or, with total_chunks 1, the finishing answer;
// a later chunk: -32602 "Session '{id}' nicht gefunden. Starte mit chunk_index=0.",
//   "chunk_index {} out of range", the caps; then "Chunk {i}/{total-1} empfangen ({n}
//   Base64-Zeichen; {filled}/{total} Chunks gesamt)." or, when it filled the last slot,
//   the finishing answer.
mcp::ToolOutcome handle_save_file_chunked(const mcp::CallRecord& call);

// Takes the session out of the store (whatever follows, it is gone) and writes the file:
//   -32602 "Session '{id}' nicht mehr vorhanden."
//   -32602 "Base64-Decode (chunked, nach Join) fehlgeschlagen: {}"
//   -32602 "Integritaetsfehler (chunked): erwartet {} Bytes, erhalten {}. Datei NICHT
//     geschrieben - bitte erneut senden."
//   -32602 "Integritaetsfehler (chunked): SHA-256 erwartet {}, erhalten {}. Datei NICHT
//     geschrieben - bitte erneut senden."
//   the level is resolved again with `call`'s snapshot, the stricter of it and the level
//   of chunk 0 deciding: a file closed meanwhile gets the chunk-0 refusal text;
//   then the write of the whole file (save_file's path: the orange copy recorded green
//   before it takes its name, open_orange_copy's errors as -32004, missing folders
//   "Unterordner anlegen fehlgeschlagen: {}" that go again when a new file is not
//   written, the teal backup, explain_file_error "Speichern (chunked)");
//   "✅ {aktualisiert|neu erstellt} (base64 → binär, {size}, {total} Chunks){ Backup: …}
//     {\nOrange-Kopie: {copy}}".
mcp::ToolOutcome finish_chunked_save(const std::string& session_id, const mcp::CallRecord& call);

// The size as this tool's answer shows it: below 1024 "{n} B", below 1 MiB "{n/1024, one
// decimal} KB", else "{n/1048576, two decimals} MB".
std::string chunked_size_text(uint64_t bytes);

}  // namespace tarvo::tools_change
