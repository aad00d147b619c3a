#include "core/tool_names.h"

#include <array>
#include <utility>

namespace tarvo::core {
namespace {

using Row = std::pair<std::string_view, std::string_view>;

constexpr std::array kVerbs = {
    Row{"read_file", "gelesen"},          Row{"read_file_lines", "gelesen"},
    Row{"read_file_base64_chunk", "gelesen"}, Row{"get_file_info", "gelesen"},
    Row{"list_files", "gelesen"},         Row{"list_projects", "gelesen"},
    Row{"list_root_folders", "gelesen"},  Row{"search_in_files", "gelesen"},
    Row{"diff_files", "gelesen"},         Row{"bild_info", "gelesen"},
    Row{"write_file", "geaendert"},       Row{"patch_text", "geaendert"},
    Row{"prepare_for_editing", "geaendert"},
    Row{"save_file", "erstellt"},         Row{"save_file_chunked", "erstellt"},
    Row{"create_directory", "erstellt"},  Row{"bild_zuschneiden", "erstellt"},
    Row{"bild_skalieren", "erstellt"},    Row{"bild_ecken_abrunden", "erstellt"},
    Row{"bild_konvertieren", "erstellt"}, Row{"bild_zusammenfuegen", "erstellt"},
    Row{"copy_file", "kopiert"},          Row{"move_file", "verschoben"},
    Row{"rename_file", "umbenannt"},      Row{"delete_file", "geloescht"},
    Row{"store_knowledge", "wissen-gespeichert"},
};

}  // namespace

std::string strip_tool_prefix(std::string_view name) {
  constexpr std::string_view kPrefix = "tarvo_";
  if (name == "tarvo_hilfe") return std::string(name);
  if (name.size() > kPrefix.size() && name.starts_with(kPrefix)) return std::string(name.substr(kPrefix.size()));
  return std::string(name);
}

std::string_view tool_verb(std::string_view tool) {
  for (const auto& [name, verb] : kVerbs) {
    if (name == tool) return verb;
  }
  if (tool.starts_with("app_")) return "app-aktion";
  return "sonstige";
}

bool is_changing_tool(std::string_view tool) {
  std::string_view verb = tool_verb(tool);
  return verb == "geaendert" || verb == "erstellt" || verb == "kopiert" || verb == "verschoben" ||
         verb == "umbenannt" || verb == "geloescht";
}

}  // namespace tarvo::core
