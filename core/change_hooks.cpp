// The installed policy check and backup step, each behind its own mutex.
#include "core/change_hooks.h"

#include <mutex>
#include <utility>

namespace tarvo::core {
namespace {

std::mutex g_mutex;
TeamPolicyCheck g_policy_check;
BackupBeforeChange g_backup;

template <class Hook>
Hook copy_of(const Hook& hook) {
  std::lock_guard lock(g_mutex);
  return hook;
}

}  // namespace

void install_team_policy_check(TeamPolicyCheck check) {
  std::lock_guard lock(g_mutex);
  g_policy_check = std::move(check);
}

std::optional<RpcFailure> team_policy_check(const std::string& path, const std::string& operation) {
  // Called outside the lock: the check fetches the policy and takes the state cache.
  TeamPolicyCheck check = copy_of(g_policy_check);
  return check ? check(path, operation) : std::nullopt;
}

void install_backup_before_change(BackupBeforeChange backup) {
  std::lock_guard lock(g_mutex);
  g_backup = std::move(backup);
}

Result<std::optional<std::string>> backup_before_change(const std::string& path) {
  BackupBeforeChange backup = copy_of(g_backup);
  if (!backup) return std::optional<std::string>();
  return backup(path);
}

}  // namespace tarvo::core
