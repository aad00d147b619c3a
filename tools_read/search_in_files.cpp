#include "tools_read/search_in_files.h"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/shared_file.h"
#include "core/unicode.h"
#include "core/visible_files.h"
#include "mcp/tool_arguments.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/safe_open.h"
#include "platform/utf8.h"
#include "files/file_types.h"
#include "tools_read/internal/answer_lines.h"
#include "tools_read/internal/inactive_walk.h"
#include "tools_read/internal/line_match.h"
#include "tools_read/internal/opened_path.h"

namespace tarvo::tools_read {
namespace {

// The walk over switched-off items stops a folder's listing once this many names are held.
constexpr size_t kInactiveNamesWanted = 5;

struct SearchRequest {
  std::string query;   // as sent
  std::string needle;  // lower-cased
  std::string folder;  // trimmed; empty when none was given
  std::string folder_filter;  // normal, lower-cased, without trailing "/"; empty when no folder
  std::string extension;      // lower-cased; empty passes every file
  bool name_only = false;
};

std::string folder_filter(const std::string& folder, const core::StateSnapshot& snapshot) {
  const std::string lower = core::to_lower(folder);
  // Decoded as every path argument is: a folder's spelling in an answer names it.
  std::string path = core::percent_decode_bytes(folder);
  for (const core::SharedItem& item : snapshot.items) {
    if (core::to_lower(item.name) == lower) {
      path = item.path;
      break;
    }
  }
  std::string filter = core::to_lower(core::normalize_path_here(path));
  while (!filter.empty() && filter.back() == '/') filter.pop_back();
  return filter;
}

bool passes_folder(const std::string& path, const std::string& filter) {
  const std::string normal = core::to_lower(core::normalize_path_here(path));
  return normal.starts_with(filter) && (normal.size() == filter.size() || normal[filter.size()] == '/');
}

struct Walk {
  std::vector<std::string> hits;
  bool limit_reached = false;
  bool timed_out = false;
  bool skipped_large = false;
  // Files whose content was passed over; each count gets its note line in the answer.
  uint64_t skipped_binary = 0;
  uint64_t skipped_not_utf8 = 0;
};

// One file's content hits appended to walk.hits; false when the hit limit ended the walk.
bool search_content(const std::string& path, const std::string& bytes, internal::LineMatcher& matcher, Walk& walk) {
  std::string shown;  // the path as the answer shows it, once the file has a hit
  matcher.scan(bytes, [&](uint64_t number, std::string_view line) {
    if (shown.empty()) shown = core::shown_path(path);
    walk.hits.push_back(fmt::format("{}:{}: {}", shown, number, internal::hit_snippet(line, matcher.needle())));
    return walk.hits.size() < kContentHitLimit;
  });
  if (walk.hits.size() < kContentHitLimit) return true;
  walk.limit_reached = true;
  return false;
}

// One visited file: its name or content searched; false when a limit ends the walk.
bool search_file(const std::string& path, const core::LazyLevel& level, const core::VisibleFileOpener& open,
                 const SearchRequest& request, internal::LineMatcher& matcher, uint64_t& budget, Walk& walk) {
  if (!request.folder_filter.empty() && !passes_folder(path, request.folder_filter)) return true;
  if (!request.extension.empty() && files::lower_extension(path) != request.extension) return true;

  if (request.name_only) {
    if (core::to_lower(core::last_name(path)).find(request.needle) == std::string::npos) return true;
    walk.hits.push_back(fmt::format("[{}] {}", level(), core::shown_path(path)));
    if (walk.hits.size() < kNameHitLimit) return true;
    walk.limit_reached = true;
    return false;
  }

  if (level() == core::Level::kRed) return true;
  if (files::is_binary_extension(path)) {
    ++walk.skipped_binary;
    return true;
  }
  // Opened as it was listed, or judged again on what is really opened: a link changed
  // since the listing cannot lead anywhere the listing would not have gone.
  auto opened = open();
  auto* shared = std::get_if<core::OpenedSharedFile>(&opened);
  if (shared == nullptr) return true;
  const uint64_t size = shared->file.size();
  if (size > budget) {
    walk.skipped_large = true;
    return budget >= kSearchBudgetFloor;
  }
  budget -= size;
  auto bytes = platform::read_opened_file(shared->file);
  if (!bytes) return true;
  if (!platform::is_valid_utf8(*bytes)) {
    // OpenDocument files carry no binary extension but are Office documents all the
    // same, which read_file can read.
    ++(files::is_office_extension(files::lower_extension(path)) ? walk.skipped_binary : walk.skipped_not_utf8);
    return true;
  }
  return search_content(path, *bytes, matcher, walk);
}

Walk walk_files(const SearchRequest& request, const core::StateSnapshot& snapshot,
                const std::function<std::chrono::steady_clock::time_point()>& now) {
  // The clock starts before the walk: the time limit bounds what the user waits for.
  const auto start = now();
  internal::LineMatcher matcher(request.needle);
  uint64_t budget = kSearchByteBudget;
  Walk walk;
  core::for_each_visible_file(
      snapshot, [&](const std::string& path, const core::LazyLevel& level, const core::VisibleFileOpener& open) {
        if (now() - start > kSearchTimeLimit) {
          walk.timed_out = true;
          return false;
        }
        return search_file(path, level, open, request, matcher, budget, walk);
      });
  return walk;
}

// The names of switched-off items that contain the search text, in the items' order.
std::vector<std::string> inactive_names(const std::string& needle, const core::StateSnapshot& snapshot) {
  std::vector<std::string> names;
  for (const core::SharedItem& item : snapshot.items) {
    if (item.kiActive) continue;
    if (platform::is_directory(item.path)) {
      internal::walk_inactive_folder(item.path, snapshot, [&](const std::string&, const std::string& name) {
        if (core::to_lower(name).find(needle) == std::string::npos) return false;
        names.push_back(core::shown_path(name));
        return names.size() >= kInactiveNamesWanted;
      });
    } else if (core::to_lower(item.name).find(needle) != std::string::npos) {
      names.push_back(item.name);
    }
  }
  return names;
}

std::string join_names(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

// The lines that name the files whose content was not searched, each after a line feed;
// empty when every file was.
std::string skipped_notes(const Walk& walk) {
  std::string notes;
  if (walk.skipped_binary > 0) {
    notes += fmt::format(
        "\nHinweis: {} Datei(en) nicht durchsucht, weil sie Office-Dokumente oder andere Binaerdateien sind - "
        "read_file liest den Text eines Office-Dokuments.",
        walk.skipped_binary);
  }
  if (walk.skipped_not_utf8 > 0) {
    notes += fmt::format("\nHinweis: {} Datei(en) nicht durchsucht, weil sie kein gueltiges UTF-8 sind.",
                         walk.skipped_not_utf8);
  }
  return notes;
}

std::string answer(const SearchRequest& request, const Walk& walk, const core::StateSnapshot& snapshot) {
  const std::string_view kind = request.name_only ? "Dateinamen" : "Inhalten";
  if (!walk.hits.empty()) {
    std::string_view status = "vollstaendig";
    if (walk.limit_reached) {
      status = "Limit erreicht";
    } else if (walk.timed_out) {
      status =
          "UNVOLLSTAENDIG - nach acht Sekunden abgebrochen, es wurden nicht alle Dateien gesehen; bitte mit 'folder' "
          "eingrenzen";
    } else if (walk.skipped_large) {
      status = "unvollstaendig - sehr grosse Dateien uebersprungen, bitte mit 'folder' eingrenzen";
    }
    return fmt::format("{} Treffer in {} ({}):\n\n", walk.hits.size(), kind, status) + internal::join_lines(walk.hits);
  }

  std::string_view note;
  if (walk.timed_out) {
    note =
        " (UNVOLLSTAENDIG: die Suche wurde nach acht Sekunden abgebrochen und hat nicht alle Dateien gesehen - bitte "
        "mit 'folder' auf einen Ordner eingrenzen und noch einmal suchen)";
  } else if (walk.skipped_large) {
    note = " (unvollstaendig: sehr grosse Dateien wurden uebersprungen - bitte mit 'folder' eingrenzen)";
  }
  if (!request.folder.empty()) {
    return fmt::format("Keine Treffer fuer '{}' in '{}' (in {}).{}", request.query, request.folder, kind, note);
  }
  if (!walk.timed_out) {
    const std::vector<std::string> names = inactive_names(request.needle, snapshot);
    if (!names.empty()) {
      return fmt::format(
          "Keine Treffer in aktiven Ordnern.{}\n⚠ Aber {} Treffer in INAKTIVEN Ordnern (KI-Zugriff deaktiviert): "
          "{}\nAktiviere den KI-Schalter in Tarvo, um darauf zuzugreifen.",
          note, names.size(), join_names(names));
    }
  }
  return fmt::format("Keine Treffer fuer '{}' (in {}).{}", request.query, kind, note);
}

}  // namespace

mcp::ToolOutcome search_in_files(const mcp::CallRecord& call,
                                 const std::function<std::chrono::steady_clock::time_point()>& now) {
  auto query = mcp::text_argument(call.arguments, "query");
  if (!query) return mcp::missing_argument("query");
  if (!call.snapshot) return mcp::tool_error(mcp::RpcCode::kStateError, call.snapshot_error);
  const core::StateSnapshot& snapshot = *call.snapshot;

  SearchRequest request;
  request.query = *query;
  request.needle = core::to_lower(*query);
  request.folder = std::string(core::trim_white_space(mcp::text_argument(call.arguments, "folder").value_or("")));
  if (!request.folder.empty()) request.folder_filter = folder_filter(request.folder, snapshot);
  request.extension = core::to_lower(mcp::text_argument(call.arguments, "file_extension").value_or(""));
  request.name_only = mcp::bool_argument(call.arguments, "name_only").value_or(false);

  const Walk walk = walk_files(request, snapshot, now);
  return mcp::text_result(answer(request, walk, snapshot) + skipped_notes(walk));
}

mcp::ToolOutcome handle_search_in_files(const mcp::CallRecord& call) {
  return search_in_files(call, [] { return platform::monotonic_now(); });
}

}  // namespace tarvo::tools_read
