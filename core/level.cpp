// The level texts and the parse of a stored one.
#include "core/level.h"

#include <array>

namespace tarvo::core {
namespace {

// Indexed by the enumerator's value in level_text, and the index is cast back to a Level in
// parse_level, so the order here must match the enumeration's: kOrange has the value 2 and
// kTexts[2] is "orange".
constexpr std::array<std::string_view, 5> kTexts = {"red", "yellow", "orange", "teal", "green"};

}  // namespace

std::string_view level_text(Level level) { return kTexts[static_cast<size_t>(level)]; }

std::optional<Level> parse_level(std::string_view text) {
  for (size_t i = 0; i < kTexts.size(); ++i) {
    if (kTexts[i] == text) return static_cast<Level>(i);
  }
  return std::nullopt;
}

StoredLevel StoredLevel::from_text(std::string_view text) {
  if (std::optional<Level> level = parse_level(text)) return *level;
  // known_ stays empty here, so comparing the result with any Level gives false and text() returns
  // the stored spelling.
  StoredLevel unknown;
  unknown.unknown_ = std::string(text);
  return unknown;
}

bool allows_change(const StoredLevel& level) { return level == Level::kTeal || level == Level::kGreen; }

bool allows_copy(const StoredLevel& level) { return level == Level::kOrange || allows_change(level); }

bool is_red_or_yellow(const StoredLevel& level) { return level == Level::kRed || level == Level::kYellow; }

}  // namespace tarvo::core
