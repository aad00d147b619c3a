#include "desktop/autostart.h"

#include <fmt/format.h>


#include "core/app_paths.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/log_line.h"
#include "platform/safe_open.h"

namespace tarvo::desktop {
namespace {

// Characters that make an Exec argument need quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

constexpr std::string_view kGroup = "[Desktop Entry]";

std::string trim(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

// A desktop-entry string value as it stands in the file, unescaped: \s \n \t \r \\.
std::string unescape_string(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    char next = value[++i];
    switch (next) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default: out += '\\'; out += next; break;
    }
  }
  return out;
}

// The values of the group "Desktop Entry" that we read: Exec and Hidden.
struct EntryKeys {
  std::optional<std::string> exec;
  bool hidden = false;
};

EntryKeys read_entry_keys(std::string_view text) {
  EntryKeys keys;
  bool in_group = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line = trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      in_group = line == kGroup;
      continue;
    }
    if (!in_group) continue;
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = trim(std::string_view(line).substr(0, equals));
    std::string value = trim(std::string_view(line).substr(equals + 1));
    if (key == "Exec" && !keys.exec) keys.exec = unescape_string(value);
    if (key == "Hidden") keys.hidden = value == "true";
  }
  return keys;
}

// Whether the program the entry names is missing or is another file than `exe`.
bool program_is_stale(const std::string& program, const std::string& exe) {
  auto opened = platform::open_file(program, platform::OpenFor::kReading);
  if (!opened) return true;
  return !exe.empty() && opened->real_path() != exe;
}

}  // namespace

core::Json to_json(const AutostartStatus& status) {
  return core::Json{{"enabled", status.enabled},
                    {"exe", status.exe},
                    {"reason", status.reason},
                    {"stale", status.stale},
                    {"supported", status.supported}};
}

Result<std::string> autostart_entry_path() {
  auto config = platform::user_config_dir();
  if (!config) return Error("Autostart-Ordner nicht gefunden");
  return fmt::format("{}/autostart/{}.desktop", *config, core::kAppFolderName);
}

std::string exec_argument(std::string_view argument) {
  std::string spelled;
  if (argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos) {
    spelled += '"';
    for (char c : argument) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') spelled += '\\';
      spelled += c;
    }
    spelled += '"';
  } else {
    spelled = argument;
  }
  std::string escaped;
  for (char c : spelled) {
    switch (c) {
      case '%': escaped += "%%"; break;
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c; break;
    }
  }
  return escaped;
}

std::optional<std::vector<std::string>> exec_arguments(std::string_view value) {
  std::string text = unescape_string(value);
  std::vector<std::string> arguments;
  size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  while (i < text.size()) {
    if (blank(text[i])) {
      ++i;
      continue;
    }
    std::string argument;
    while (i < text.size() && !blank(text[i])) {
      char c = text[i];
      if (c == '"') {
        ++i;
        for (;;) {
          if (i >= text.size()) return std::nullopt;
          char q = text[i];
          if (q == '"') break;
          if (q == '\\' && i + 1 < text.size() && std::string_view("\"`$\\").find(text[i + 1]) != std::string_view::npos) {
            q = text[++i];
          }
          argument += q;
          ++i;
        }
        ++i;
      } else {
        argument += c;
        ++i;
      }
    }
    // A doubled percent sign stands for one, inside quotes or not.
    std::string folded;
    for (size_t k = 0; k < argument.size(); ++k) {
      folded += argument[k];
      if (argument[k] == '%' && k + 1 < argument.size() && argument[k + 1] == '%') ++k;
    }
    arguments.push_back(std::move(folded));
  }
  return arguments;
}

std::string autostart_entry_text(const std::string& exe) {
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Tarvo\n"
      "Exec={} --hintergrund\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n",
      exec_argument(exe));
}

AutostartStatus read_autostart_status_for(const std::string& exe) {
  AutostartStatus status;
  status.exe = exe;
  auto path = autostart_entry_path();
  if (!path) return status;
  auto opened = platform::open_file(*path, platform::OpenFor::kReading);
  if (!opened) return status;
  auto text = platform::read_opened_file(*opened);
  if (!text) return status;
  EntryKeys keys = read_entry_keys(*text);
  if (keys.hidden || !keys.exec || trim(*keys.exec).empty()) return status;
  status.enabled = true;
  auto arguments = exec_arguments(*keys.exec);
  std::string program = arguments && !arguments->empty() ? (*arguments)[0] : trim(*keys.exec);
  status.stale = !program.empty() && program_is_stale(program, exe);
  return status;
}

AutostartStatus read_autostart_status() {
  auto exe = platform::own_executable_path();
  return read_autostart_status_for(exe ? *exe : "");
}

Result<AutostartStatus> set_autostart_for(bool enabled, const Result<std::string>& exe) {
  if (enabled && !exe) return Error(fmt::format("Programmpfad nicht gefunden: {}", exe.error()));
  auto path = autostart_entry_path();
  if (!path) return Error(fmt::format("Autostart-Ordner nicht erreichbar: {}", path.error()));
  if (enabled) {
    std::string folder = path->substr(0, path->rfind('/'));
    if (auto made = platform::create_directories(folder); !made) {
      return Error(fmt::format("Autostart-Ordner nicht erreichbar: {}", made.error()));
    }
    if (auto written = platform::replace_file_atomically(*path, autostart_entry_text(*exe)); !written) {
      return Error(fmt::format("Autostart konnte nicht eingetragen werden: {}", written.error()));
    }
    platform::write_log_line(fmt::format("[TARVO AUTOSTART] eingeschaltet: {}\n", *exe));
  } else {
    if (auto removed = platform::remove_file(*path); !removed && removed.error_kind() != ErrorKind::kNotFound &&
                                                      removed.error_kind() != ErrorKind::kNotFolder) {
      return Error(fmt::format("Autostart konnte nicht entfernt werden: {}", removed.error()));
    }
    platform::write_log_line("[TARVO AUTOSTART] ausgeschaltet\n");
  }
  return read_autostart_status_for(exe ? *exe : "");
}

Result<AutostartStatus> set_autostart(bool enabled) { return set_autostart_for(enabled, platform::own_executable_path()); }

}  // namespace tarvo::desktop
