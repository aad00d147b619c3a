// The two checks and steps that the access gates need from code that is not core's to
// own: the team policy's verdict on one operation, and the backup taken before a "teal"
// file is replaced (the changing tools' subsystem, above core). Their owners install them
// at start-up; until then the policy permits everything and no backup is taken. Install
// once, before another thread can call.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/rpc_failure.h"
#include "platform/result.h"

namespace tarvo::core {

// The team policy's verdict on `operation` ("write", "create", "delete", "app_proxy") for
// `path` as the client sent it: nothing when it may go ahead, else the refusal (code
// -32005, its message the policy's refusal text).
using TeamPolicyCheck = std::function<std::optional<RpcFailure>(const std::string& path, const std::string& operation)>;

// Replaces the policy check; nullptr: everything is permitted.
void install_team_policy_check(TeamPolicyCheck check);

// Asks the installed check; nothing (permitted) when none is installed.
std::optional<RpcFailure> team_policy_check(const std::string& path, const std::string& operation);

// Copies the file at `path`, about to be replaced, into its backup folder and records it
// in the state's "backups": the copy's path, nothing when no copy was made (e.g. the path
// is itself a backup copy), or the error text.
using BackupBeforeChange = std::function<Result<std::optional<std::string>>(const std::string& path)>;

// Replaces the backup step; nullptr: no copy is made.
void install_backup_before_change(BackupBeforeChange backup);

// Runs the installed backup step; nothing (no copy) when none is installed.
Result<std::optional<std::string>> backup_before_change(const std::string& path);

}  // namespace tarvo::core
