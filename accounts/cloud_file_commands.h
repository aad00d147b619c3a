// The page commands of cloud browsing and the Drive picker as rows (core/command_rows.h);
// each body blocks on the network, so each runs on the shell's pool, and a fault there
// reaches the page as the command's own text.
//   browse_cloud_dir {path}               -> array of {name, path, is_dir} (cloud_browse.h);
//       a fault: "Worker-Thread abgebrochen: {}"
//   open_cloud_in_browser {path}          -> null (cloud_browse.h); the same fault text
//   start_gdrive_picker {mode, parentId?} -> array of {id, name, is_folder} (drive_picker.h);
//       a fault: "Picker Worker-Thread abgebrochen: {}"
#pragma once

#include <span>

#include "core/command_rows.h"

namespace tarvo::accounts {

std::span<const core::CommandRow> cloud_file_commands();

}  // namespace tarvo::accounts
