// Whole cloud files between a tool call and an account: cloud_read_file downloads one
// file and answers it as text or, when it is not text, as "[Binär]" with the whole file
// in Base64; cloud_write_file uploads a text as one file (Dropbox and OneDrive replace
// it, Google Drive updates the file of that name or creates it). Both check no level:
// the tools' dispatch does that before calling them. Neither sends a path with a "." or
// ".." segment (core/cloud_paths.h): such a path fails with
// core::cloud_dot_segment_refusal's text. Every failure is a German text, which the
// dispatch answers as error -32004.
#pragma once

#include <string>
#include <string_view>

#include "mcp/tool_result.h"
#include "platform/result.h"

namespace tarvo::accounts {

// The MIME type of an upload by the name's part after its last "." (lower-cased; a name
// without "." is looked up whole): the text and code extensions "text/plain", the
// common pictures, pdf, zip and the three Office formats; anything else
// "application/octet-stream" ("archiv.tar.gz" too).
std::string cloud_mime_for_name(std::string_view name);

// True when at least 90 % of the first 512 bytes (or of all, when fewer) are above 31
// or tab, line feed or carriage return. No bytes at all look like text.
bool looks_like_text(std::string_view bytes);

// Replaces the content of the Drive file `id` (PATCH of the media upload, the MIME type
// by `name`). Errors: "Update: {client error}", "Drive Update HTTP {status}" outside 2xx.
Result<void> gdrive_update_content(const std::string& token, const std::string& id, const std::string& name,
                                   const std::string& bytes);

// The file at a cloud path as a tool answer: the bytes as UTF-8 text (invalid sequences
// as U+FFFD), or "[Binär] {name} ({size})\nBase64:\n{base64}" (Dropbox: the name is the
// rest as given; OneDrive: its last part) or "[Binär] {name} ({mime}, {size})\n…" (Drive,
// whose own document types are exported as text or CSV and whose text types are always
// text). A file over 16 MiB is answered with the note "⚠ Datei zu gross fuer read_file:
// {name} (mehr als 16.0 MB; Grenze 16.0 MB)." and never kept whole. Errors:
//   "Ungültiger Cloud-Pfad: {path}"; cloud_access_token's and the Drive walk's texts;
//   "Dropbox read: {}", "Dropbox read HTTP {status}" (followed by ": {error_summary}"
//   when the service says one: an error answer is never taken for the file);
//   "OneDrive read: {}", "OneDrive read HTTP {status}";
//   Drive: the client's or reader's text for the metadata, "Download: {}",
//   "Download HTTP {status}".
Result<mcp::ToolResult> cloud_read_file(const std::string& path);

// Uploads `bytes` as the file at a cloud path and answers what was done:
//   "☁ Dropbox-Datei gespeichert: dropbox://{rest}"
//   "☁ OneDrive-Datei gespeichert: onedrive://{rest without outer /}"
//   "☁ Cloud-Datei aktualisiert: {path}" / "☁ Cloud-Datei erstellt: {path}" (Drive).
// Errors: "Ungültiger Cloud-Pfad: {path}"; the token's and the walk's texts;
//   "Dropbox upload: {}", the reader's text, "Dropbox Upload Fehler: {error_summary}";
//   "OneDrive upload: {}", "OneDrive upload JSON: {}", "OneDrive Upload Fehler: {message}";
//   Drive: the search's client or reader text, "API-Fehler", gdrive_update_content's,
//   "Upload: {}", the reader's text, "Drive Upload Fehler: {compact error}",
//   "Keine ID nach Upload". A Drive update empties this process's Drive id cache.
Result<mcp::ToolResult> cloud_write_file(const std::string& path, const std::string& bytes);

}  // namespace tarvo::accounts
