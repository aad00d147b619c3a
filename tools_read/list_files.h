// The list_files tool: every file of the active shared items with a mark for its level,
// as a paged flat list grouped by shared item or as a drawn folder tree, narrowed to one
// item or sub-folder and to names holding a text. When nothing matches it says why:
// nothing shared, the filter matched nothing, the matches lie only in switched-off
// items, or the folder is no shared item. It reads the state and the disk, writes
// nothing; files reach it only through core::for_each_visible_file (links that lead out
// of the active items are never listed).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_read {

// Entries per page of the list format.
inline constexpr uint64_t kListPageSize = 300;
inline constexpr uint64_t kDefaultTreeDepth = 10;

// Arguments, all optional (a wrong JSON kind counts as absent): "folder" (a shared item's
// name, compared case-insensitively, or a folder path), "name_pattern" (a plain
// substring of the file name, case-insensitive), "format" ("tree" exactly draws a tree;
// anything else lists), "max_depth" (tree, default 10), "offset" (list, default 0).
// The folder is taken as sent (the record's "folder" target, not its decoded form); the
// state is the record's snapshot. The answers:
//   error -32002 (the snapshot's text)
//   "Keine Dateien in der ZUB freigegeben."             no visible file at all
//   "Keine Dateien in aktiven Ordnern.\n⚠ Aber {n} Treffer in INAKTIVEN Ordnern
//     (KI-Zugriff deaktiviert).\nAktiviere den KI-Schalter in Tarvo."
//                                                        no match, but n in switched-off items
//   "Keine Dateien gefunden (Filter aktiv)."            no match otherwise, unless:
//   "'{folder}' ist kein Tarvo-Ordner (weder Name noch Pfad).\nVerfuegbare Ordner: {names}"
//                                                        the folder is neither an item's name
//                                                        nor related by path to any item
//                                                        (one at or below the other)
//   "Offset {offset} ueberschreitet Gesamtzahl {total}." (list)
//   list: "Dateien {first}-{end} von {total}{note}:\n", groups "📁 {name} [{path}]:" with
//     entries "  {mark} {path relative to the group}", an empty line between groups, and
//     "\n➡ Weitere {rest} Dateien mit offset={end}" when more follow; a file's group is
//     the first item in state order it lies at or below;
//   tree: "{total} Dateien{note}:\n", per active item with matches "📁 {name} ({n} Dateien)",
//     "  {path}" and its drawn tree, then "\nLegende: …".
// {note} is " (gefiltert)" when a folder or name pattern is given. Every test of a path
// against a folder or item compares normal forms by whole names (core::lies_at_or_below):
// an item "/a/share" holds no file of "/a/share2".
mcp::ToolOutcome handle_list_files(const mcp::CallRecord& call);

// One folder of the drawn tree: its files (name, level) in the order added, and its
// sub-folders ordered by the bytes of their names. `total` counts the files of the node
// and of all its sub-folders; whoever adds a file adds one to it on every node on the way.
struct FileTreeNode {
  std::vector<std::pair<std::string_view, core::StoredLevel>> files;  // names viewing the caller's texts
  std::map<std::string_view, FileTreeNode> folders;
  uint64_t total = 0;
};

// Appends the node's lines to `out`, each after a "\n": sub-folders first ("{prefix}
// {connector}📁 {name}/ ({total} Dateien)", opened while depth < max_depth, else
// "{prefix}{continuation}  … (max_depth erreicht)" when it holds files), then files
// ("{prefix}{connector}[{mark}] {name}"). The last child gets "└── " and "    ", the
// others "├── " and "│   ". `prefix` is extended in place and left as it was given.
void render_tree_node(const FileTreeNode& node, std::string& prefix, std::string& out, uint64_t depth,
                      uint64_t max_depth);

// Adds to `count` the files below `folder` that pass the folder filter (in normal form, at
// or below it by whole names; empty passes) and the lower-cased name pattern (empty
// passes). Ignored names and the paths `snapshot` excludes, as walked or where they
// really lie, are skipped; a link is followed only when it really leads to a place inside
// `folder`, and never back into a folder being walked. Unreadable folders add nothing.
void count_inactive_matches(const std::string& folder, const std::string& name_pattern, const std::string& folder_filter,
                            const core::StateSnapshot& snapshot, uint64_t& count);

}  // namespace tarvo::tools_read
