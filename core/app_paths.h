// The app-data folder every Tarvo process shares, the state file's path (with the
// one-time rename of the earlier "zub-state.json"), and the desktop app's heartbeat file
// tarvo-gui.lock. Nothing here creates the folder except where a function says so.
#pragma once

#include <string>

#include "platform/result.h"

namespace tarvo::core {

inline constexpr const char* kAppFolderName = "studio.velmar.zub";

// The per-user data folder joined with "studio.velmar.zub". Error "APPDATA nicht
// gefunden" when no per-user data folder can be found. Creates nothing.
Result<std::string> app_data_dir();

// app_data_dir() joined with "tarvo-state.json"; the error of app_data_dir passed on.
// When "tarvo-state.json" is missing and "zub-state.json" exists, the old file is first
// renamed to the new name (a failed rename is ignored).
Result<std::string> state_file_path();

// app_data_dir() joined with `name`; the error of app_data_dir passed on.
Result<std::string> app_data_file(const std::string& name);

// Writes the current Unix seconds as decimal text (no line end) to tarvo-gui.lock,
// replacing the file. Every failure is ignored; the folder is not created.
void write_gui_lock();

}  // namespace tarvo::core
