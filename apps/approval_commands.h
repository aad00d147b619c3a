// The approval queue's page commands as rows (core/command_rows.h), run as tasks of the
// desktop's runtime; the desktop shell lists the names in its order.
#pragma once

#include <span>

#include "core/command_rows.h"

namespace tarvo::apps {

// The rows (texts of app_approvals.h):
//   get_app_approvals                 -> the waiting requests and unseen notices
//   set_app_approval {id, decision}   -> null (decision "approve", "reject" or "seen")
std::span<const core::CommandRow> approval_commands();

}  // namespace tarvo::apps
