// Levels in the tests' tables are written as the state file writes them: a table's
// expected text compares with a resolved level, and a map of texts becomes the stored
// levels the way the state reader makes them (StoredLevel::from_text), unknown texts kept.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "core/level.h"

namespace tarvo::core {

inline bool operator==(const StoredLevel& level, std::string_view text) { return level.text() == text; }
inline std::ostream& operator<<(std::ostream& out, const StoredLevel& level) { return out << level.text(); }

}  // namespace tarvo::core

namespace tarvo::testing {

using LevelTexts = std::map<std::string, std::string>;

inline std::map<std::string, core::StoredLevel> stored_levels(const LevelTexts& texts) {
  std::map<std::string, core::StoredLevel> levels;
  for (const auto& [path, text] : texts) levels.emplace(path, core::StoredLevel::from_text(text));
  return levels;
}

}  // namespace tarvo::testing
