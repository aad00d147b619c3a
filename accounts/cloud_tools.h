// What the MCP tools do on cloud paths besides reading and writing whole files: list a
// cloud folder, create one, and delete an item once the user has confirmed the request
// (the tool itself only files the request, like a local delete). install_cloud_tools
// hands these and cloud_files.h's operations to the tools' dispatch; the dispatch has
// checked the level and the team policy before any of them runs. None of them sends a
// path with a "." or ".." segment: it fails with core::cloud_dot_segment_refusal's text.
#pragma once

#include <string>

#include "mcp/tool_registry.h"
#include "mcp/tool_result.h"
#include "platform/result.h"

namespace tarvo::accounts {

// list_files on a cloud folder: "☁ dropbox://{rest} | {n} Einträge\n{lines}",
// "☁ onedrive://{rest without outer /} | …", "☁ {folder} | …" (Drive); each line
// "{icon} {name}{ (size)} [{path}]" ("📁" folders, "📄" else; Dropbox lines without a
// size), "(Ordner ist leer)" for none. A Drive line names the child by the path that
// reaches it (its name as drive_segment_of_name writes it: "Q1/Q2" as "Q1%2FQ2"). A child
// for which `shown` is false (asked with its path as the line names it) has no line and
// is not counted in n: the count would tell it is there. One page: at most 1000 children.
// Errors:
//   "Ungültiger Cloud-Pfad: {path}", the token's and the walk's texts;
//   "Dropbox list: {}", "Dropbox list JSON: {}", "Dropbox Fehler: {error_summary}",
//   "Keine Einträge"; "OneDrive list: {}", "OneDrive list JSON: {}",
//   "OneDrive Fehler: {message}", "Keine Eintraege"; gdrive_list_files's texts.
Result<mcp::ToolResult> cloud_list_files(const std::string& folder, const mcp::ShownEntry& shown);

// create_directory on a cloud path: "☁ Dropbox-Ordner erstellt: dropbox://{rest}",
// "☁ OneDrive-Ordner erstellt: onedrive://{rest without outer /}" (an existing name is
// an error, never renamed or replaced), "☁ Cloud-Ordner erstellt: {path}". Errors:
//   "Dropbox mkdir: {}", the reader's text, "Dropbox Ordner-Fehler: {error_summary}";
//   "OneDrive mkdir: {}", "OneDrive mkdir JSON: {}", "OneDrive Ordner-Fehler: {message}";
//   "Ordner erstellen: {}", the reader's text, "Keine ID nach Ordner-Erstellen".
Result<mcp::ToolResult> cloud_create_directory(const std::string& path);

// Deletes the item at a cloud path (Drive: moves it to the trash and empties this
// process's Drive id cache): "☁ Dropbox-Datei gelöscht: dropbox://{rest}",
// "☁ OneDrive-Datei gelöscht: onedrive://{…}", "☁ Cloud-Datei gelöscht (Papierkorb):
// {path}". Run only for a request the user confirmed. Errors: "Dropbox delete: {}", the
// reader's text, "Dropbox Delete Fehler: {error_summary}"; "OneDrive delete: {}",
// "OneDrive Delete HTTP {status}"; "Löschen: {}", "Drive Trash HTTP {status}".
Result<mcp::ToolResult> cloud_delete_item(const std::string& path);

// Hands the cloud operations to the tools' dispatch (mcp/tool_registry.h).
void install_cloud_tools();

}  // namespace tarvo::accounts
