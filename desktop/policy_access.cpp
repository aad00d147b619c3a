#include "desktop/policy_access.h"

#include <mutex>
#include <utility>

#include "core/team_policy_fetch.h"

namespace tarvo::desktop {

using core::effective_team_policy;

namespace {

std::mutex g_mutex;
PolicyEditRightsSource g_source;

std::optional<PolicyEditRights> rights_in_force() {
  auto policy = effective_team_policy();
  if (!policy) return std::nullopt;
  return PolicyEditRights{policy->user_can_add_folders, policy->user_can_change_permissions};
}

}  // namespace

std::optional<PolicyEditRights> effective_policy_edit_rights() {
  PolicyEditRightsSource source;
  {
    std::lock_guard lock(g_mutex);
    source = g_source;
  }
  // Called outside the lock: the source may fetch the policy and take the state cache.
  return source ? source() : rights_in_force();
}

void set_policy_edit_rights_source(PolicyEditRightsSource source) {
  std::lock_guard lock(g_mutex);
  g_source = std::move(source);
}

}  // namespace tarvo::desktop
