// The order of the pages' commands: every name the main window's pages may call, in the
// order the handler compares them. The facts of each command (how its body runs, its
// argument keys, its body) are a row of the library that owns it (core/command_rows.h):
// desktop, tools_change, connect, apps and the shell's own pickers hand theirs in, and
// the table finds each name's row among them. A name without a row is a command whose
// library is not part of this build: it answers exactly like an unknown name, so the
// rows fill in as those libraries land (accounts, the tunnel, the updater).
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "core/command_rows.h"
#include "core/json.h"

namespace tarvo::shell {

using core::BodyKind;
using core::CommandEnv;
using core::CommandRow;
using core::Json;

// All 91 names, in the handler's order.
std::span<const std::string_view> command_names();

// Every row the libraries hand in, in the order they come (desktop, tools_change,
// connect, apps, the shell's pickers). Each names one of command_names(), and no name twice.
std::span<const CommandRow* const> library_rows();

// The row of a listed name (case and spaces count), or null: a name not in the list, or
// one whose library is not part of this build.
const CommandRow* find_command(std::string_view name);

}  // namespace tarvo::shell
