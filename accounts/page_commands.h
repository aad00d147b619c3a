// The accounts library's page commands as rows (core/command_rows.h). The desktop shell
// lists the names in its order.
//   get_cloud_connectors                             -> array of rows (cloud_connectors.h)
//   start_cloud_auth {provider, clientId}            -> e-mail or "Verbunden" (cloud_sign_in.h);
//       a task on the pool for blocking work; clientId has no effect
//   disconnect_cloud {provider}                      -> null (cloud_connectors.h)
//   add_cloud_folder {path, name, driveId?, isFile?} -> null (cloud_paths.h)
//   remove_cloud_folder {path}                       -> null (cloud_paths.h)
#pragma once

#include <span>

#include "core/command_rows.h"

namespace tarvo::accounts {

std::span<const core::CommandRow> page_commands();

}  // namespace tarvo::accounts
