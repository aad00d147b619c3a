// The process environment and the per-user folders derived from it. On Windows the
// program reads %APPDATA%; here the same role falls to APPDATA when it is set (tests and
// portable set-ups use it), else the XDG data folder, else ~/.local/share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace tarvo::platform {

// The variable's value, or nothing when it is unset or not valid UTF-8.
std::optional<std::string> env_text(const char* name);

// The per-user folder under which the app-data folder lives: APPDATA when set and not
// empty, else $XDG_DATA_HOME when set and absolute, else $HOME/.local/share; nothing when
// none of them gives a folder. Creates nothing.
std::optional<std::string> roaming_data_dir();

// The per-user configuration folder: $XDG_CONFIG_HOME when set and absolute, else
// $HOME/.config; nothing without either. Creates nothing.
std::optional<std::string> user_config_dir();

// The variables a process of this user started with HOME alone (as AI clients start their
// servers: the official MCP SDK passes only HOME, PATH, SHELL and TERM) needs to find the
// same per-user folders as this one, as name and value, by name: APPDATA (when set and
// not empty) or else XDG_DATA_HOME when roaming_data_dir is not $HOME/.local/share, and
// XDG_CONFIG_HOME when user_config_dir is not $HOME/.config. Empty when both are the
// defaults. Folders are compared without a trailing "/".
std::vector<std::pair<std::string, std::string>> folder_variables_beyond_home();

// The user's download folder: $XDG_DOWNLOAD_DIR when set and absolute, else the line
// XDG_DOWNLOAD_DIR="…" of user-dirs.dirs in the configuration folder ("$HOME/" at its
// start stands for the home folder; a relative one is ignored), else $HOME/Downloads;
// nothing without any of them. Creates nothing.
std::optional<std::string> user_download_dir();

// The arguments this process was started with, argv[0] included (from /proc/self/cmdline).
// Error: the system's text.
Result<std::vector<std::string>> own_arguments();

// The absolute path of the running executable (links resolved). Error: the system's
// text.
Result<std::string> own_executable_path();

// This process's id.
uint32_t own_process_id();

}  // namespace tarvo::platform
