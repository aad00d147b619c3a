// The installed backup step, behind its own mutex.
#include "core/backup_hook.h"

#include <mutex>
#include <utility>

namespace tarvo::core {
namespace {

std::mutex g_mutex;
BackupBeforeChange g_backup;

}  // namespace

void install_backup_before_change(BackupBeforeChange backup) {
  std::lock_guard lock(g_mutex);
  g_backup = std::move(backup);
}

Result<std::optional<std::string>> backup_before_change(const std::string& path, const platform::OpenedFile& opened,
                                                        const StateSnapshot& snapshot) {
  BackupBeforeChange backup;
  {
    std::lock_guard lock(g_mutex);
    backup = g_backup;
  }
  // Run outside the lock: the step reads and writes the state file.
  if (!backup) return std::optional<std::string>();
  return backup(path, opened, snapshot);
}

}  // namespace tarvo::core
