// Taking a desktop command's arguments out of the one JSON value a page call carries, in
// one call per command: each argument names its key and the variable it fills, and the
// variable's type says the kind. The key of each argument is its name as the pages send
// it (lower camel case), compared exactly; a missing or mistyped argument rejects the
// whole call before the command's body runs, with the texts the pages have always
// received ("invalid args `{}` for command `{}`: {}"). The descriptions of a mismatch
// follow the JSON reader's wording (core/json_mismatch.h). The commands of every library
// (desktop, tools_change, connect, apps, accounts) read their arguments through this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::desktop {

// One argument: its key and the variable its value goes into. The kinds are bool,
// std::string, uint64_t, int64_t and std::vector<std::string>; a std::optional of one
// of them makes the argument optional (absent or null leave it empty).
template <class T>
struct CommandArg {
  std::string_view key;
  T* into;
};

template <class T>
CommandArg<T> arg(std::string_view key, T& into) {
  return {key, &into};
}

namespace detail {
// Reads one argument of `command` into `into`, one overload per kind.
Result<void> read_command_arg(std::string_view command, const core::Json& args, std::string_view key, bool& into);
Result<void> read_command_arg(std::string_view command, const core::Json& args, std::string_view key, std::string& into);
Result<void> read_command_arg(std::string_view command, const core::Json& args, std::string_view key, uint64_t& into);
Result<void> read_command_arg(std::string_view command, const core::Json& args, std::string_view key, int64_t& into);
Result<void> read_command_arg(std::string_view command, const core::Json& args, std::string_view key, std::vector<std::string>& into);
Result<void> read_command_arg(std::string_view command, const core::Json& args, std::string_view key,
                              std::optional<bool>& into);
Result<void> read_command_arg(std::string_view command, const core::Json& args, std::string_view key,
                              std::optional<std::string>& into);
Result<void> read_command_arg(std::string_view command, const core::Json& args, std::string_view key,
                              std::optional<uint64_t>& into);
Result<void> read_command_arg(std::string_view command, const core::Json& args, std::string_view key,
                              std::optional<int64_t>& into);
}  // namespace detail

// Reads the arguments of `command` from `args` (an object as the pages send it; any
// other value has no keys) in the order given; the first that fails rejects the call,
// and nothing after it is read. Errors:
//   - "invalid args `<key>` for command `<command>`: command <command> missing required
//     key <key>" when a required key is absent;
//   - "invalid args `<key>` for command `<command>`: <description>" when the value has
//     another kind (null included, for a required one) or does not fit (a negative
//     number for an unsigned one: "invalid value: integer `-1`, expected u64").
template <class... T>
Result<void> read_command_args(std::string_view command, const core::Json& args, CommandArg<T>... fields) {
  Result<void> read;
  ((read = detail::read_command_arg(command, args, fields.key, *fields.into), read.ok()) && ...);
  return read;
}

// A command's answer from what its body returned: null for a body without a value, else
// the value; an error text as it stands.
inline Result<core::Json> command_answer(const Result<void>& done) {
  if (!done) return Error(done.error());
  return core::Json(nullptr);
}

template <class T>
Result<core::Json> command_answer(Result<T> done) {
  if (!done) return Error(done.error());
  return core::Json(std::move(*done));
}

}  // namespace tarvo::desktop
