/*
 * Answers two listing tools in German text from the state snapshot in the call record. Both
 * handlers give a state error when there is no snapshot, then gather lines and hand them to
 * join_lines. The project list looks up each folder among the shared items by normalised path. The
 * folder list first assigns each visible file to one item and tallies levels there, and only then
 * writes its lines from the tallies.
 */
#include "tools_read/shared_overview.h"

#include <fmt/format.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/visible_files.h"
#include "tools_read/internal/answer_lines.h"

namespace tarvo::tools_read {
namespace {

using internal::join_lines;

const char* level_colour_word(const core::StoredLevel& level) {
  if (!level.known()) return "unbekannt";
  switch (*level.known()) {
    case core::Level::kGreen: return "gruen";
    case core::Level::kTeal: return "teal";
    case core::Level::kOrange: return "orange";
    case core::Level::kYellow: return "gelb";
    case core::Level::kRed: return "rot";
  }
  // Reached only for a value outside the named levels, as the switch has no default.
  return "unbekannt";
}

// The answer lists an item's levels in the byte order of their texts.
struct ByText {
  // Levels with equal text share one tally. The order follows the stored text, not the German word
  // printed for it.
  bool operator()(const core::StoredLevel& a, const core::StoredLevel& b) const { return a.text() < b.text(); }
};

}  // namespace

mcp::ToolOutcome handle_list_projects(const mcp::CallRecord& call) {
  if (!call.snapshot) return mcp::tool_error(mcp::RpcCode::kStateError, call.snapshot_error);
  const core::StateSnapshot& snapshot = *call.snapshot;

  std::vector<const core::Project*> visible;
  for (const core::Project& project : snapshot.projects) {
    if (project.kiActive) visible.push_back(&project);
  }
  if (visible.empty()) return mcp::text_result("Keine sichtbaren Projekte in der ZUB vorhanden.");

  std::vector<std::string> lines{fmt::format("Tarvo-Projekte ({}):\n", visible.size())};
  for (const core::Project* project : visible) {
    lines.push_back(fmt::format("Projekt: {} (ID: {})", project->name, project->id));
    for (const std::string& folder : project->folderPaths) {
      const std::string normal = core::normalize_path_here(folder);
      // Stays null when no item matches, which makes the line fall back to the raw folder text and
      // "unbekannt".
      const core::SharedItem* item = nullptr;
      for (const core::SharedItem& candidate : snapshot.items) {
        if (core::normalize_path_here(candidate.path) == normal) {
          item = &candidate;
          break;
        }
      }
      const char* word = item == nullptr ? "unbekannt" : item->kiActive ? "aktiv" : "inaktiv";
      lines.push_back(fmt::format("  📁 {} [KI: {}] – {}", item ? item->name : folder, word, core::shown_path(folder)));
    }
    if (project->folderPaths.empty()) lines.push_back("  (keine Ordner zugewiesen)");
    lines.push_back("");
  }
  return mcp::text_result(join_lines(lines));
}

mcp::ToolOutcome handle_list_root_folders(const mcp::CallRecord& call) {
  if (!call.snapshot) return mcp::tool_error(mcp::RpcCode::kStateError, call.snapshot_error);
  const core::StateSnapshot& snapshot = *call.snapshot;
  if (snapshot.items.empty()) return mcp::text_result("Keine Tarvo-Ordner konfiguriert.");

  // Shares its index with snapshot.items and tallies, so i means the same item in all three.
  std::vector<std::string> normal_items;
  for (const core::SharedItem& item : snapshot.items) normal_items.push_back(core::normalize_path_here(item.path));
  // Per item: level -> count.
  std::vector<std::map<core::StoredLevel, uint64_t, ByText>> tallies(snapshot.items.size());
  // A file below nested items is listed once per item that walks it; it counts once.
  std::set<std::string> counted_paths;
  for (const core::VisibleFile& file : core::collect_visible_files(snapshot)) {
    const std::string normal = core::normalize_path_here(file.path);
    if (!counted_paths.insert(normal).second) continue;
    // The item count serves as "no owner yet", being one past the last valid index.
    size_t owner = snapshot.items.size();
    for (size_t i = 0; i < normal_items.size(); ++i) {
      if (!core::lies_at_or_below(normal, normal_items[i])) continue;
      // Items holding the same file lie on one path, so the longer is the inner one. With items /a
      // and /a/b, the file /a/b/c goes first to /a, then to /a/b as 4 > 2. The strict comparison
      // keeps the earlier item on a tie.
      if (owner == snapshot.items.size() || normal_items[i].size() > normal_items[owner].size()) owner = i;
    }
    if (owner < snapshot.items.size()) ++tallies[owner][file.level];
  }

  std::vector<std::string> lines{fmt::format("Tarvo-Ordner ({}):\n", snapshot.items.size())};
  for (size_t i = 0; i < snapshot.items.size(); ++i) {
    const core::SharedItem& item = snapshot.items[i];
    std::string suffix;
    uint64_t counted = 0;
    for (const auto& [level, count] : tallies[i]) counted += count;
    // The switch is tested before the count, so a tally held by an inactive item is not shown.
    if (!item.kiActive) {
      suffix = " – KI-Schalter aus";
    } else if (counted == 0) {
      suffix = " – keine Dateien freigegeben";
    } else {
      std::string parts;
      // Tallies of 3 green and 1 red files give "3 gruen, 1 rot" and a count of 4.
      for (const auto& [level, count] : tallies[i]) {
        if (!parts.empty()) parts += ", ";
        parts += fmt::format("{} {}", count, level_colour_word(level));
      }
      const bool all_red = tallies[i].size() == 1 && tallies[i].begin()->first == core::Level::kRed;
      suffix = fmt::format(" ({} Dateien: {}){}", counted, parts, all_red ? "  ⚠ alles gesperrt" : "");
    }
    lines.push_back(fmt::format("{} {} [KI: {}]{}", item.kiActive ? "✅" : "❌", item.name,
                                item.kiActive ? "aktiv" : "inaktiv", suffix));
    lines.push_back(fmt::format("  Pfad: {}", core::shown_path(item.path)));
  }
  return mcp::text_result(join_lines(lines));
}

}  // namespace tarvo::tools_read
