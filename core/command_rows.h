// One row per page command, declared by the library that owns the command: its name,
// how its body runs, the keys of its arguments and the body. The row binds the keys to
// the body's parameters, so a command's facts stand in one place: the reader takes each
// key in declared order into the parameter of the same position (command_args.h says the
// kinds and the rejection texts), and the body receives the values. Each library hands
// its rows to the desktop shell (desktop/page_commands.h, tools_change/page_commands.h,
// connect/page_commands.h, apps/page_commands.h, accounts/page_commands.h, and the shell's
// own pickers); the shell keeps only the order
// of the names and runs a row as its kind says (shell/invoke_handler.h).
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/command_args.h"
#include "core/json.h"
#include "platform/result.h"

namespace tarvo::core {

struct KnowledgeDb;

// How a command's body runs (shell/invoke_handler.h says where each kind answers).
enum class BodyKind {
  kInline,          // on the thread that delivers page calls, answered before returning
  kTask,            // a task of the runtime; arguments taken at its start
  kBlockingTask,    // a task whose body runs on the pool for blocking work
  kBlockingInOrder, // on the pool for blocking work, one call of the command at a time,
                    // answered in the order the calls came (as inline calls would be)
  kInlineDetached,  // inline; the body itself starts a detached thread and answers at once
};

// What the desktop app hands to every command besides the page's arguments. It outlives
// every call (the desktop app keeps it for the life of the process).
struct CommandEnv {
  // The desktop state: the knowledge store opened at start-up; null or empty makes the
  // knowledge commands answer "Datenbank nicht initialisiert".
  KnowledgeDb* knowledge = nullptr;
};

// What a command answers: a value, or a large one already written as compact JSON (a
// body returning Result<CompactJson>), which the shell hands on without a tree.
using CommandAnswer = std::variant<Json, CompactJson>;

// A call's arguments, read and bound to its command's body: running it answers the
// command's result (null for none) or its error text. A body may throw only by fault
// (the shell's handler turns that into an error answer).
using BoundCommand = std::function<Result<CommandAnswer>(CommandEnv& env)>;

// The answer as a value, a written one read back: for callers that want the tree (the
// libraries' tests, a transport that has no use for the text). Error: the answer's, or
// the reader's text should a writer have written no JSON.
inline Result<Json> answer_value(Result<CommandAnswer> answer) {
  if (!answer) return Error(answer.failure());
  if (auto* value = std::get_if<Json>(&*answer)) return std::move(*value);
  return parse_json(std::get<CompactJson>(*answer).text);
}

struct CommandRow {
  std::string_view name;        // as the pages call it, compared exactly
  BodyKind kind;
  std::vector<std::string_view> keys;  // the argument keys, in the order they are read
  // Reads the call's value (an object as the pages send it; anything else has no keys;
  // keys not declared are ignored) key by key and binds the values to the body. Error:
  // the reader's text for the first key that fails; the body is then never run.
  std::function<Result<BoundCommand>(const Json& args)> read;
};

namespace detail {

inline Result<CommandAnswer> as_answer(Result<Json> answer) {
  if (!answer) return Error(answer.failure());
  return CommandAnswer(std::in_place_index<0>, std::move(*answer));
}
inline Result<CommandAnswer> as_answer(Result<CompactJson> answer) {
  if (!answer) return Error(answer.failure());
  return CommandAnswer(std::in_place_index<1>, std::move(*answer));
}

// The value types of a body's parameters after its first, the CommandEnv&.
template <class F>
struct CommandBodyValues : CommandBodyValues<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct CommandBodyValues<R (C::*)(CommandEnv&, A...) const> {
  using type = std::tuple<std::remove_cvref_t<A>...>;
};
template <class R, class... A>
struct CommandBodyValues<R (*)(CommandEnv&, A...)> {
  using type = std::tuple<std::remove_cvref_t<A>...>;
};

template <class Values, size_t N, size_t... I>
Result<void> read_command_values([[maybe_unused]] std::string_view name, [[maybe_unused]] const Json& args,
                                 [[maybe_unused]] const std::array<std::string_view, N>& keys,
                                 [[maybe_unused]] Values& values, std::index_sequence<I...>) {
  Result<void> read;
  (void)((read = read_command_arg(name, args, keys[I], std::get<I>(values)), read.ok()) && ...);
  return read;
}

template <size_t N, class Body>
CommandRow make_command_row(std::string_view name, BodyKind kind, std::array<std::string_view, N> keys, Body body) {
  using Values = typename CommandBodyValues<Body>::type;
  static_assert(std::tuple_size_v<Values> == N, "one key for each parameter of the body after the CommandEnv&");
  auto read = [name, keys, body](const Json& args) -> Result<BoundCommand> {
    Values values;
    if (auto taken = read_command_values(name, args, keys, values, std::make_index_sequence<N>()); !taken) {
      return Error(taken.error());
    }
    return BoundCommand([body, values = std::move(values)](CommandEnv& env) -> Result<CommandAnswer> {
      return as_answer(std::apply([&](const auto&... value) { return body(env, value...); }, values));
    });
  };
  return CommandRow{name, kind, std::vector<std::string_view>(keys.begin(), keys.end()), std::move(read)};
}

}  // namespace detail

// A row whose body takes no arguments: `body` is Result<Json>(CommandEnv&); whatever the
// page sends is ignored.
template <class Body>
CommandRow command_row(std::string_view name, BodyKind kind, Body body) {
  return detail::make_command_row<0>(name, kind, {}, std::move(body));
}

// A row whose body takes one argument per key: `body` is
// Result<Json>(CommandEnv&, const T1&, const T2&, ...), or Result<CompactJson>(...), with
// T1 the kind of keys[0], and so on (the kinds command_args.h reads). A count of keys other than the body's arguments
// does not compile.
template <size_t N, class Body>
CommandRow command_row(std::string_view name, BodyKind kind, const std::string_view (&keys)[N], Body body) {
  std::array<std::string_view, N> key_array;
  for (size_t i = 0; i < N; ++i) key_array[i] = keys[i];
  return detail::make_command_row<N>(name, kind, key_array, std::move(body));
}

}  // namespace tarvo::core
