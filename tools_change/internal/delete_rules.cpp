/*
 * Supplies the checks and texts for judging a delete request. The name-based functions all rest on
 * split_last_component, so they agree on which entry a path means; only fingerprint_at goes to the
 * disk.
 */
#include "tools_change/internal/delete_rules.h"

#include <fmt/format.h>

#include <array>

#include "core/path_text.h"
#include "core/resolver.h"
#include "core/unicode.h"
#include "platform/safe_open.h"

namespace tarvo::tools_change::internal {

PathParts split_last_component(std::string_view path) {
  // Endings are peeled one at a time, since removing one can uncover another: "/a/b/./" becomes
  // "/a/b/." and then "/a/b". The size checks keep "/" and "/." from being cut to nothing.
  for (;;) {
    if (path.size() > 1 && path.back() == '/') {
      path.remove_suffix(1);
    } else if (path.size() > 2 && path.ends_with("/.")) {
      path.remove_suffix(2);
    } else {
      break;
    }
  }
  if (path == "/") return {"/", ""};
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(path)};
  // A slash at position 0 is the folder itself, so "/a" gives "/" and "a".
  return {slash == 0 ? std::string("/") : std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

Result<platform::EntryFingerprint> fingerprint_at(const std::string& path) {
  const PathParts parts = split_last_component(path);
  // Opening the folder first lets the fingerprint be taken by name inside it.
  auto folder = platform::open_file(parts.folder, platform::OpenFor::kReading);
  if (!folder) return Error(folder.error());
  return platform::entry_fingerprint_in(*folder, parts.name);
}

std::string request_file_name(std::string_view path) {
  PathParts parts = split_last_component(path);
  if (parts.name.empty() || parts.name == "." || parts.name == "..") return std::string(path);
  return parts.name;
}

bool is_system_file_name(std::string_view path) {
  constexpr std::array<std::string_view, 4> kSystemFiles = {"tarvo-state.json", "knowledge.db", "pending-deletes.json",
                                                            "delete-log.txt"};
  PathParts parts = split_last_component(path);
  // Such a path has no name of its own to compare, so it is not counted as a system file.
  if (parts.name.empty() || parts.name == "." || parts.name == "..") return false;
  const std::string lower = core::to_lower(parts.name);
  for (std::string_view name : kSystemFiles) {
    if (lower == name) return true;
  }
  return false;
}

bool level_allows_delete(const core::StoredLevel& level) { return core::allows_change(level); }

std::string level_refusal(const core::StoredLevel& level, std::string_view path) {
  return fmt::format("Blockiert: Berechtigung '{}' (min. gruen). Datei: {}", level, core::shown_path(path));
}

}  // namespace tarvo::tools_change::internal
