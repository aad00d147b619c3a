// The accounts library's page commands as rows (core/command_rows.h). The desktop shell
// lists the names in its order.
//   add_cloud_folder {path, name, driveId?, isFile?} -> null (cloud_paths.h)
//   remove_cloud_folder {path}                       -> null (cloud_paths.h)
#pragma once

#include <span>

#include "core/command_rows.h"

namespace tarvo::accounts {

std::span<const core::CommandRow> page_commands();

}  // namespace tarvo::accounts
