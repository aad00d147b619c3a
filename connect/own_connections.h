// Own AI connections: the server entry "tarvo" in the file of any other MCP-capable
// program the user names, as JSON (under a chosen section) or YAML (a map entry or a list
// item under a chosen top-level key, edited line by line so the rest of the file, its
// comments included, stays as written), and the start command for entering it by hand.
// The list of own connections lives in the pages; nothing is kept here between calls. The
// file holds one entry "tarvo", so the page asks before writing whose entry it replaces.
// Files are read and written through client_files.h (backup before the first change,
// scratch file and rename, links only into the home folder). Errors that ask the user to
// act by hand begin "MANUELL:", which makes the page offer its manual way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connect/entry_environment.h"
#include "core/json.h"
#include "platform/result.h"

namespace tarvo::connect {

// The start command of the stdio MCP server for one AI id.
struct StartBefehl {
  std::string command;                // the running executable
  std::vector<std::string> args;      // "--mcp", "--ki=<id>"
  std::optional<std::string> env_path;  // always null
  bool bruecke = false;               // always false
};
// Members in ascending key order: args, bruecke, command, env_path.
core::Json to_json(const StartBefehl& start);

// The running executable (/proc/self/exe). Error "Tarvo-Pfad nicht gefunden: {}".
Result<std::string> tarvo_exe_path();

StartBefehl build_startbefehl(const std::string& exe, const std::string& ki_id);

// The lines of the YAML entry. Map form: "  tarvo:", "    type: stdio" (only
// `with_type`), "    command: '<exe>'", "    args:", "      - '--mcp'", "      -
// '--ki=<id>'". List form: "  - name: Tarvo", "    type: stdio", then as the map form.
// A non-empty `env` adds "    env:" and one line "      NAME: '<value>'" per variable.
// Single quotation marks inside a value are doubled.
std::vector<std::string> yaml_mcp_block(std::string_view exe, std::string_view ki_id, bool list_form, bool with_type,
                                        const EntryEnvironment& env = {});

// The new text of a YAML file: under the first unindented line that reads `section` + ":"
// (trailing blanks allowed) every own entry (map: a line "tarvo:"; list: "- name: tarvo"
// in any case) is dropped with its deeper lines, and unless `remove` the block is put
// first under the header. No such header: `remove` gives the text back, otherwise a blank
// line, the header and the block are appended. Lines end with LF (a CR before LF is
// dropped), and the text always ends with one.
std::string write_yaml_mcp_entry(std::string_view old_text, std::string_view section, std::string_view exe,
                                 std::string_view ki_id, bool list_form, bool with_type, bool remove,
                                 const EntryEnvironment& env = {});

// The number of bytes of white space (space, tab) at the start of `line`.
size_t leading_indent(std::string_view line);

// The lines joined with LF, with one LF appended when the result does not end with one.
std::string join_lines(const std::vector<std::string>& lines);

// The JSON text of an own connection's file: "tarvo" and "velmar-zub" removed from
// "mcpServers", "servers" and "context_servers", then (unless `remove`) "tarvo" set under
// `server_key` to {"args", "command"} plus what `extra` adds ("env": {}; "jan": "env": {}
// and "active": true; "cline": "disabled": false and "autoApprove": []); a non-empty `env`
// fills "env" with its variables (and adds it where `extra` has none). Text empty after
// trimming counts as an empty object. Errors (writing): "MANUELL: Die Datei ist kein
// einfaches JSON ({}). Tarvo aendert sie nicht."; "MANUELL: Die Datei enthaelt kein
// JSON-Objekt."; 'MANUELL: "{}" ist kein Objekt.'. Removing: "MANUELL: kein einfaches
// JSON ({})."; text empty after trimming comes back unchanged and a value that is not an
// object is written back as it is.
Result<std::string> own_json_text(std::string_view old_text, std::string_view server_key, std::string_view extra,
                                  std::string_view exe, std::string_view ki_id, bool remove,
                                  const EntryEnvironment& env = {});

// The AI ids ("--ki=<id>") of the Tarvo entries in a file's `text` that writing with `fmt`
// and `server_key` would replace, each once, in the file's order: JSON, the members
// "tarvo" and "velmar-zub" of "mcpServers", "servers" and "context_servers" (whatever
// `server_key` says), and "tarvo" of the section `server_key` when that is another; YAML, the own entries under the section `server_key` by the rules of
// write_yaml_mcp_entry. An entry without an AI id, and text that is no JSON object, give
// nothing.
std::vector<std::string> own_entry_ki_ids(std::string_view text, std::string_view fmt, std::string_view server_key);

// Writes the entry, with entry_environment() as its environment, into `config_path` ("~",
// "$HOME" and "$XDG_CONFIG_HOME" forms expanded) and answers `config_path` as given. `fmt` "yaml": map form, with "type:
// stdio" when `extra` is "stdio"; "yamlList": list form; anything else JSON. Errors:
// "MANUELL: Kein Pfad angegeben."; "HOME nicht gesetzt"; "Ordner konnte nicht angelegt
// werden: {}"; "Tarvo-Pfad nicht gefunden: {}"; "Datei nicht lesbar: {}" (also a link
// leading out of the home folder); the JSON errors above; "MANUELL: ..." for an AI id or
// section key with a line break or other control character, which no entry can hold;
// "Sicherung fehlgeschlagen: {}"; "Schreiben fehlgeschlagen: {}". The file is written in
// the last step only.
Result<std::string> write_custom_mcp_config(const std::string& config_path, const std::string& ki_id,
                                            const std::string& fmt, const std::string& server_key,
                                            const std::string& extra);

// Removes the entry from `config_path` (expanded as above); answers `config_path` as
// given, or "" when the path is empty or names no file (nothing created). JSON ignores
// `server_key`. Errors: "HOME nicht gesetzt"; "Datei nicht lesbar: {}"; "MANUELL: kein
// einfaches JSON ({})."; "JSON-Fehler: {}"; "Sicherung fehlgeschlagen: {}"; "Schreiben
// fehlgeschlagen: {}".
Result<std::string> remove_custom_mcp_config(const std::string& config_path, const std::string& fmt,
                                             const std::string& server_key);

// The AI ids that writing into `config_path` (expanded as above) would take out of the
// file (own_entry_ki_ids), so the page can say whose entry a write replaces; nothing when
// the path is empty or names no file. Nothing is written. Errors: "HOME nicht gesetzt";
// "Datei nicht lesbar: {}".
Result<std::vector<std::string>> custom_mcp_config_ki_ids(const std::string& config_path, const std::string& fmt,
                                                         const std::string& server_key);

}  // namespace tarvo::connect
