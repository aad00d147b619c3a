// tarvo-app-approvals.json, the queue of app tool calls that wait for the user ("ask")
// and of notices of switched-off tools that were called ("blocked"): the file, its
// entries, and the steps that file, decide, claim, finish and prune them. The desktop
// process and every stdio MCP server share it.
//
// Every change is read-changed-written under an exclusive advisory lock on
// "tarvo-app-approvals.json.lock" beside it and written through a scratch file and a
// rename (mode 0600: the arguments of a call may be private), so no update is lost and
// no reader sees half a file. Readers that only read take no lock.
//
// An entry of kind "ask" names the server that filed it ("server", a random id of that
// process) and carries a keyed digest ("digest": HMAC-SHA-256 under a key derived from
// this user's sealing key, platform/user_seal.h) over its id, kind, app, tool, server and
// args. Only an entry whose digest holds can be approved, and the approval adds a second
// keyed mark ("approved_mark") over the id and the word "approved", so that the status
// alone, which anyone who can write the file can change, never makes an entry run. Only
// the filing server runs it, after it has claimed it ("running") under the lock, and it
// claims each id at most once in its life (a finished entry set back to "approved" and
// copies of an entry stay as they are). A line that another program wrote, one changed
// after it was filed, or one approved without the page's command, is never run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::apps {

inline constexpr size_t kMaxApprovalEntries = 100;
inline constexpr int64_t kApprovalRetentionMillis = 86'400'000;

// app_data_dir() joined with "tarvo-app-approvals.json"; the folder is not created.
// Error: the text of app_data_dir.
Result<std::string> app_approvals_path();

// The entries, oldest first. A missing, blank, invalid or non-array file is an empty
// list. Errors: the text of app_data_dir; "App-Approvals lesen: {}" with the system's
// text when the existing file cannot be read (or is not UTF-8).
Result<std::vector<core::Json>> load_app_approvals();

// Writes the whole list, pretty-printed, over the file (scratch file and rename). The
// caller holds the lock when it read the list first (edit_app_approvals does both).
// Errors: the text of app_data_dir; "App-Approvals speichern: {}" with the system's text.
Result<void> save_app_approvals(const std::vector<core::Json>& entries);

// Under the lock: loads the list, runs `change` on it, and saves it when `change`
// answers true. Errors: those of load and save; "App-Approvals speichern: {}" when the
// lock cannot be taken (the folder is missing, ...).
Result<void> edit_app_approvals(const std::function<bool(std::vector<core::Json>&)>& change);

// Files a new entry {app, args (a copy), id, kind, server, status, tool, ts, and for kind
// "ask" the digest}: status "pending" for kind "ask", otherwise "unseen"; id the decimal
// Unix milliseconds, "-", the tool name, "-" and 16 random hexadecimal digits; the oldest
// entries are dropped beyond 100. Answers the id. Errors: those of edit_app_approvals;
// "App-Approvals: kein Benutzerschluessel, Antrag nicht gestellt" for kind "ask" when no
// per-user key can be had (an entry without a digest could never run).
Result<std::string> request_app_approval(const std::string& kind, const std::string& app, const std::string& tool,
                                         const core::Json& args);

// True when the entry stays at a pruning with this cutoff (Unix milliseconds): its "ts"
// (a non-negative integer, else 0) is at least the cutoff, or its "status" is "pending"
// or "unseen". Anything that is not an object has neither and goes.
bool keep_approval_entry(int64_t cutoff, const core::Json& entry);

// Whether an entry carries a digest that this user's key made over its members.
bool approval_entry_is_genuine(const core::Json& entry);

// Whether an entry is genuine and carries the mark that set_app_approval adds when the
// user approves it.
bool approval_decision_is_genuine(const core::Json& entry);

// The random id of this process as it names itself in the entries it files.
const std::string& approval_server_id();

// Page commands. get_app_approvals: the entries whose "status" is "pending" or
// "unseen", in file order, exactly as stored; an "ask" entry that is not genuine is
// left out (it could never be approved). Writes nothing. Errors: those of load.
Result<core::Json> get_app_approvals();

// set_app_approval: every entry whose "id" equals `id` moves pending+"approve" →
// "approved" with its "approved_mark" (only when genuine and the mark can be made),
// pending+"reject" → "rejected", unseen+"seen" → "seen"; anything else is left alone.
// The list is saved in any case. Errors: those of edit_app_approvals.
Result<void> set_app_approval(const std::string& id, const std::string& decision);

// The watcher's side. An approved call of this server, claimed for running.
struct ClaimedApprovalCall {
  std::string id;
  std::string app;
  std::string tool;
  core::Json args;  // the entry's "args"; {} when it has none
};

// Under the lock: every entry of kind "ask", status "approved" and this server whose
// digest and approval mark hold becomes "running" (in file order) and is answered, unless
// this process claimed its id before (in this call too: of copies, the first is taken).
// Saves only when one was claimed; when that save fails, nothing counts as claimed.
Result<std::vector<ClaimedApprovalCall>> claim_approved_calls();

// The outcome of one claimed call: nothing for success, else the failure's text.
struct FinishedApprovalCall {
  std::string id;
  std::optional<std::string> error;
};

// Under the lock: each finished call's "running" entry of this server becomes "done", or
// "failed" with "error"; then the entries that keep_approval_entry(cutoff) does not keep
// are removed (cutoff = now_millis − 24 h, at least 0). Saves only when something
// changed.
Result<void> finish_approved_calls(const std::vector<FinishedApprovalCall>& finished, int64_t now_millis);

}  // namespace tarvo::apps
