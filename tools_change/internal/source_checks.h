// The checks move_file and rename_file make on the file or folder they take away: inside
// an active item, green or teal, no backup copy, no shared root, present; first on the
// path as written, then on the name in its opened folder, where it really lies. The two
// tools word the refusals each in their own way.
#pragma once

#include <string>
#include <variant>

#include "core/state_records.h"
#include "mcp/tool_result.h"
#include "platform/disk_changes.h"
#include "tools_change/internal/placed_names.h"

namespace tarvo::tools_change::internal {

// The refusal texts, without the leading "⚠ ". `level` has one "{}" for the level,
// `missing` one for the path.
struct SourceTexts {
  const char* outside;
  const char* level;
  const char* backup;
  const char* root;
  const char* missing;
};

struct CheckedSource {
  PlacedName place;
  platform::EntryInfo entry;
  core::StoredLevel level;  // the stricter of the levels as written and where it really lies
};

// The checks in the order of the tools: active item, level, backup copy, shared root,
// presence; then the same on the real place of the name in its opened folder. A shared
// root is also recognised where an item really lies (reached through a link).
// "Konnte Elternverzeichnis nicht ermitteln" is error -32004.
std::variant<CheckedSource, mcp::ToolOutcome> check_source(const std::string& path, const core::StateSnapshot& snapshot,
                                                          const SourceTexts& texts);


}  // namespace tarvo::tools_change::internal
