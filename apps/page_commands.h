// The apps library's page commands as rows (core/command_rows.h): the app entries and the
// switches of their tools (app_entries.h). Every one runs as a task of the desktop's
// runtime, arguments taken at its start; the desktop shell lists the names in its order.
#pragma once

#include <span>

#include "core/command_rows.h"

namespace tarvo::apps {

// The rows, with their argument keys ("?" optional: absent or null is not given) and
// answers (texts of app_entries.h):
//   get_apps                                 -> the apps, secret env values masked
//   add_app {name, command, args, env?}      -> null
//   remove_app {name}                        -> null
//   toggle_app {name, enabled}               -> null
//   get_app_permissions                      -> the stored "app_permissions" value, or {}
//   set_app_permissions {name, perms}        -> null (perms: an object of booleans)
std::span<const core::CommandRow> page_commands();

}  // namespace tarvo::apps
