// The apps library's page commands as rows (core/command_rows.h): the app entries and the
// switches of their tools (app_entries.h), and the one-off children (one_off_apps.h).
// The first six run as tasks of the desktop's runtime, the one-off children on its pool
// for blocking work; arguments are taken at the start. The desktop shell lists the names
// in its order.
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
//   test_app {command, args, env}            -> "Verbindung erfolgreich! Server: {}"
//   run_setup {command, args}                -> "Setup erfolgreich."
//   list_app_tools {name}                    -> the app's "tools" as it sent them
std::span<const core::CommandRow> page_commands();

}  // namespace tarvo::apps
