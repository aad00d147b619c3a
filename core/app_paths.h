// The app-data folder every Tarvo process shares, the state file's path (with the
// one-time rename of the earlier "zub-state.json"), and the desktop app's heartbeat file
// tarvo-gui.lock. Nothing here creates the folder except state_file_path_for_app.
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

// The same file for the desktop app's commands that read or save the pages' state: the
// app-data folder is created first (with every missing folder above it), then as
// state_file_path. Errors: "App-Datenverzeichnis nicht gefunden: {}" with the error of
// app_data_dir; "Konnte Verzeichnis nicht erstellen: {}" with the system's text.
Result<std::string> state_file_path_for_app();

// app_data_dir() joined with `name`; the error of app_data_dir passed on.
Result<std::string> app_data_file(const std::string& name);

// Writes the current Unix seconds as decimal text (no line end) to tarvo-gui.lock,
// replacing the file. Every failure is ignored; the folder is not created.
void write_gui_lock();

}  // namespace tarvo::core
