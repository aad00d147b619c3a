// The process environment and the per-user folders derived from it. On Windows the
// program reads %APPDATA%; here the same role falls to APPDATA when it is set (tests and
// portable set-ups use it), else the XDG data folder, else ~/.local/share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// The absolute path of the running executable (links resolved). Error: the system's
// text.
Result<std::string> own_executable_path();

// This process's id.
uint32_t own_process_id();

}  // namespace tarvo::platform
