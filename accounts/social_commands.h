// The social accounts' page commands as rows (core/command_rows.h):
//   get_social_connectors                      -> array of rows (social_connectors.h)
//   disconnect_social {provider, accountId?}   -> null
//   set_social_enabled {provider, accountId, enabled} -> null
//   linkedin_add_org {accountId, orgId, orgName}      -> null
//   start_social_auth {provider}               -> {account, account_id} (social_sign_in.h);
//       a task on the pool for blocking work
//   cancel_social_auth                         -> bool: a waiting sign-in was cancelled
//   linkedin_list_orgs {accountId}             -> array of {org_id, org_name}; a task
// (social_connectors_dir is the apps library's: apps/social_bridges.h.) get_social_token
// has no row: an access token never reaches a page.
#pragma once

#include <span>

#include "core/command_rows.h"

namespace tarvo::accounts {

std::span<const core::CommandRow> social_page_commands();

}  // namespace tarvo::accounts
