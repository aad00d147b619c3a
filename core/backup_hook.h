// The backup taken before a "teal" file is replaced. The step belongs to the changing
// tools (above core), but the gate that replaces files (core/access_gates.h) must run
// it, so the owner installs it at start-up; until then no copy is made. Install once,
// before another thread can call.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/state_records.h"
#include "platform/result.h"
#include "platform/safe_open.h"

namespace tarvo::core {

// Copies the file about to be replaced, named `path` and already opened and judged by
// the change as `opened`, into its backup folder and records it in the state's
// "backups": the copy's path, nothing when no copy was made (e.g. the path is itself a
// backup copy), or the error text. The copy is made from `opened`, never from what the
// path leads to by then, so a link swapped meanwhile cannot skip or redirect it; the
// levels and backup records it goes by are those of `snapshot`, the state the change was
// judged with.
using BackupBeforeChange = std::function<Result<std::optional<std::string>>(
    const std::string& path, const platform::OpenedFile& opened, const StateSnapshot& snapshot)>;

// Replaces the backup step; nullptr: no copy is made.
void install_backup_before_change(BackupBeforeChange backup);

// Runs the installed backup step; nothing (no copy) when none is installed.
Result<std::optional<std::string>> backup_before_change(const std::string& path, const platform::OpenedFile& opened,
                                                        const StateSnapshot& snapshot);

}  // namespace tarvo::core
