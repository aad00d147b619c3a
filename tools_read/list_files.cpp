/*
 * Answers a listing request over the files visible in a state snapshot, either as one page of a
 * flat list or as a tree per active item. handle_list_files reads the arguments into a
 * ListRequest, filters the files in a single walk and hands those it kept to list_answer or
 * tree_answer. When nothing matches, no_match_answer looks for the reason, which includes walking
 * the inactive folders. The kept files start at the request's offset for a list and at the first
 * match for a tree, and list_answer relies on that when it indexes its page.
 */
#include "tools_read/list_files.h"

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

#include "core/list_predicates.h"
#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/resolver.h"
#include "core/state_snapshot.h"
#include "core/unicode.h"
#include "core/visible_files.h"
#include "mcp/tool_arguments.h"
#include "platform/files.h"
#include "tools_read/internal/answer_lines.h"
#include "tools_read/internal/inactive_walk.h"

namespace tarvo::tools_read {
namespace {

using internal::join_lines;

using core::VisibleFile;

// A level that is not known gets "?" rather than a guess. The return after the switch gives the
// same mark for a value that is none of the enumerators.
std::string_view list_mark(const core::StoredLevel& level) {
  if (!level.known()) return "?";
  switch (*level.known()) {
    case core::Level::kYellow: return "👁";
    case core::Level::kOrange: return "📋";
    case core::Level::kGreen: return "\u270F";
    case core::Level::kTeal: return "\U0001F6E1";
    case core::Level::kRed: return "🚫";
  }
  return "?";
}

// The pencil and the shield get U+FE0F appended, which asks for their emoji form and makes them
// equal to the signs in the tree's legend; the list shows them without it.
std::string_view tree_mark(const core::StoredLevel& level) {
  if (level == core::Level::kGreen) return "\u270F\uFE0F";
  if (level == core::Level::kTeal) return "\U0001F6E1\uFE0F";
  return list_mark(level);
}

// "/" folded away except a leading one: "/a//b/./c/" gives "/", "a", "b", "c".
std::vector<std::string_view> path_components(std::string_view path) {
  // The returned views point into the caller's text, which has to stay alive and unchanged while
  // they are used. ".." is kept as an ordinary component.
  std::vector<std::string_view> parts;
  if (path.starts_with('/')) parts.push_back("/");
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    std::string_view part = path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
  }
  return parts;
}

// Into `below`: the components of `path` below the root whose components are
// `root_parts`, compared component by component; false when `path` does not lie below
// (or at) the root this way.
bool components_below(std::string_view path, const std::vector<std::string_view>& root_parts,
                      std::vector<std::string_view>& below) {
  // Comparing whole components keeps "/ab" from passing as below "/a". With the root "/a" the path
  // "/a/b/c" leaves "b", "c"; the root itself leaves nothing and still returns true.
  below = path_components(path);
  if (root_parts.size() > below.size()) return false;
  for (size_t i = 0; i < root_parts.size(); ++i) {
    if (below[i] != root_parts[i]) return false;
  }
  below.erase(below.begin(), below.begin() + static_cast<std::ptrdiff_t>(root_parts.size()));
  return true;
}

// The path shown in the list: relative to the current group when it lies below it.
std::string display_path(const std::string& path, const std::string& group_path) {
  if (group_path.empty()) return path;
  // The test uses the group's normalized form but the cut below uses its length as written, so the
  // size check keeps substr from throwing when the written form is the longer one.
  if (!core::path_lies_at_or_below(path, core::normalize_path_here(group_path)) || group_path.size() > path.size()) return path;
  std::string_view rest = std::string_view(path).substr(group_path.size());
  // Below a local folder a "\" begins a name ("S/" holding "\a.txt"); it separates only
  // in a path written on another system.
  if (!group_path.starts_with('/')) {
    while (rest.starts_with('\\')) rest.remove_prefix(1);
  }
  while (rest.starts_with('/')) rest.remove_prefix(1);
  // "/a/b.txt" in the group "/a" is shown as "b.txt". When the item is itself the file nothing
  // would be left, so the full path is shown.
  return rest.empty() ? path : std::string(rest);
}

// The arguments after defaults and decoding. folder stays as the caller wrote it, for the answer's
// wording, while folder_filter is what paths are compared with.
struct ListRequest {
  std::optional<std::string> folder;  // as given, non-empty
  std::string folder_filter;          // an item's path, or the folder argument
  bool folder_names_item = false;
  std::string pattern;  // lower-cased
  bool tree = false;
  uint64_t max_depth = kDefaultTreeDepth;
  uint64_t offset = 0;
  std::string note;
};

// Builds the request without refusing anything: an argument that yields no value falls back to its
// default, and any format other than "tree" means the list.
ListRequest read_request(const mcp::CallRecord& call, const core::StateSnapshot& snapshot) {
  const core::Json& arguments = call.arguments;
  ListRequest request;
  if (const mcp::CallTarget* folder = call.target("folder"); folder && !folder->raw.empty()) request.folder = folder->raw;
  request.pattern = core::to_lower(mcp::text_argument(arguments, "name_pattern").value_or(""));
  request.tree = mcp::text_argument(arguments, "format").value_or("") == "tree";
  request.max_depth = mcp::whole_argument(arguments, "max_depth").value_or(kDefaultTreeDepth);
  request.offset = mcp::whole_argument(arguments, "offset").value_or(0);
  if (request.folder || !request.pattern.empty()) request.note = " (gefiltert)";
  if (request.folder) {
    const std::string lower = core::to_lower(*request.folder);
    // Decoded as every path argument is, so that a folder's spelling in an answer (a name
    // that is no text, or holds "%" or a line feed) names it when it is sent back.
    request.folder_filter = core::percent_decode_bytes(*request.folder);
    // An item's name takes precedence over reading the argument as a path. Names are compared
    // without regard to case and with the argument as given, not decoded; among items of the same
    // name the first in the snapshot decides.
    for (const core::SharedItem& item : snapshot.items) {
      if (core::to_lower(item.name) == lower) {
        request.folder_filter = item.path;
        request.folder_names_item = true;
        break;
      }
    }
  }
  return request;
}

// Chooses the explanation in a fixed order: matches in inactive folders first, then a folder
// argument that has nothing to do with any item, otherwise the plain message that the filter found
// nothing.
std::string no_match_answer(const ListRequest& request, const core::StateSnapshot& snapshot) {
  uint64_t inactive = 0;
  for (const core::SharedItem& item : snapshot.items) {
    if (!item.kiActive && platform::is_directory(item.path))
      count_inactive_matches(item.path, request.pattern, request.folder_filter, snapshot, inactive);
  }
  if (inactive > 0) {
    return fmt::format(
        "Keine Dateien in aktiven Ordnern.\n⚠ Aber {} Treffer in INAKTIVEN Ordnern (KI-Zugriff deaktiviert).\nAktiviere "
        "den KI-Schalter in Tarvo.",
        inactive);
  }
  if (!request.folder || request.folder_names_item) return "Keine Dateien gefunden (Filter aktiv).";
  const std::string folder = core::normalize_path_here(request.folder_filter);
  std::string names;
  for (const core::SharedItem& item : snapshot.items) {
    const std::string normal_item = core::normalize_path_here(item.path);
    // Overlap in either direction makes the folder a known one: for the item "/s/docs" both
    // "/s/docs/old" and "/s" count. Only when the loop ends without an overlap has names collected
    // every item for the answer.
    if (core::lies_at_or_below(normal_item, folder) || core::lies_at_or_below(folder, normal_item))
      return "Keine Dateien gefunden (Filter aktiv).";
    if (!names.empty()) names += ", ";
    names += item.name;
  }
  return fmt::format("'{}' ist kein Tarvo-Ordner (weder Name noch Pfad).\nVerfuegbare Ordner: {}", *request.folder, names);
}

// `page` holds the matches from the request's offset on, at most one page of them, out of
// `total`.
std::string list_answer(const ListRequest& request, const std::vector<VisibleFile>& page, uint64_t total,
                        const core::StateSnapshot& snapshot) {
  // This return has to come first: past it the offset is below total, so total - end and the page
  // index cannot wrap below zero.
  if (request.offset >= total) return fmt::format("Offset {} ueberschreitet Gesamtzahl {}.", request.offset, total);
  const uint64_t end = std::min(total, request.offset + kListPageSize);

  std::vector<std::string> normal_items;
  for (const core::SharedItem& item : snapshot.items) normal_items.push_back(core::normalize_path_here(item.path));

  // Offsets count from 0 and the shown numbers from 1, so offset 0 with 3 matches on one page
  // gives "1-3 von 3". The "\n" at the end plus the one from join_lines leaves an empty line below
  // the heading.
  std::vector<std::string> lines{fmt::format("Dateien {}-{} von {}{}:\n", request.offset + 1, end, total, request.note)};
  std::string previous_name, group_path;
  for (uint64_t i = request.offset; i < end; ++i) {
    const VisibleFile& match = page[i - request.offset];
    const std::string normal = core::normalize_path_here(match.path);
    const core::SharedItem* group = nullptr;
    for (size_t k = 0; k < normal_items.size(); ++k) {
      // With nested items the first one in snapshot order takes the file.
      if (core::lies_at_or_below(normal, normal_items[k])) {
        group = &snapshot.items[k];
        break;
      }
    }
    const std::string name = group ? group->name : std::string();
    // A heading is written only when the item's name differs from that of the file before, so the
    // grouping follows the order of the matches. group_path changes only together with it, which
    // keeps the shown paths relative to the path in the last heading. A file in no item at the
    // very start gets no heading, since both names are empty.
    if (name != previous_name) {
      if (!previous_name.empty()) lines.emplace_back();
      lines.push_back(fmt::format("📁 {} [{}]:", name, core::shown_path(group ? group->path : std::string())));
      group_path = group ? group->path : std::string();
      previous_name = name;
    }
    lines.push_back(
        fmt::format("  {} {}", list_mark(match.level), core::shown_path(display_path(match.path, group_path))));
  }
  // The offset to continue with is end itself, because end is the 0-based position of the first
  // match not shown.
  if (request.offset + kListPageSize < total)
    lines.push_back(fmt::format("\n➡ Weitere {} Dateien mit offset={}", total - end, end));
  return join_lines(lines);
}

// Written straight into one string, reserved for all the files at once: a tree of
// 100,000 files is one answer of several megabytes.
std::string tree_answer(const ListRequest& request, const std::vector<VisibleFile>& matches,
                        const core::StateSnapshot& snapshot) {
  size_t bytes = 256;
  for (const VisibleFile& match : matches) bytes += match.path.size() + 24;
  std::string out;
  out.reserve(bytes);
  fmt::format_to(std::back_inserter(out), "{} Dateien{}:\n", matches.size(), request.note);
  bool first_group = true;
  std::vector<std::string_view> parts;
  for (auto item = core::next_active_item(snapshot.items.begin(), snapshot.items.end()); item != snapshot.items.end();
       item = core::next_active_item(item + 1, snapshot.items.end())) {
    const std::string normal_item = core::normalize_path_here(item->path);
    std::vector<const VisibleFile*> group;
    // Each item searches the matches from the beginning, so a file can stand in the groups of
    // several items; the number in the first line counts matches, not these repetitions.
    for (auto it = core::find_path_with_prefix(matches.begin(), matches.end(), normal_item); it != matches.end();
         it = core::find_path_with_prefix(it + 1, matches.end(), normal_item)) {
      group.push_back(&*it);
    }
    if (group.empty()) continue;
    if (!first_group) out += '\n';
    first_group = false;

    fmt::format_to(std::back_inserter(out), "\n📁 {} ({} Dateien)\n  {}", item->name, group.size(),
                   core::shown_path(item->path));
    const std::vector<std::string_view> root_parts = path_components(item->path);
    // The tree is built anew for each item. With the item "/s" and the files "/s/a/x.txt" and
    // "/s/b.txt", the root gets total 2, its folder "a" total 1 with the file "x.txt", and "b.txt"
    // goes directly into the root.
    FileTreeNode root;
    for (const VisibleFile* match : group) {
      // An item that is itself a file leaves no components and so adds no node; its heading alone
      // shows it.
      if (!components_below(match->path, root_parts, parts) || parts.empty()) continue;
      FileTreeNode* node = &root;
      ++node->total;
      for (size_t i = 0; i + 1 < parts.size(); ++i) {
        node = &node->folders[parts[i]];
        // Counting at every folder on the way down gives each one the number of files at any depth
        // below it, which is still shown when max_depth hides them.
        ++node->total;
      }
      node->files.emplace_back(parts.back(), match->level);
    }
    std::string prefix = "  ";
    render_tree_node(root, prefix, out, 1, request.max_depth);
  }
  out += "\n\nLegende: 👁=lesen 📋=kopieren ✏️=bearbeiten 🛡️=bearbeiten+backup 🚫=gesperrt";
  return out;
}

}  // namespace

// Writes one node's entries, folders before files, and recurses into the folders. The prefix is
// one shared string that grows for a subfolder and is cut back afterwards, so it leaves each call
// as it came in. The item's own entries are depth 1, and those folders are named even with a
// max_depth of 0 or 1.
void render_tree_node(const FileTreeNode& node, std::string& prefix, std::string& out, uint64_t depth,
                      uint64_t max_depth) {
  // Counts folders and files together, so that the closing branch sign goes to the last entry
  // overall: a folder gets it only when no file follows.
  size_t remaining = node.folders.size() + node.files.size();
  const size_t prefix_size = prefix.size();
  for (const auto& [name, folder] : node.folders) {
    const bool last = --remaining == 0;
    out += '\n';
    out += prefix;
    out += last ? "└── " : "├── ";
    fmt::format_to(std::back_inserter(out), "📁 {}/ ({} Dateien)", core::shown_path(name), folder.total);
    prefix += last ? "    " : "│   ";
    if (depth < max_depth) {
      render_tree_node(folder, prefix, out, depth + 1, max_depth);
    } else if (folder.total > 0) {
      out += '\n';
      out += prefix;
      out += "  … (max_depth erreicht)";
    }
    // Restores by byte size, because the two indents differ in length: the vertical bar takes
    // three bytes in UTF-8.
    prefix.resize(prefix_size);
  }
  for (const auto& [name, level] : node.files) {
    const bool last = --remaining == 0;
    out += '\n';
    out += prefix;
    out += last ? "└── [" : "├── [";
    out += tree_mark(level);
    out += "] ";
    out += core::shown_path(name);
  }
}

// Adds to count without resetting it, so the caller can sum over several folders.
void count_inactive_matches(const std::string& folder, const std::string& name_pattern, const std::string& folder_filter,
                            const core::StateSnapshot& snapshot, uint64_t& count) {
  // Normalized once here instead of for every file; an empty filter stays empty, just as in
  // handle_list_files.
  const std::string filter = folder_filter.empty() ? std::string() : core::normalize_path_here(folder_filter);
  internal::walk_inactive_folder(folder, snapshot, [&](const std::string& path, const std::string&) {
    if (core::listed_file_matches(path, filter, name_pattern)) ++count;
    // False keeps the walk going through the rest of each folder, so that every match is counted.
    return false;
  });
}

mcp::ToolOutcome handle_list_files(const mcp::CallRecord& call) {
  if (!call.snapshot) return mcp::tool_error(mcp::RpcCode::kStateError, call.snapshot_error);
  const core::StateSnapshot& snapshot = *call.snapshot;
  const ListRequest request = read_request(call, snapshot);

  // One walk: every visible file is counted, the filters judge it as it is met, and only
  // the files the answer shows are kept with their levels (a list shows one page).
  const std::string normal_folder =
      request.folder_filter.empty() ? std::string() : core::normalize_path_here(request.folder_filter);
  // A tree needs all the matches, a list only those from offset up to one page further.
  const uint64_t first_kept = request.tree ? 0 : request.offset;
  const uint64_t end_kept = request.tree ? UINT64_MAX : request.offset + kListPageSize;
  uint64_t visible = 0, total = 0;
  std::vector<VisibleFile> kept;
  core::for_each_visible_file(snapshot,
                              [&](const std::string& path, const core::LazyLevel& level, const core::VisibleFileOpener&) {
                                ++visible;
                                if (!core::listed_file_matches(path, normal_folder, request.pattern)) return true;
                                // total is still the 0-based position of this match, so the
                                // comparison must come before the increment. The level is asked
                                // for only when the file is kept; later matches are merely counted
                                // for "von {total}".
                                if (total >= first_kept && total < end_kept) kept.push_back({path, level()});
                                ++total;
                                return true;
                              });
  // Tested before total, so that a snapshot with no visible file at all is not reported as a
  // filter without matches.
  if (visible == 0) return mcp::text_result("Keine Dateien in der ZUB freigegeben.");
  if (total == 0) return mcp::text_result(no_match_answer(request, snapshot));
  return mcp::text_result(request.tree ? tree_answer(request, kept, snapshot) : list_answer(request, kept, total, snapshot));
}

}  // namespace tarvo::tools_read
