// The app-data folder every Tarvo process shares, the state file's path (with the
// one-time rename of the earlier "zub-state.json"), and the desktop app's heartbeat file
// tarvo-gui.lock. Nothing here creates the folder except state_file_path_for_app.
// The folder holds the user's shares, levels, log, knowledge and tokens, so it is the
// user's alone: every time it is named here it is marked private for the platform
// (platform/private_folder.h), which then makes whatever it creates there 0600 (folders
// 0700), and each mode's start puts right a folder made before with wider modes.
#pragma once

#include <string>

#include "platform/result.h"

namespace tarvo::core {

inline constexpr const char* kAppFolderName = "studio.velmar.zub";

// The per-user data folder joined with "studio.velmar.zub", marked private for this
// process. Error "APPDATA nicht gefunden" when no per-user data folder can be found.
// Creates nothing.
Result<std::string> app_data_dir();

// Run first at the start of every mode: marks the app-data folder private and, when it
// exists, takes the rights of group and others away from it and from the files and
// folders directly in it (platform::restrict_private_folder: never through a link, only
// the user's own entries; the owner's execute bit, as on the tunnel client, stays). When
// that changed anything, one line "[TARVO] Zugriffsrechte im App-Datenordner auf den
// Besitzer beschraenkt ({n} Eintraege): {folder}" goes to standard error; when the folder
// could not be read, "[TARVO] Zugriffsrechte im App-Datenordner nicht pruefbar: {}". Else
// nothing is written. Without a per-user data folder nothing happens.
void prepare_app_data_folder();

// app_data_dir() joined with "tarvo-state.json"; the error of app_data_dir passed on.
// When "tarvo-state.json" is missing and "zub-state.json" exists, the old file is first
// renamed to the new name (a failed rename is ignored).
Result<std::string> state_file_path();

// app_data_dir() joined with "tarvo-state.json", without looking at the disk: for a caller
// that looks at the file anyway and calls state_file_path only when it is missing.
Result<std::string> state_file_location();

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
