/*
 * Registers this program as an MCP server in the configuration files of AI clients, and finds or
 * removes other entries there. A constant table holds what differs between clients: an id picks a
 * row, the base folders turn it into a path, and the row's format leads to the JSON or the TOML
 * writer. Both writers open the file, build the complete new text, back up a file that is not
 * blank and only then replace it, so an error while building leaves the file as it was. Detection
 * walks the same table but turns failures into default fields or shorter lists.
 */
#include "connect/ki_clients.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "connect/client_files.h"
#include "connect/internal/toml_check.h"
#include "core/app_paths.h"
#include "core/state_file.h"
#include "core/unicode.h"
#include "mcp/handshake.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/log_line.h"
#include "platform/plain_text.h"

namespace tarvo::connect {
namespace {

using core::Json;

// Where a client's file lies: below the home folder, below the configuration folder
// (config_home_dir of client_files.h), or nowhere (the client connects over HTTP).
enum class Base { kNone, kHome, kConfig };

// How our entry is written into the client's file.
enum class Format { kNone, kJson, kToml };

// A default Folder fills an unused slot of installed_folders, and is_installed skips it. The name
// has no leading slash, because Bases::path puts one before it.
struct Folder {
  Base base = Base::kNone;  // kNone: no folder
  std::string_view name;
};

// Everything that tells one client from another. Each fact is read from here, so a new
// client is one new row.
struct ClientRow {
  std::string_view id;
  std::string_view name;
  Folder file;  // the file's base and its path below it
  Format format;
  std::string_view section;  // JSON: the object that holds the servers
  bool with_type;            // JSON: the entry carries "type": "stdio"
  // Installed when one of these folders exists, or (claude) the file itself does.
  std::array<Folder, 2> installed_folders;
  bool installed_by_file;
  // Read only for a row whose format is kNone, so rows with a file leave it empty.
  std::string_view no_file_text;  // the answer to a request for a file it has none of
};

// Table order is the order of every list the pages get.
constexpr std::array<ClientRow, 6> kClients = {{
    {"claude", "Claude Desktop", {Base::kConfig, "Claude/claude_desktop_config.json"}, Format::kJson, "mcpServers",
     false, {{{Base::kConfig, "Claude"}, {}}}, true, ""},
    // ChatGPT has no desktop program on Linux; it connects over HTTP.
    {"chatgpt", "ChatGPT", {}, Format::kNone, "", false, {}, false,
     "ChatGPT wird ueber den Assistenten im KI-Fenster eingerichtet, nicht ueber eine Datei."},
    {"codex", "Codex", {Base::kHome, ".codex/config.toml"}, Format::kToml, "", false, {{{Base::kHome, ".codex"}, {}}},
     false, ""},
    {"copilot", "GitHub Copilot (VS Code)", {Base::kConfig, "Code/User/mcp.json"}, Format::kJson, "servers", true,
     {{{Base::kConfig, "Code"}, {}}}, false, ""},
    {"cursor", "Cursor", {Base::kHome, ".cursor/mcp.json"}, Format::kJson, "mcpServers", true,
     {{{Base::kHome, ".cursor"}, {Base::kConfig, "Cursor"}}}, false, ""},
    {"gemini", "Gemini CLI", {Base::kHome, ".gemini/settings.json"}, Format::kJson, "mcpServers", false,
     {{{Base::kHome, ".gemini"}, {}}}, false, ""},
}};

// Both names are tried in each JSON file, whichever one the client itself uses. A row with a new
// section name needs it here too, or detect_preexisting_access and remove_preexisting_access would
// not look into that section.
constexpr std::array<std::string_view, 2> kSections = {"mcpServers", "servers"};

// The two base folders, found once per call.
struct Bases {
  std::string home;
  std::string config;
  // An empty result means that the client has no file, and the detecting functions test for it
  // before they touch the disk. With home "/home/u", the folder {kHome, ".cursor/mcp.json"} gives
  // "/home/u/.cursor/mcp.json".
  std::string path(const Folder& folder) const {
    if (folder.base == Base::kNone) return "";
    return (folder.base == Base::kHome ? home : config) + "/" + std::string(folder.name);
  }
};

// Both folders must be found, even for a client that needs one of them or none; the first failure
// is the one reported.
Result<Bases> find_bases() {
  auto home = home_dir();
  if (!home) return home.failure();
  auto config = config_home_dir();
  if (!config) return config.failure();
  return Bases{std::move(*home), std::move(*config)};
}

// The id must match exactly, including case. The pointer leads into the constant table, so it
// stays valid for the whole run; null means an unknown id.
const ClientRow* find_row(std::string_view ki_id) {
  auto row = std::find_if(kClients.begin(), kClients.end(), [&](const ClientRow& c) { return c.id == ki_id; });
  return row == kClients.end() ? nullptr : &*row;
}

KiClient client_of(const ClientRow& row, const Bases& bases) {
  return {std::string(row.id), std::string(row.name), bases.path(row.file)};
}

// The client's row with its file, or the bases' error; "Unbekannte KI-App: {}" for an id
// not in the table, before the bases are looked at.
Result<std::pair<const ClientRow*, KiClient>> find_client(const std::string& ki_id) {
  const ClientRow* row = find_row(ki_id);
  if (row == nullptr) return Error(fmt::format("Unbekannte KI-App: {}", ki_id));
  auto bases = find_bases();
  if (!bases) return bases.failure();
  return std::pair{row, client_of(*row, *bases)};
}

bool is_installed(const ClientRow& row, const Bases& bases) {
  if (row.installed_by_file && platform::path_exists(bases.path(row.file))) return true;
  return std::any_of(row.installed_folders.begin(), row.installed_folders.end(), [&](const Folder& folder) {
    return folder.base != Base::kNone && platform::is_directory(bases.path(folder));
  });
}

// An empty answer from parent_folder counts as nothing to create. A caller for whom that is an
// error has to test it first, as write_json_entry does.
Result<void> make_parent_folder(const std::string& path) {
  const std::string folder = parent_folder(path);
  if (folder.empty() || platform::is_directory(folder)) return {};
  if (auto made = platform::create_directories(folder); !made) {
    return Error(fmt::format("Konnte Verzeichnis nicht erstellen: {}", made.error()));
  }
  return {};
}

Result<std::string> own_exe() {
  auto exe = platform::own_executable_path();
  if (!exe) return Error(fmt::format("Konnte Tarvo-Pfad nicht ermitteln: {}", exe.error()));
  return *exe;
}

std::string success_text(const KiClient& client) {
  return fmt::format("MCP-Verbindung fuer {} eingerichtet.\nConfig-Datei: {}\n\nBitte starte {} neu.", client.name,
                     client.path, client.name);
}

// The user's values are carried over through the parsed document, but the whole file is written
// anew, so its spacing gives way to that of to_pretty_json.
Result<std::string> write_json_entry(const KiClient& client, std::string_view section, bool with_type,
                                     const std::string& exe) {
  if (parent_folder(client.path).empty()) return Error("Konnte Config-Verzeichnis nicht ermitteln");
  if (auto made = make_parent_folder(client.path); !made) return made.failure();
  auto file = ClientFile::open(client.path);
  if (!file) return Error(fmt::format("Konnte Config nicht lesen: {}", file.error()));

  Json root = Json::object();
  const std::string_view trimmed = core::trim_white_space(file->text());
  // A file of white space only is treated as an empty object instead of a parse error. It also
  // gets no backup further down, as it holds nothing to lose.
  if (!trimmed.empty()) {
    auto parsed = core::parse_json(trimmed);
    if (!parsed) {
      // The user's own entries must not be lost: the file stays as it is, and its text is
      // kept once beside it so that a later repair has something to go back to.
      (void)file->backup();
      return Error(fmt::format(
          "Die Konfigurationsdatei von {} ist kein gueltiges JSON ({}). Tarvo aendert sie NICHT, damit deine eigenen "
          "Eintraege nicht verloren gehen. Eine Sicherung liegt unter: {}. Haeufigste Ursachen: ein Komma zu viel "
          "oder //-Kommentare in der Datei. Bitte reparieren und erneut verbinden. Datei: {}",
          client.name, parsed.error(), file->backup_path(), client.path));
    }
    // Valid JSON can still be an array or a bare number, which has no place for a named section.
    if (!parsed->is_object()) return Error("Config ist kein JSON-Objekt");
    root = std::move(*parsed);
  }
  if (auto set = set_client_json_entry(root, section, with_type, client.id, exe, entry_environment()); !set) {
    return set.failure();
  }

  // A failed backup ends the call here, so a file with content is not replaced before its copy
  // exists.
  if (!trimmed.empty()) {
    if (auto saved = file->backup(); !saved) return Error(fmt::format("Sicherung fehlgeschlagen: {}", saved.error()));
  }
  if (auto written = file->replace(core::to_pretty_json(root)); !written) {
    return Error(fmt::format("Konnte Config nicht schreiben: {}", written.error()));
  }
  return success_text(client);
}

// The edited text is built and judged before the backup, so a refused edit leaves the file
// unchanged and makes no copy of it.
Result<std::string> write_toml_entry(const KiClient& client, const std::string& exe) {
  if (auto made = make_parent_folder(client.path); !made) return made.failure();
  auto file = ClientFile::open(client.path);
  if (!file) return Error(fmt::format("Konnte Config nicht lesen: {}", file.error()));
  auto text = checked_codex_config(file->text(), exe, entry_environment());
  if (!text) return text.failure();
  if (!core::trim_white_space(file->text()).empty()) {
    if (auto saved = file->backup(); !saved) return Error(fmt::format("Sicherung fehlgeschlagen: {}", saved.error()));
  }
  if (auto written = file->replace(*text); !written) {
    return Error(fmt::format("Konnte Config nicht schreiben: {}", written.error()));
  }
  return success_text(client);
}

// A TOML basic string: backslash and quotation mark escaped, control characters as \uXXXX.
std::string toml_string(std::string_view text) {
  std::string escaped = "\"";
  for (char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the test for
    // values below 0x20. As unsigned values they fail it and are copied unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      escaped += '\\';
      escaped += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      // A control character would end or break the basic string; TOML spells it so.
      escaped += fmt::format("\\u{:04X}", byte);
    } else {
      escaped += c;
    }
  }
  return escaped + '"';
}

// Our TOML section for `exe`: three lines, and the environment's table when there is one.
std::string codex_section(std::string_view exe, const EntryEnvironment& env) {
  // The arguments written here must agree with the list that checked_codex_config gives the judge.
  // If only one of the two is changed, each attempt to enter the section is refused as kChanged.
  std::string section =
      fmt::format("[mcp_servers.tarvo]\ncommand = {}\nargs = [\"--mcp\", \"--ki=codex\"]\n", toml_string(exe));
  if (env.empty()) return section;
  // This table has to follow the three lines above: in TOML, keys belong to the last header before
  // them, so command and args would otherwise land in env.
  section += "\n[mcp_servers.tarvo.env]\n";
  // Variable names are plain bare keys (letters, digits and "_"), never quoted.
  for (const auto& [name, value] : env) section += fmt::format("{} = {}\n", name, toml_string(value));
  return section;
}

bool contains_any(const std::string& text, std::initializer_list<std::string_view> parts) {
  return std::any_of(parts.begin(), parts.end(), [&](std::string_view part) { return text.find(part) != std::string::npos; });
}

bool is_file_access_server(const std::string& name, const std::string& command, const std::vector<std::string>& args) {
  const std::string lower = platform::ascii_lower(name);
  // Our own names are ruled out before the other tests, so our entry is not reported even if its
  // command path contains one of the words below. "zub" is compared as a whole name, since as a
  // part it would also rule out unrelated longer names.
  if (contains_any(lower, {"velmar-zub", "tarvo"}) || lower == "zub") return false;
  if (contains_any(lower, {"filesystem", "fs-access", "file-system", "local-files", "fs-server"})) return true;
  if (contains_any(platform::ascii_lower(command), {"mcp-filesystem", "server-filesystem"})) return true;
  // Catches servers started through a package runner, where neither name nor command gives a hint:
  // name "files", command "npx" and the argument "@modelcontextprotocol/server-filesystem" count
  // as file access.
  return std::any_of(args.begin(), args.end(), [](const std::string& arg) {
    return contains_any(platform::ascii_lower(arg),
                        {"@modelcontextprotocol/server-filesystem", "mcp-filesystem", "server-filesystem", "mcp/filesystem"});
  });
}

}  // namespace

Json to_json(const KiAppInfo& info) {
  return Json{{"id", info.id},
              {"name", info.name},
              {"installed", info.installed},
              {"config_path", info.config_path},
              {"config_exists", info.config_exists},
              {"zub_configured", info.zub_configured}};
}

Json to_json(const PreexistingAccess& access) {
  return Json{{"ki_id", access.ki_id},           {"ki_name", access.ki_name},
              {"server_name", access.server_name}, {"server_command", access.server_command},
              {"server_args", access.server_args}, {"config_path", access.config_path}};
}

Result<std::vector<KiClient>> ki_client_table() {
  auto bases = find_bases();
  if (!bases) return bases.failure();
  std::vector<KiClient> rows;
  for (const ClientRow& row : kClients) rows.push_back(client_of(row, *bases));
  return rows;
}

// The root must already be a JSON object; write_json_entry makes sure of that. The change happens
// in memory only, and storing it is left to the caller.
Result<void> set_client_json_entry(Json& root, std::string_view section, bool with_type, std::string_view id,
                                   std::string_view exe, const EntryEnvironment& env) {
  // Our entry is taken out of both sections, not just the one written below. For a client that
  // uses "mcpServers", a "tarvo" left under "servers" therefore disappears.
  for (std::string_view key : kSections) {
    if (Json* servers = core::json_object(root, key)) servers->erase("tarvo");
  }
  const std::string key(section);
  if (!root.contains(key)) root[key] = Json::object();
  Json& servers = root[key];
  // By now an entry may already have been erased from the other section, so after this error the
  // root is half changed and must be dropped, not written.
  if (!servers.is_object()) return Error(fmt::format("{} ist kein Objekt", section));
  Json entry = {{"args", Json::array({"--mcp", fmt::format("--ki={}", id)})}, {"command", exe}};
  if (with_type) entry["type"] = "stdio";
  if (!env.empty()) {
    Json variables = Json::object();
    for (const auto& [name, value] : env) variables[name] = value;
    entry["env"] = std::move(variables);
  }
  // This name counts as ours as well (see is_file_access_server), so it goes from the section,
  // which would otherwise hold two entries of ours.
  servers.erase("velmar-zub");
  servers["tarvo"] = std::move(entry);
  return {};
}

// Copies the text line by line and drops each run from one of our headers up to the next line that
// starts with "[". From the lines a = 1, [mcp_servers.tarvo], command = "x", [other], b = 2 it
// keeps a = 1, [other], b = 2. Comments and blank lines inside such a run go with it.
std::string codex_config_without_entry(std::string_view old_text) {
  std::string kept;
  bool own = false;
  size_t start = 0;
  while (start < old_text.size()) {
    size_t end = old_text.find('\n', start);
    std::string_view line = old_text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? old_text.size() : end + 1;
    // The line end is taken off here and a plain newline is added to each kept line, so a file
    // with CRLF ends comes out with LF. A last line without a newline gains one.
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t first = line.find_first_not_of(" \t");
    const std::string_view test = first == std::string_view::npos ? std::string_view() : line.substr(first);
    if (!test.empty() && test[0] == '[') {
      // The closing "]" or "." is part of the test, so that [mcp_servers.tarvo2] is kept while
      // [mcp_servers.tarvo.env] is dropped with its parent.
      own = test.starts_with("[mcp_servers.tarvo]") || test.starts_with("[mcp_servers.tarvo.");
      if (own) continue;
    } else if (own) {
      continue;
    }
    kept.append(line);
    kept += '\n';
  }
  while (kept.size() >= 2 && kept.ends_with("\n\n")) kept.pop_back();
  // If only blank lines are left, the result is empty, and codex_config_text then starts the file
  // directly with our section.
  if (core::trim_white_space(kept).empty()) kept.clear();
  return kept;
}

std::string codex_config_text(std::string_view old_text, std::string_view exe, const EntryEnvironment& env) {
  std::string kept = codex_config_without_entry(old_text);
  // The kept text ends with one newline, so this adds exactly one blank line before our section:
  // "a = 1\n" becomes "a = 1\n\n[mcp_servers.tarvo]" and so on. Removing the section trims that
  // blank line again, so repeated edits do not pile up empty lines.
  if (!kept.empty()) kept += '\n';
  return kept + codex_section(exe, env);
}

// With a program path our section is entered or renewed; without one it is removed and `env` has
// no effect. The text is returned, not written, and only when the judge finds nothing else
// changed.
Result<std::string> checked_codex_config(std::string_view old_text, const std::optional<std::string>& exe,
                                         const EntryEnvironment& env) {
  std::string text = exe ? codex_config_text(old_text, *exe, env) : codex_config_without_entry(old_text);
  std::optional<internal::TomlEntry> entry;
  // Without a path the entry stays unset, which tells the judge that our table must be absent from
  // the new text.
  if (exe) entry = internal::TomlEntry{*exe, {"--mcp", "--ki=codex"}, env};
  // The edit reads lines, not TOML: a line inside a multi-line string, or our entry
  // written in another form, would make it drop or keep the wrong lines. The reader
  // decides whether the result may replace the user's file.
  const internal::TomlJudgement judged = internal::judge_entry_edit(old_text, text, entry);
  const std::string_view verb = exe ? "eintragen" : "entfernen";
  switch (judged.verdict) {
    case internal::TomlVerdict::kSame:
      return text;
    case internal::TomlVerdict::kOldUnreadable:
      return Error(fmt::format("MANUELL: Die Datei ist kein gueltiges TOML ({}). Tarvo aendert sie nicht.",
                               judged.detail));
    case internal::TomlVerdict::kNewUnreadable:
      return Error(fmt::format(
          "MANUELL: Tarvo kann seinen Abschnitt [mcp_servers.tarvo] in dieser Datei nicht sicher {} (das Ergebnis "
          "waere kein gueltiges TOML: {}). Tarvo aendert sie nicht.",
          verb, judged.detail));
    case internal::TomlVerdict::kChanged:
      break;
  }
  return Error(fmt::format(
      "MANUELL: Tarvo kann seinen Abschnitt [mcp_servers.tarvo] in dieser Datei nicht sicher {} (\"{}\" wuerde sich "
      "aendern). Tarvo aendert sie nicht.",
      verb, judged.detail));
}

// The client and our own program path are looked up before the format is considered, so a client
// without a file can also answer with one of those errors instead of its no_file_text.
Result<std::string> generate_mcp_config(const std::string& ki_id) {
  auto found = find_client(ki_id);
  if (!found) return found.failure();
  const auto& [row, client] = *found;
  auto exe = own_exe();
  if (!exe) return exe.failure();
  switch (row->format) {
    case Format::kToml: return write_toml_entry(client, *exe);
    case Format::kJson: return write_json_entry(client, row->section, row->with_type, *exe);
    case Format::kNone: break;
  }
  return Error(std::string(row->no_file_text));
}

Result<void> toggle_ki_enabled(const std::string& ki_id, bool enabled) {
  auto path = core::state_file_path();
  if (!path) return path.failure();
  // The log line and the rewriting of the client's entry come after this edit and are skipped when
  // it fails.
  auto written = core::edit_state_file(*path, [&](Json& state) -> Result<void> {
    Json list = Json::array();
    // If the state has no such array, the list starts out empty.
    if (const Json* old = core::json_array(state, "disabled_ki")) list = *old;
    auto same = [&](const Json& element) { return element.is_string() && element.get_ref<const std::string&>() == ki_id; };
    // Enabling removes each equal element, so duplicates go too; disabling adds the id only when
    // it is not there. Repeating a call therefore leaves the list the same.
    if (enabled) {
      list.erase(std::remove_if(list.begin(), list.end(), same), list.end());
    } else if (std::none_of(list.begin(), list.end(), same)) {
      list.push_back(ki_id);
    }
    state["disabled_ki"] = std::move(list);
    return {};
  });
  if (!written) return written.failure();
  platform::write_log_line(fmt::format("[TARVO] toggle_ki_enabled: {} → {}\n", ki_id, enabled));
  // The pause works through the server's gate; rewriting the entry only makes sure the
  // client still starts a server that can tell it so.
  (void)generate_mcp_config(ki_id);
  return {};
}

// Answers one row per client in table order, whatever fails. Without the base folders a row has
// just its id and name, and the other fields keep their defaults.
std::vector<KiAppInfo> detect_ki_apps() {
  std::vector<KiAppInfo> rows;
  auto bases = find_bases();
  for (const ClientRow& row : kClients) {
    KiAppInfo info;
    info.id = row.id;
    info.name = row.name;
    if (bases) {
      info.installed = is_installed(row, *bases);
      info.config_path = bases->path(row.file);
    }
    if (!info.config_path.empty()) {
      info.config_exists = platform::path_exists(info.config_path);
      auto text = read_client_file(info.config_path);
      // A plain text search, so it also works on TOML and on a file that does not parse. Either
      // name anywhere in the text is enough, even in a path or a comment.
      info.zub_configured = text && contains_any(*text, {"tarvo", "velmar-zub"});
    }
    rows.push_back(std::move(info));
  }
  return rows;
}

// A path that cannot be found, an unreadable file and broken JSON all give an empty object, so
// callers cannot tell them apart. Parsed content is passed on as it is, without a test that it is
// an object.
Json ki_handshakes() {
  auto path = mcp::handshake_file_path();
  if (!path) return Json::object();
  auto text = platform::read_file(*path);
  if (!text) return Json::object();
  auto parsed = core::parse_json(*text);
  return parsed ? std::move(*parsed) : Json::object();
}

// Collects what it can: a client whose file is absent, unreadable or not JSON is passed over
// without an error, and this includes a TOML file with tables.
std::vector<PreexistingAccess> detect_preexisting_access() {
  std::vector<PreexistingAccess> found;
  auto table = ki_client_table();
  if (!table) return found;
  for (const KiClient& client : *table) {
    if (client.path.empty() || !platform::path_exists(client.path)) continue;
    auto text = read_client_file(client.path);
    if (!text) continue;
    auto root = core::parse_json(*text);
    if (!root) continue;
    // Both sections are searched, so a server that stands in each of them is reported twice, while
    // remove_preexisting_access deletes both with one call.
    for (std::string_view key : kSections) {
      const Json* servers = core::json_object(*root, key);
      if (servers == nullptr) continue;
      for (const auto& [name, server] : servers->items()) {
        const std::string command = core::json_text_or(server, "command");
        const std::vector<std::string> args = core::json_text_elements(server, "args");
        if (!is_file_access_server(name, command, args)) continue;
        found.push_back({client.id, client.name, name, command, args, client.path});
      }
    }
  }
  return found;
}

Result<std::string> remove_preexisting_access(const std::string& ki_id, const std::string& server_name) {
  auto found = find_client(ki_id);
  if (!found) return found.failure();
  const KiClient* client = &found->second;
  if (client->path.empty() || !platform::path_exists(client->path)) {
    return Error(fmt::format("Config-Datei nicht gefunden: {}", client->path));
  }
  auto file = ClientFile::open(client->path);
  if (!file) return Error(fmt::format("Config lesen: {}", file.error()));
  auto root = core::parse_json(file->text());
  if (!root) return Error(fmt::format("JSON parsen: {}", root.error()));
  bool removed = false;
  for (std::string_view key : kSections) {
    // The erase stands before `|| removed` on purpose of evaluation order: the other way round, a
    // hit in the first section would short-circuit and leave the server in the second.
    if (Json* servers = core::json_object(*root, key)) removed = servers->erase(server_name) > 0 || removed;
  }
  // Without a hit the call ends before the backup and the write, so the file and its earlier copy
  // stay untouched.
  if (!removed) return Error(fmt::format("Server '{}' nicht in {} gefunden", server_name, client->path));
  if (auto saved = file->backup(); !saved) return Error(fmt::format("Sicherung fehlgeschlagen: {}", saved.error()));
  if (auto written = file->replace(core::to_pretty_json(*root)); !written) {
    return Error(fmt::format("Config schreiben: {}", written.error()));
  }
  return fmt::format("Server '{}' aus {} entfernt.", server_name, client->path);
}

}  // namespace tarvo::connect
