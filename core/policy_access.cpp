#include "core/policy_access.h"

#include <mutex>
#include <utility>

namespace tarvo::core {
namespace {

std::mutex g_mutex;
PolicyEditRightsSource g_source;

}  // namespace

std::optional<PolicyEditRights> effective_policy_edit_rights() {
  PolicyEditRightsSource source;
  {
    std::lock_guard lock(g_mutex);
    source = g_source;
  }
  // Called outside the lock: the source may fetch the policy and take the state cache.
  return source ? source() : std::nullopt;
}

void set_policy_edit_rights_source(PolicyEditRightsSource source) {
  std::lock_guard lock(g_mutex);
  g_source = std::move(source);
}

}  // namespace tarvo::core
