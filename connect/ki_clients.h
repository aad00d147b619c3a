// The six known AI clients and the server entry "tarvo" in each client's own file: the
// client table (one row per client in ki_clients.cpp: its file, entry format and signs
// of installation), the writers of the entry (JSON or TOML; ChatGPT connects over HTTP
// instead), the per-client pause switch "disabled_ki" in the state file, the detection
// of installed clients, the handshake note and the other file-access MCP servers a
// client already has. All of it runs in the desktop app as page commands; the pause
// itself is enforced by the MCP server's gate. Client files are read and written through
// client_files.h (backup before the first change, scratch file and rename, links only
// into the home folder).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connect/entry_environment.h"
#include "core/json.h"
#include "platform/result.h"

namespace tarvo::connect {

// One row of the client table.
struct KiClient {
  std::string id;    // "--ki=<id>", "disabled_ki", ki-handshake.json, the pages
  std::string name;  // display name in messages
  std::string path;  // the client's configuration file; "" for chatgpt
};

// The six rows, always in this order, with their Linux places (home = $HOME, config =
// $XDG_CONFIG_HOME when absolute, else home + "/.config"):
//   claude  "Claude Desktop"            config/Claude/claude_desktop_config.json
//   chatgpt "ChatGPT"                   ""
//   codex   "Codex"                     home/.codex/config.toml
//   copilot "GitHub Copilot (VS Code)"  config/Code/User/mcp.json
//   cursor  "Cursor"                    home/.cursor/mcp.json
//   gemini  "Gemini CLI"                home/.gemini/settings.json
// Error "HOME nicht gesetzt" (config_home_dir of client_files.h).
Result<std::vector<KiClient>> ki_client_table();

// One row of detect_ki_apps, the members id, name, installed, config_path, config_exists,
// zub_configured (the bridge's objects keep their members in byte order).
struct KiAppInfo {
  std::string id;
  std::string name;
  bool installed = false;
  std::string config_path;
  bool config_exists = false;
  bool zub_configured = false;  // the file's text holds "tarvo" or "velmar-zub"
};
core::Json to_json(const KiAppInfo& info);

// One file-access MCP server of another maker found in a client's file, the members
// ki_id, ki_name, server_name, server_command, server_args, config_path. The names come
// from foreign files: the pages show them as text only.
struct PreexistingAccess {
  std::string ki_id;
  std::string ki_name;
  std::string server_name;
  std::string server_command;
  std::vector<std::string> server_args;
  std::string config_path;
};
core::Json to_json(const PreexistingAccess& access);

// Sets the entry "tarvo" in the parsed root of a JSON client file: "tarvo" removed from
// "mcpServers" and "servers", `section` created when missing, its "velmar-zub" removed
// and "tarvo" set to {"args": ["--mcp", "--ki=<id>"], "command": exe} plus "type":
// "stdio" when `with_type` and "env" (an object of texts) when `env` is not empty. Error
// "{section} ist kein Objekt" (the root may then have lost its old "tarvo" entries; the
// caller writes nothing).
Result<void> set_client_json_entry(core::Json& root, std::string_view section, bool with_type, std::string_view id,
                                   std::string_view exe, const EntryEnvironment& env = {});

// Codex's config.toml without our entry, edited line by line so the user's comments and
// layout stay: every line of the tables [mcp_servers.tarvo] and [mcp_servers.tarvo.*]
// removed (CR before LF dropped), line feeds at the end cut to one, and a text of white
// space only made empty. The lines are not read as TOML here: checked_codex_config is.
std::string codex_config_without_entry(std::string_view old_text);

// The new text of Codex's config.toml: codex_config_without_entry, one blank line unless
// that is empty, then the three lines of the section with `exe` between double quotation
// marks (backslash and quotation mark escaped, control characters as \uXXXX), and when
// `env` is not empty the table [mcp_servers.tarvo.env] with one line NAME = "value" per
// variable (escaped alike).
std::string codex_config_text(std::string_view old_text, std::string_view exe, const EntryEnvironment& env = {});

// The edited text with our entry for `exe`, or without it when `exe` is absent, once a
// real TOML reader found that `old_text` is TOML and that the edited text holds exactly
// what it held (every other table and key unchanged) with only our table set or gone.
// Errors, the file then to be left as it is:
//   "MANUELL: Die Datei ist kein gueltiges TOML ({reader's message}). Tarvo aendert sie
//   nicht."
//   "MANUELL: Tarvo kann seinen Abschnitt [mcp_servers.tarvo] in dieser Datei nicht
//   sicher eintragen ({why}). Tarvo aendert sie nicht." ("entfernen" without `exe`),
//   where why is "das Ergebnis waere kein gueltiges TOML: {reader's message}" or
//   "\"{dotted key}\" wuerde sich aendern" (a multi-line string holding a line that looks
//   like our table header, our entry written as dotted keys or an inline table, ...).
Result<std::string> checked_codex_config(std::string_view old_text, const std::optional<std::string>& exe,
                                         const EntryEnvironment& env = {});

// Writes the entry for the client `ki_id` with the running executable as "command" and
// entry_environment() as its environment.
// Success: "MCP-Verbindung fuer {name} eingerichtet.\nConfig-Datei: {path}\n\nBitte
// starte {name} neu." Errors: "Unbekannte KI-App: {}"; "HOME nicht gesetzt"; "Konnte
// Tarvo-Pfad nicht ermitteln: {}"; the ChatGPT text (nothing touched); "Konnte Verzeichnis
// nicht erstellen: {}"; "Konnte Config nicht lesen: {}" (also for a link leading out of
// the home folder, and for a file above 16 MiB, which is never read); the long "kein
// gueltiges JSON" text (the file unchanged, its text saved once to the backup); "Config
// ist kein JSON-Objekt"; "{} ist kein Objekt"; for codex the "MANUELL:" texts of
// checked_codex_config (the file unchanged, no backup made); "Sicherung fehlgeschlagen:
// {}" (nothing written); "Konnte Config nicht schreiben: {}".
// The file's text is copied to "<path>.tarvo-backup" before the first change; an
// existing backup is never overwritten.
Result<std::string> generate_mcp_config(const std::string& ki_id);

// Pauses (`enabled` false: the id appended once) or resumes (every copy removed) the
// client in the state's "disabled_ki", then writes the client's entry again (its result
// ignored; entries are never removed here). Errors: the error of state_file_path;
// "Lesefehler: {}"; "JSON-Fehler: {}" (also for a top level that is not an object);
// "Schreibfehler: {}"; nothing is written then.
Result<void> toggle_ki_enabled(const std::string& ki_id, bool enabled);

// The six rows in table order; never fails (without HOME every row is not installed and
// has no path; a file above 16 MiB is not read and counts as not configured).
std::vector<KiAppInfo> detect_ki_apps();

// The value held in ki-handshake.json, whatever its kind; an empty object for a missing
// or unreadable file, text that is not JSON, or an app-data folder the start refused.
core::Json ki_handshakes();

// The file-access servers of other makers in the JSON files of the clients, in table
// order and then by section ("mcpServers", "servers") and name. Unreadable files (and
// files above 16 MiB, which are not read) are skipped; never fails.
std::vector<PreexistingAccess> detect_preexisting_access();

// Removes the server `server_name` (exact) from "mcpServers" and "servers" of the
// client's file, after a backup. Success: "Server '{}' aus {} entfernt.". Errors:
// "Unbekannte KI-App: {}"; "HOME nicht gesetzt"; "Config-Datei nicht gefunden: {}";
// "Config lesen: {}"; "JSON parsen: {}"; "Server '{}' nicht in {} gefunden" (file
// unchanged); "Sicherung fehlgeschlagen: {}"; "Config schreiben: {}".
Result<std::string> remove_preexisting_access(const std::string& ki_id, const std::string& server_name);

}  // namespace tarvo::connect
