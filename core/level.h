// The traffic-light levels: the five the pages write, named once here, and StoredLevel, a
// level as the state holds it. A stored text that is none of the five (written by another
// version or by hand) is kept exactly as read: the resolver hands it on, answers and the
// activity log quote it, and it grants only what each caller's own test grants it, which
// is never more than a known level does. Texts are parsed once, where the state is read
// (core/state_records.h), and produced again only where an answer, log line or page needs them.
#pragma once

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarvo::core {

// From strictest to loosest: the order stricter_level (core/resolver.h) follows.
enum class Level { kRed, kYellow, kOrange, kTeal, kGreen };

// "red", "yellow", "orange", "teal", "green".
std::string_view level_text(Level level);

// The level whose text is exactly `text`, byte for byte: "Red", " red", "rot" and "" are
// none of them.
std::optional<Level> parse_level(std::string_view text);

// One of the five levels, or a stored text that is none of them, kept as read. A default
// one holds the empty text, which is no level.
class StoredLevel {
 public:
  StoredLevel() = default;
  StoredLevel(Level level) : known_(level) {}  // NOLINT: a level is a stored level

  // The level `text` names (parse_level), else that text unchanged.
  static StoredLevel from_text(std::string_view text);

  // The level, or nothing for a text that is none of the five.
  std::optional<Level> known() const { return known_; }
  // The text it was read from: level_text for a known level.
  std::string_view text() const { return known_ ? level_text(*known_) : std::string_view(unknown_); }

  bool operator==(const StoredLevel&) const = default;
  // Never true for a text that is none of the five.
  bool operator==(Level level) const { return known_ == level; }

 private:
  std::optional<Level> known_;
  std::string unknown_;  // the text as read, when it names no level
};

// "teal" or "green": the AI may change the file itself (after a backup for "teal").
bool allows_change(const StoredLevel& level);
// "orange", "teal" or "green": the AI may read the file and change at least a copy.
bool allows_copy(const StoredLevel& level);
// "red" or "yellow": nothing may be changed, not even a copy. Note that an unknown text is
// neither this nor allows_copy.
bool is_red_or_yellow(const StoredLevel& level);

}  // namespace tarvo::core

// Formats as the text: what answers and log lines quote.
template <>
struct fmt::formatter<tarvo::core::Level> : fmt::formatter<std::string_view> {
  auto format(tarvo::core::Level level, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(tarvo::core::level_text(level), context);
  }
};
template <>
struct fmt::formatter<tarvo::core::StoredLevel> : fmt::formatter<std::string_view> {
  auto format(const tarvo::core::StoredLevel& level, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(level.text(), context);
  }
};
