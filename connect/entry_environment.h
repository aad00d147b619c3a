// The environment our server entry carries in a client's file. An AI client starts the
// servers of its file with a small environment of its own (the official MCP SDK passes
// only HOME, PATH, SHELL and TERM), so a server started from our entry would compute its
// app-data folder and sealing key from HOME alone. Where this desktop app runs with other
// folders (APPDATA, XDG_DATA_HOME or XDG_CONFIG_HOME set), the entry names them, so the
// client reaches this Tarvo's shares and credentials and not an empty twin.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarvo::connect {

// Variable name and value, by name.
using EntryEnvironment = std::vector<std::pair<std::string, std::string>>;

// The variables whose value differs from what a server started with HOME alone would
// compute (platform::folder_variables_beyond_home); empty in the usual set-up, where the
// entry then stays without an environment.
EntryEnvironment entry_environment();

}  // namespace tarvo::connect
