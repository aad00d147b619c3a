// Codex's config.toml read with a real TOML reader (toml++, TOML 1.0) to check the
// line-by-line edit of our table before anything is written: the edit keeps the user's
// text as written, and this says whether the result still holds what the user's file
// held, with only our table changed. The only file that includes toml++ (header-only,
// built without exceptions), so the program links no TOML library and parses TOML
// nowhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvo::connect::internal {

// Our server entry as it must stand under mcp_servers.tarvo: a table of exactly these two
// members, and the table "env" of exactly these texts when `env` is not empty.
struct TomlEntry {
  std::string command;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
};

enum class TomlVerdict {
  kSame,           // only our table changed, and as intended
  kOldUnreadable,  // the text before the edit is no TOML document
  kNewUnreadable,  // the edited text is none
  kChanged,        // something else changed, or our table is not as intended
};

struct TomlJudgement {
  TomlVerdict verdict = TomlVerdict::kSame;
  // The reader's message "Zeile {line}, Spalte {column}: {description}" for an unreadable
  // text; for kChanged the dotted key that differs (quoted where it is no bare key).
  std::string detail;
};

// Reads both texts as TOML documents and compares them: every key except the table
// mcp_servers.tarvo must hold the same value of the same type in both (a float NaN equals
// a NaN; a table mcp_servers left empty without ours counts as absent on either side);
// in `new_text` the table mcp_servers.tarvo must be exactly `entry` or, without one,
// absent. Never fails; the verdict says what was found first, in that order.
TomlJudgement judge_entry_edit(std::string_view old_text, std::string_view new_text,
                               const std::optional<TomlEntry>& entry);

}  // namespace tarvo::connect::internal
