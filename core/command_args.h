// Taking one page command's argument out of the one JSON value a page call carries: the
// argument names its key and the variable it fills, and the variable's type says the
// kind. The key is the argument's name as the pages send it (lower camel case), compared
// exactly; a missing or mistyped argument rejects the whole call before the command's
// body runs, with the texts the pages have always received ("invalid args `{}` for
// command `{}`: {}"). The descriptions of a mismatch follow the JSON reader's wording
// (core/json_mismatch.h). Every command row reads its arguments through this, key by key
// in declared order (command_rows.h), whichever library owns the command.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::core {

// Reads the argument `key` of `command` from `args` (an object as the pages send it; any
// other value has no keys) into `into`, one overload per kind: bool, text, uint64_t,
// int64_t, a list of texts and an object of texts or of booleans (a std::map by name); a
// std::optional of one of them is an optional argument
// (absent or null leave it empty). Errors:
//   - "invalid args `<key>` for command `<command>`: command <command> missing required
//     key <key>" when a required key is absent;
//   - "invalid args `<key>` for command `<command>`: <description>" when the value has
//     another kind (null included, for a required one) or does not fit (a negative
//     number for an unsigned one: "invalid value: integer `-1`, expected u64").
Result<void> read_command_arg(std::string_view command, const Json& args, std::string_view key, bool& into);
Result<void> read_command_arg(std::string_view command, const Json& args, std::string_view key, std::string& into);
Result<void> read_command_arg(std::string_view command, const Json& args, std::string_view key, uint64_t& into);
Result<void> read_command_arg(std::string_view command, const Json& args, std::string_view key, int64_t& into);
Result<void> read_command_arg(std::string_view command, const Json& args, std::string_view key,
                              std::vector<std::string>& into);
Result<void> read_command_arg(std::string_view command, const Json& args, std::string_view key,
                              std::map<std::string, bool>& into);
Result<void> read_command_arg(std::string_view command, const Json& args, std::string_view key,
                              std::map<std::string, std::string>& into);
Result<void> read_command_arg(std::string_view command, const Json& args, std::string_view key,
                              std::optional<bool>& into);
Result<void> read_command_arg(std::string_view command, const Json& args, std::string_view key,
                              std::optional<std::string>& into);
Result<void> read_command_arg(std::string_view command, const Json& args, std::string_view key,
                              std::optional<uint64_t>& into);
Result<void> read_command_arg(std::string_view command, const Json& args, std::string_view key,
                              std::optional<int64_t>& into);
Result<void> read_command_arg(std::string_view command, const Json& args, std::string_view key,
                              std::optional<std::map<std::string, std::string>>& into);

// A command's answer from what its body returned: null for a body without a value, else
// the value; an error as it stands, its kind kept for the page (shell/invoke_handler.h).
inline Result<Json> command_answer(const Result<void>& done) {
  if (!done) return done.failure();
  return Json(nullptr);
}

template <class T>
Result<Json> command_answer(Result<T> done) {
  if (!done) return done.failure();
  return Json(std::move(*done));
}

}  // namespace tarvo::core
