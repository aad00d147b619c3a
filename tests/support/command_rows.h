// Running a library's page command rows the way the desktop shell runs them, for the
// libraries' own tests: the row of a name among the library's rows, its arguments read,
// then its body, on the calling thread whatever the row's kind.
#pragma once

#include <fmt/format.h>

#include <span>
#include <string_view>

#include "core/command_rows.h"

namespace tarvo::testing {

// The answer of `name` among `rows`: "Command <name> not found" when no row has the name,
// the reader's text for a rejected argument, else the body's answer.
inline Result<core::Json> run_command(std::span<const core::CommandRow> rows, std::string_view name,
                                      const core::Json& args, core::CommandEnv& env) {
  for (const core::CommandRow& row : rows) {
    if (row.name != name) continue;
    auto bound = row.read(args);
    if (!bound) return Error(bound.error());
    return core::answer_value((*bound)(env));
  }
  return Error(fmt::format("Command {} not found", name));
}

}  // namespace tarvo::testing
