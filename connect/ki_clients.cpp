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

namespace tarvo::connect {
namespace {

using core::Json;

struct ClientKind {
  std::string_view id;
  std::string_view name;
};

constexpr std::array<ClientKind, 6> kClients = {{
    {"claude", "Claude Desktop"},
    {"chatgpt", "ChatGPT"},
    {"codex", "Codex"},
    {"copilot", "GitHub Copilot (VS Code)"},
    {"cursor", "Cursor"},
    {"gemini", "Gemini CLI"},
}};

constexpr std::array<std::string_view, 2> kSections = {"mcpServers", "servers"};

// The client's row, or the table's error; "Unbekannte KI-App: {}" for an id not in it.
Result<KiClient> find_client(const std::string& ki_id) {
  const bool known = std::any_of(kClients.begin(), kClients.end(), [&](const ClientKind& c) { return c.id == ki_id; });
  if (!known) return Error(fmt::format("Unbekannte KI-App: {}", ki_id));
  auto table = ki_client_table();
  if (!table) return table.failure();
  return *std::find_if(table->begin(), table->end(), [&](const KiClient& c) { return c.id == ki_id; });
}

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

Result<std::string> write_json_entry(const KiClient& client, std::string_view section, bool with_type,
                                     const std::string& exe) {
  if (parent_folder(client.path).empty()) return Error("Konnte Config-Verzeichnis nicht ermitteln");
  if (auto made = make_parent_folder(client.path); !made) return made.failure();
  auto file = ClientFile::open(client.path);
  if (!file) return Error(fmt::format("Konnte Config nicht lesen: {}", file.error()));

  Json root = Json::object();
  const std::string_view trimmed = core::trim_white_space(file->text());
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
    if (!parsed->is_object()) return Error("Config ist kein JSON-Objekt");
    root = std::move(*parsed);
  }
  if (auto set = set_client_json_entry(root, section, with_type, client.id, exe, entry_environment()); !set) {
    return set.failure();
  }

  if (!trimmed.empty()) {
    if (auto saved = file->backup(); !saved) return Error(fmt::format("Sicherung fehlgeschlagen: {}", saved.error()));
  }
  if (auto written = file->replace(core::to_pretty_json(root)); !written) {
    return Error(fmt::format("Konnte Config nicht schreiben: {}", written.error()));
  }
  return success_text(client);
}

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
  std::string section =
      fmt::format("[mcp_servers.tarvo]\ncommand = {}\nargs = [\"--mcp\", \"--ki=codex\"]\n", toml_string(exe));
  if (env.empty()) return section;
  section += "\n[mcp_servers.tarvo.env]\n";
  // Variable names are plain bare keys (letters, digits and "_"), never quoted.
  for (const auto& [name, value] : env) section += fmt::format("{} = {}\n", name, toml_string(value));
  return section;
}

bool contains_any(const std::string& text, std::initializer_list<std::string_view> parts) {
  return std::any_of(parts.begin(), parts.end(), [&](std::string_view part) { return text.find(part) != std::string::npos; });
}

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool is_file_access_server(const std::string& name, const std::string& command, const std::vector<std::string>& args) {
  const std::string lower = ascii_lower(name);
  if (contains_any(lower, {"velmar-zub", "tarvo"}) || lower == "zub") return false;
  if (contains_any(lower, {"filesystem", "fs-access", "file-system", "local-files", "fs-server"})) return true;
  if (contains_any(ascii_lower(command), {"mcp-filesystem", "server-filesystem"})) return true;
  return std::any_of(args.begin(), args.end(), [](const std::string& arg) {
    return contains_any(ascii_lower(arg),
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
  auto home = home_dir();
  if (!home) return home.failure();
  auto config = config_home_dir();
  if (!config) return config.failure();
  const std::string paths[] = {
      *config + "/Claude/claude_desktop_config.json",
      "",
      *home + "/.codex/config.toml",
      *config + "/Code/User/mcp.json",
      *home + "/.cursor/mcp.json",
      *home + "/.gemini/settings.json",
  };
  std::vector<KiClient> rows;
  for (size_t i = 0; i < kClients.size(); ++i) {
    rows.push_back({std::string(kClients[i].id), std::string(kClients[i].name), paths[i]});
  }
  return rows;
}

Result<void> set_client_json_entry(Json& root, std::string_view section, bool with_type, std::string_view id,
                                   std::string_view exe, const EntryEnvironment& env) {
  for (std::string_view key : kSections) {
    if (Json* servers = core::json_object(root, key)) servers->erase("tarvo");
  }
  const std::string key(section);
  if (!root.contains(key)) root[key] = Json::object();
  Json& servers = root[key];
  if (!servers.is_object()) return Error(fmt::format("{} ist kein Objekt", section));
  Json entry = {{"args", Json::array({"--mcp", fmt::format("--ki={}", id)})}, {"command", exe}};
  if (with_type) entry["type"] = "stdio";
  if (!env.empty()) {
    Json variables = Json::object();
    for (const auto& [name, value] : env) variables[name] = value;
    entry["env"] = std::move(variables);
  }
  servers.erase("velmar-zub");
  servers["tarvo"] = std::move(entry);
  return {};
}

std::string codex_config_without_entry(std::string_view old_text) {
  std::string kept;
  bool own = false;
  size_t start = 0;
  while (start < old_text.size()) {
    size_t end = old_text.find('\n', start);
    std::string_view line = old_text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? old_text.size() : end + 1;
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t first = line.find_first_not_of(" \t");
    const std::string_view test = first == std::string_view::npos ? std::string_view() : line.substr(first);
    if (!test.empty() && test[0] == '[') {
      own = test.starts_with("[mcp_servers.tarvo]") || test.starts_with("[mcp_servers.tarvo.");
      if (own) continue;
    } else if (own) {
      continue;
    }
    kept.append(line);
    kept += '\n';
  }
  while (kept.size() >= 2 && kept.ends_with("\n\n")) kept.pop_back();
  if (core::trim_white_space(kept).empty()) kept.clear();
  return kept;
}

std::string codex_config_text(std::string_view old_text, std::string_view exe, const EntryEnvironment& env) {
  std::string kept = codex_config_without_entry(old_text);
  if (!kept.empty()) kept += '\n';
  return kept + codex_section(exe, env);
}

Result<std::string> checked_codex_config(std::string_view old_text, const std::optional<std::string>& exe,
                                         const EntryEnvironment& env) {
  std::string text = exe ? codex_config_text(old_text, *exe, env) : codex_config_without_entry(old_text);
  std::optional<internal::TomlEntry> entry;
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

Result<std::string> generate_mcp_config(const std::string& ki_id) {
  auto client = find_client(ki_id);
  if (!client) return client.failure();
  auto exe = own_exe();
  if (!exe) return exe.failure();
  if (ki_id == "codex") return write_toml_entry(*client, *exe);
  if (ki_id == "chatgpt") {
    return Error("ChatGPT wird ueber den Assistenten im KI-Fenster eingerichtet, nicht ueber eine Datei.");
  }
  if (ki_id == "copilot") return write_json_entry(*client, "servers", true, *exe);
  return write_json_entry(*client, "mcpServers", ki_id == "cursor", *exe);
}

Result<void> toggle_ki_enabled(const std::string& ki_id, bool enabled) {
  auto path = core::state_file_path();
  if (!path) return path.failure();
  auto written = core::edit_state_file(*path, [&](Json& state) -> Result<void> {
    Json list = Json::array();
    if (const Json* old = core::json_array(state, "disabled_ki")) list = *old;
    auto same = [&](const Json& element) { return element.is_string() && element.get_ref<const std::string&>() == ki_id; };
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

std::vector<KiAppInfo> detect_ki_apps() {
  std::vector<KiAppInfo> rows;
  auto table = ki_client_table();
  auto home = home_dir();
  auto config = config_home_dir();
  for (size_t i = 0; i < kClients.size(); ++i) {
    KiAppInfo info;
    info.id = kClients[i].id;
    info.name = kClients[i].name;
    if (!table) {
      rows.push_back(std::move(info));
      continue;
    }
    const KiClient& client = (*table)[i];
    auto folder = [&](const std::string& base, const char* name) { return platform::is_directory(base + "/" + name); };
    if (info.id == "claude") {
      info.installed = platform::path_exists(client.path) || folder(*config, "Claude");
    } else if (info.id == "codex") {
      info.installed = folder(*home, ".codex");
    } else if (info.id == "copilot") {
      info.installed = folder(*config, "Code");
    } else if (info.id == "cursor") {
      info.installed = folder(*home, ".cursor") || folder(*config, "Cursor");
    } else if (info.id == "gemini") {
      info.installed = folder(*home, ".gemini");
    }  // ChatGPT has no desktop program on Linux.
    info.config_path = client.path;
    if (!client.path.empty()) {
      info.config_exists = platform::path_exists(client.path);
      auto text = read_client_file(client.path);
      info.zub_configured = text && contains_any(*text, {"tarvo", "velmar-zub"});
    }
    rows.push_back(std::move(info));
  }
  return rows;
}

Json ki_handshakes() {
  auto text = platform::read_file(mcp::handshake_file_path());
  if (!text) return Json::object();
  auto parsed = core::parse_json(*text);
  return parsed ? std::move(*parsed) : Json::object();
}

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
  auto client = find_client(ki_id);
  if (!client) return client.failure();
  if (client->path.empty() || !platform::path_exists(client->path)) {
    return Error(fmt::format("Config-Datei nicht gefunden: {}", client->path));
  }
  auto file = ClientFile::open(client->path);
  if (!file) return Error(fmt::format("Config lesen: {}", file.error()));
  auto root = core::parse_json(file->text());
  if (!root) return Error(fmt::format("JSON parsen: {}", root.error()));
  bool removed = false;
  for (std::string_view key : kSections) {
    if (Json* servers = core::json_object(*root, key)) removed = servers->erase(server_name) > 0 || removed;
  }
  if (!removed) return Error(fmt::format("Server '{}' nicht in {} gefunden", server_name, client->path));
  if (auto saved = file->backup(); !saved) return Error(fmt::format("Sicherung fehlgeschlagen: {}", saved.error()));
  if (auto written = file->replace(core::to_pretty_json(*root)); !written) {
    return Error(fmt::format("Config schreiben: {}", written.error()));
  }
  return fmt::format("Server '{}' aus {} entfernt.", server_name, client->path);
}

}  // namespace tarvo::connect
