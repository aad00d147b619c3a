// The two team-policy switches that the save merge of the pages needs, read through one
// narrow accessor so that the merge does not depend on how the policy is fetched and
// cached. By default they come from the policy in force (effective_team_policy,
// team_policy_fetch.h); tests install a fixed answer instead.
#pragma once

#include <functional>
#include <optional>

namespace tarvo::desktop {

// The policy's "user_can_add_folders" and "user_can_change_permissions" as the document
// gives them: absent when the document has no bool there. Only an explicit false
// restricts.
struct PolicyEditRights {
  std::optional<bool> user_can_add_folders;
  std::optional<bool> user_can_change_permissions;
};

// The rights of the team policy in force for this user, or nothing when no policy is in
// force (or none can be obtained: the gates fail open). Never fails.
std::optional<PolicyEditRights> effective_policy_edit_rights();

// Installs where the rights come from in place of the policy in force (a test seam).
// nullptr puts the default back: the rights of effective_team_policy.
using PolicyEditRightsSource = std::function<std::optional<PolicyEditRights>()>;
void set_policy_edit_rights_source(PolicyEditRightsSource source);

}  // namespace tarvo::desktop
