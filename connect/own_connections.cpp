/*
 * Writes, reads back and removes the "tarvo" server entry in a configuration file whose path,
 * format and section the caller chooses. The functions that change a file expand the path, open
 * the file, work out the complete new text in memory, and only then make the backup and replace
 * the file, so a refused text leaves the file as it was. YAML is edited line by line and keeps
 * foreign lines; JSON is parsed and printed anew, so its old layout is lost. Reading the AI ids
 * back uses the same section search as the YAML writer.
 */
#include "connect/own_connections.h"

#include <fmt/format.h>

#include <algorithm>

#include "connect/client_files.h"
#include "core/unicode.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/log_line.h"

namespace tarvo::connect {
namespace {

using core::Json;

// Inside single quotes YAML knows one escape, the doubled quote: it's becomes 'it''s', while
// backslashes stay as they are. Line breaks are not handled here; new_text refuses them
// beforehand.
std::string yaml_quoted(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

bool is_blank(std::string_view line) { return core::trim_white_space(line).empty(); }

// Folds only A to Z; other bytes must match exactly. The size test has to come first, because
// std::equal reads as many bytes from `b` as `a` has.
bool equals_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The cast matters: where char is signed, bytes from 0x80 up (UTF-8 letters in a path) would be
// negative and count as control characters. Tab counts as one too.
bool has_control(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; });
}

// A line feed at the end adds no empty line, and an empty text gives no lines: "a\r\nb\n" becomes
// {"a", "b"}. The CR is dropped only before a line feed, and since join_lines puts back plain line
// feeds, a rewritten YAML file ends up with LF.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// The new text for `fmt`, shared by writing and removing.
Result<std::string> new_text(std::string_view old_text, const std::string& fmt, const std::string& server_key,
                             const std::string& extra, const std::string& exe, const std::string& ki_id, bool remove) {
  if (fmt == "yaml" || fmt == "yamlList") {
    // Each value stands on one line between single quotes; a line break would end it and
    // could write lines of its own into the other program's file.
    const EntryEnvironment env = remove ? EntryEnvironment() : entry_environment();
    const bool env_control = std::any_of(env.begin(), env.end(), [](const auto& variable) {
      return has_control(variable.second);
    });
    // When removing, `exe`, `ki_id` and `env` are empty, so only the section name can trigger this
    // refusal.
    if (has_control(ki_id) || has_control(server_key) || has_control(exe) || env_control) {
      return Error(
          "MANUELL: KI-ID, Abschnitt oder Tarvo-Pfad enthalten einen Zeilenumbruch oder ein Steuerzeichen; so kann "
          "Tarvo den Eintrag nicht in die YAML-Datei schreiben.");
    }
    // A list entry carries its type line in every case; `extra` decides about it only in the map
    // form.
    const bool list_form = fmt == "yamlList";
    return write_yaml_mcp_entry(old_text, server_key, exe, ki_id, list_form, list_form || extra == "stdio", remove,
                                env);
  }
  // Every format name other than the two YAML ones is treated as JSON; there is no error for an
  // unknown one.
  return own_json_text(old_text, server_key, extra, exe, ki_id, remove,
                       remove ? EntryEnvironment() : entry_environment());
}

}  // namespace

// `env_path` is written as null when absent, so the member is present either way.
Json to_json(const StartBefehl& start) {
  return Json{{"args", start.args},
              {"bruecke", start.bruecke},
              {"command", start.command},
              {"env_path", start.env_path ? Json(*start.env_path) : Json(nullptr)}};
}

Result<std::string> tarvo_exe_path() {
  auto exe = platform::own_executable_path();
  if (!exe) return Error(fmt::format("Tarvo-Pfad nicht gefunden: {}", exe.error()));
  return *exe;
}

// Builds the same two arguments that the YAML and JSON writers put into an entry; a change here
// has to be made there as well.
StartBefehl build_startbefehl(const std::string& exe, const std::string& ki_id) {
  return StartBefehl{exe, {"--mcp", "--ki=" + ki_id}, std::nullopt, false};
}

// The indentation is fixed: 2 for the first line, 4 for the keys, 6 for arguments and variables.
// yaml_section depends on it, since an entry reaches only as far as lines are indented deeper than
// its first one. `with_type` has no effect in list form.
std::vector<std::string> yaml_mcp_block(std::string_view exe, std::string_view ki_id, bool list_form, bool with_type,
                                        const EntryEnvironment& env) {
  std::vector<std::string> lines;
  if (list_form) {
    lines.push_back("  - name: Tarvo");
    lines.push_back("    type: stdio");
  } else {
    lines.push_back("  tarvo:");
    if (with_type) lines.push_back("    type: stdio");
  }
  lines.push_back("    command: " + yaml_quoted(exe));
  lines.push_back("    args:");
  lines.push_back("      - " + yaml_quoted("--mcp"));
  lines.push_back("      - " + yaml_quoted(fmt::format("--ki={}", ki_id)));
  if (!env.empty()) {
    lines.push_back("    env:");
    // Variable names are letters, digits and "_": plain YAML keys.
    for (const auto& [name, value] : env) lines.push_back(fmt::format("      {}: {}", name, yaml_quoted(value)));
  }
  return lines;
}

size_t leading_indent(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos ? line.size() : first;
}

// The result ends with a line feed in every case: no lines give "\n", and {"a", ""} gives "a\n",
// without a second one.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  if (!out.ends_with('\n')) out += '\n';
  return out;
}

namespace {

// The section `section` of a YAML file's lines: its header (the first unindented line that
// reads `section` + ":", trailing blanks allowed), where it ends (the next unindented line
// that is not blank, or the end), and the own entries under it as line ranges [first, end):
// an entry (map: a line "tarvo:"; list: "- name: tarvo" in any case) with every following
// line that is blank or indented deeper. Writing and reading which entry a file holds
// share these rules, so that the entry named is the one a write replaces.
struct YamlSection {
  size_t header = 0;
  size_t end = 0;
  // Ascending and without overlap, which the single pass in write_yaml_mcp_entry relies on.
  std::vector<std::pair<size_t, size_t>> own;
};

// Absent when no line is exactly the header; a key with its value on the same line, such as
// "servers: {}", does not count.
std::optional<YamlSection> yaml_section(const std::vector<std::string>& lines, std::string_view section,
                                        bool list_form) {
  const std::string header = std::string(section) + ":";
  auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
    if (leading_indent(line) != 0) return false;
    std::string_view text = line;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text == header;
  });
  if (found == lines.end()) return std::nullopt;
  YamlSection out;
  out.header = static_cast<size_t>(found - lines.begin());
  size_t i = out.header + 1;
  while (i < lines.size()) {
    const std::string& line = lines[i];
    if (is_blank(line)) {
      ++i;
      continue;
    }
    const size_t indent = leading_indent(line);
    if (indent == 0) break;  // the next top-level key: the rest stays as it is
    const std::string_view text = core::trim_white_space(line);
    // The 7 is the length of "- name:". For "- name: TARVO" the rest " TARVO" is trimmed and
    // matches in any case, whereas the map key must be exactly "tarvo:".
    const bool own = list_form ? text.starts_with("- name:") &&
                                     equals_ascii_case(core::trim_white_space(text.substr(7)), "tarvo")
                               : text == "tarvo:";
    if (!own) {
      ++i;
      continue;
    }
    const size_t first = i;
    // For an entry at indent 2, the next line at indent 2 or less ends it, and blank lines before
    // that still belong to it. `i` stays on the ending line, so the outer loop checks it next and
    // finds a second own entry directly behind the first.
    for (++i; i < lines.size() && (is_blank(lines[i]) || leading_indent(lines[i]) > indent); ++i) {
    }
    out.own.emplace_back(first, i);
  }
  out.end = i;
  return out;
}

// The AI id after "--ki=" in `text` (up to a quotation mark, comma, bracket, blank or the
// end), or "" when it holds none.
std::string ki_id_after_marker(std::string_view text) {
  // Works for both ways of writing the arguments: - '--ki=abc' and ["--mcp", "--ki=abc"] both give
  // "abc", cut at the closing quotation mark.
  const size_t at = text.find("--ki=");
  if (at == std::string_view::npos) return {};
  std::string_view rest = text.substr(at + 5);
  const size_t stop = rest.find_first_of("'\",] \t#");
  // Without a stop character `stop` is npos, and substr then takes everything to the end.
  return std::string(rest.substr(0, stop));
}

// The sections of a JSON file that a write clears of Tarvo's entries, under the names
// the entry has had; the one it writes is "tarvo" under the chosen section.
constexpr std::string_view kJsonServerSections[] = {"mcpServers", "servers", "context_servers"};
constexpr std::string_view kOwnJsonNames[] = {"tarvo", "velmar-zub"};

// Keeps the order in which ids were first found and drops empty ones.
void add_unique(std::vector<std::string>& ids, std::string id) {
  if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
}

}  // namespace

// Puts the new block directly below the section's header and copies all other lines in their
// order, leaving out the old own entries. Writing again therefore replaces the entry instead of
// adding another, though it moves to the top of the section.
std::string write_yaml_mcp_entry(std::string_view old_text, std::string_view section, std::string_view exe,
                                 std::string_view ki_id, bool list_form, bool with_type, bool remove,
                                 const EntryEnvironment& env) {
  std::vector<std::string> lines = split_lines(old_text);
  const std::vector<std::string> block = yaml_mcp_block(exe, ki_id, list_form, with_type, env);
  const std::optional<YamlSection> found = yaml_section(lines, section, list_form);
  if (!found) {
    // Nothing to remove, but the text still passes through join_lines, so its line ends may differ
    // from the old ones.
    if (remove) return join_lines(lines);
    // Sets the new section apart with one blank line, except in an empty file or where a blank
    // line already stands last.
    if (!lines.empty() && !is_blank(lines.back())) lines.emplace_back();
    lines.push_back(std::string(section) + ":");
    lines.insert(lines.end(), block.begin(), block.end());
    return join_lines(lines);
  }

  std::vector<std::string> out(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(found->header) + 1);
  if (!remove) out.insert(out.end(), block.begin(), block.end());
  auto range = found->own.begin();
  for (size_t i = found->header + 1; i < lines.size(); ++i) {
    if (range != found->own.end() && i == range->first) {
      // Stops one short because the loop adds 1: for the range [3, 6) `i` becomes 5 and the next
      // round starts at 6. A range holds at least its first line, so this never steps back.
      i = range->second - 1;
      ++range;
      continue;
    }
    out.push_back(lines[i]);
  }
  return join_lines(out);
}

// Returns each id once, and takes at most one per entry. A text that is not JSON, or not a JSON
// object, gives an empty list here, while own_json_text reports an error for it when writing.
std::vector<std::string> own_entry_ki_ids(std::string_view text, std::string_view fmt, std::string_view server_key) {
  std::vector<std::string> ids;
  if (fmt == "yaml" || fmt == "yamlList") {
    const std::vector<std::string> lines = split_lines(text);
    const std::optional<YamlSection> found = yaml_section(lines, server_key, fmt == "yamlList");
    if (!found) return ids;
    for (const auto& [first, end] : found->own) {
      // The first line of the entry that yields an id decides; later ones are not looked at.
      for (size_t i = first; i < end; ++i) {
        std::string id = ki_id_after_marker(lines[i]);
        if (!id.empty()) {
          add_unique(ids, std::move(id));
          break;
        }
      }
    }
    return ids;
  }
  const std::string_view trimmed = core::trim_white_space(text);
  if (trimmed.empty()) return ids;
  auto root = core::parse_json(trimmed);
  if (!root || !root->is_object()) return ids;
  // Checks the kind at every level before going deeper, as foreign files may hold anything there;
  // a mismatch means no id. The first argument starting with "--ki=" ends the search, even when
  // nothing follows the marker.
  auto add_id_of = [&](const Json* servers, std::string_view name) {
    if (servers == nullptr) return;
    auto entry = servers->find(name);
    if (entry == servers->end() || !entry->is_object()) return;
    auto args = entry->find("args");
    if (args == entry->end() || !args->is_array()) return;
    for (const Json& arg : *args) {
      if (arg.is_string() && arg.get_ref<const std::string&>().starts_with("--ki=")) {
        add_unique(ids, arg.get<std::string>().substr(5));
        return;
      }
    }
  };
  for (std::string_view key : kJsonServerSections) {
    for (std::string_view name : kOwnJsonNames) add_id_of(core::json_object(*root, key), name);
  }
  // The new entry takes the name "tarvo" in the chosen section, whichever that is.
  if (std::find(std::begin(kJsonServerSections), std::end(kJsonServerSections), server_key) ==
      std::end(kJsonServerSections)) {
    // In a section outside the fixed three, a write touches only "tarvo", so the older name is not
    // looked up here.
    add_id_of(core::json_object(*root, server_key), "tarvo");
  }
  return ids;
}

// Changes a parsed copy and returns its printed text; the caller's file is not touched. When
// writing, an empty or blank file counts as an empty object.
Result<std::string> own_json_text(std::string_view old_text, std::string_view server_key, std::string_view extra,
                                  std::string_view exe, std::string_view ki_id, bool remove,
                                  const EntryEnvironment& env) {
  const std::string_view trimmed = core::trim_white_space(old_text);
  Json root = Json::object();
  if (!trimmed.empty()) {
    auto parsed = core::parse_json(trimmed);
    if (!parsed) {
      return Error(remove ? fmt::format("MANUELL: kein einfaches JSON ({}).", parsed.error())
                          : fmt::format("MANUELL: Die Datei ist kein einfaches JSON ({}). Tarvo aendert sie nicht.",
                                        parsed.error()));
    }
    root = std::move(*parsed);
  } else if (remove) {
    // A blank file holds no entry, so it comes back exactly as it was, white space included.
    return std::string(old_text);
  }
  if (!root.is_object()) {
    // An array or plain value cannot hold an entry, so removing succeeds and only prints it anew,
    // while writing refuses it.
    if (remove) return core::to_pretty_json(root);
    return Error("MANUELL: Die Datei enthaelt kein JSON-Objekt.");
  }
  // Clears all three sections, not just the chosen one: writing to "servers" also takes an old
  // "tarvo" out of "mcpServers", so the program does not find two.
  for (std::string_view key : kJsonServerSections) {
    if (Json* servers = core::json_object(root, key)) {
      for (std::string_view name : kOwnJsonNames) servers->erase(name);
    }
  }
  if (!remove) {
    const std::string key(server_key);
    // Only a missing section is created. An existing one of another kind, null included, is
    // refused below rather than overwritten, so the user's value survives.
    if (!root.contains(key)) root[key] = Json::object();
    if (!root[key].is_object()) return Error(fmt::format("MANUELL: \"{}\" ist kein Objekt.", server_key));
    Json entry = {{"args", Json::array({"--mcp", fmt::format("--ki={}", ki_id)})}, {"command", exe}};
    // With "env" or "jan" the member is written even as an empty object; otherwise it appears only
    // when there are variables.
    if (extra == "env" || extra == "jan" || !env.empty()) {
      Json variables = Json::object();
      for (const auto& [name, value] : env) variables[name] = value;
      entry["env"] = std::move(variables);
    }
    if (extra == "jan") entry["active"] = true;
    if (extra == "cline") {
      entry["disabled"] = false;
      entry["autoApprove"] = Json::array();
    }
    // Replaces an older entry as a whole, so keys the user added to it are lost.
    root[key]["tarvo"] = std::move(entry);
  }
  return core::to_pretty_json(root);
}

// Returns the path as it was given, not the expanded one. The folder is created before the file's
// text is examined, so it can remain even when a later step fails.
Result<std::string> write_custom_mcp_config(const std::string& config_path, const std::string& ki_id,
                                            const std::string& fmt, const std::string& server_key,
                                            const std::string& extra) {
  if (core::trim_white_space(config_path).empty()) return Error("MANUELL: Kein Pfad angegeben.");
  auto path = expand_home_forms(config_path);
  if (!path) return path.failure();
  const std::string folder = parent_folder(*path);
  // An empty parent means there is no folder to create.
  if (!folder.empty() && !platform::path_exists(folder)) {
    if (auto made = platform::create_directories(folder); !made) {
      return Error(fmt::format("Ordner konnte nicht angelegt werden: {}", made.error()));
    }
  }
  auto exe = tarvo_exe_path();
  if (!exe) return exe.failure();
  auto file = ClientFile::open(*path);
  if (!file) return Error(fmt::format("Datei nicht lesbar: {}", file.error()));
  // Must come before the backup: a text that cannot be edited returns here with neither a backup
  // nor a write.
  auto text = new_text(file->text(), fmt, server_key, extra, *exe, ki_id, false);
  if (!text) return text.failure();
  // A failed backup stops the write, so the file is not changed without one.
  if (auto saved = file->backup(); !saved) return Error(fmt::format("Sicherung fehlgeschlagen: {}", saved.error()));
  if (auto written = file->replace(*text); !written) {
    return Error(fmt::format("Schreiben fehlgeschlagen: {}", written.error()));
  }
  platform::write_log_line(fmt::format("[TARVO] eigene KI-Verbindung geschrieben: {}\n", *path));
  return config_path;
}

// A blank path or a missing file is no error but an empty list; only a path that cannot be
// expanded or a file that cannot be opened fails.
Result<std::vector<std::string>> custom_mcp_config_ki_ids(const std::string& config_path, const std::string& fmt,
                                                         const std::string& server_key) {
  if (core::trim_white_space(config_path).empty()) return std::vector<std::string>();
  auto path = expand_home_forms(config_path);
  if (!path) return path.failure();
  if (!platform::path_exists(*path)) return std::vector<std::string>();
  auto file = ClientFile::open(*path);
  if (!file) return Error(fmt::format("Datei nicht lesbar: {}", file.error()));
  return own_entry_ki_ids(file->text(), fmt, server_key);
}

// An empty text as the result means there was no file to edit. The given path comes back once the
// file has been rewritten, even if it held no own entry.
Result<std::string> remove_custom_mcp_config(const std::string& config_path, const std::string& fmt,
                                             const std::string& server_key) {
  if (core::trim_white_space(config_path).empty()) return std::string();
  auto path = expand_home_forms(config_path);
  if (!path) return path.failure();
  if (!platform::path_exists(*path)) return std::string();
  auto file = ClientFile::open(*path);
  if (!file) return Error(fmt::format("Datei nicht lesbar: {}", file.error()));
  // Executable, id and `extra` stay empty because they only shape a new entry, and none is written
  // when removing.
  auto text = new_text(file->text(), fmt, server_key, "", "", "", true);
  if (!text) return text.failure();
  if (auto saved = file->backup(); !saved) return Error(fmt::format("Sicherung fehlgeschlagen: {}", saved.error()));
  if (auto written = file->replace(*text); !written) {
    return Error(fmt::format("Schreiben fehlgeschlagen: {}", written.error()));
  }
  platform::write_log_line(fmt::format("[TARVO] eigene KI-Verbindung entfernt: {}\n", *path));
  return config_path;
}

}  // namespace tarvo::connect
