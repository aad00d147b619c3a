// The desktop commands of the activity log: list (and so prune by age), clear, configure
// and verify the log every MCP process appends to. Whole-file work on the two files runs
// under the log's lock (activity_log.h), so no listing, verdict or clearing sees half an
// append or rotation (without the lock's file no appender can lock either, and the work
// runs unlocked). A policy that forces the log keeps it whole: no clearing, loosening or
// pruning by age. The log's format and hash chain are activity_log.h's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::desktop {

inline constexpr const char* kActivityLogForced = "forced";
inline constexpr uint64_t kActivityLogDefaultLimit = 500;

// The log's settings as the pages show them.
struct ActivityLogConfig {
  uint64_t keep_days = 0;
  bool log_reads = true;
  bool enabled = true;
  std::string log_lang;
  bool forced = false;
};
// {"enabled", "forced", "keep_days", "log_lang", "log_reads"}.
void to_json(core::Json& out, const ActivityLogConfig& config);

// A change of the settings; only what is given is written.
struct ActivityLogConfigChange {
  std::optional<uint64_t> keep_days;
  std::optional<bool> log_reads;
  std::optional<bool> enabled;
  std::optional<std::string> log_lang;
};

// The outcome of checking the hash chain.
struct ActivityLogVerdict {
  uint64_t checked = 0;    // lines whose link to the line before was tested
  uint64_t unchained = 0;  // lines without a text "h"
  std::optional<std::string> break_ts;  // the first break: the entry's "ts", "?" or "(unlesbare Zeile)"
  bool intact() const { return !break_ts; }
};
// {"break_ts": text or null, "checked", "intact", "unchained"}.
void to_json(core::Json& out, const ActivityLogVerdict& verdict);

// The entries of tarvo-activity-log.1.jsonl and then tarvo-activity-log.jsonl, newest
// first, at most `limit` of them (500 when absent). Each object carries "refused" and
// "failed" besides what the file holds. An entry with a text "ausgang" (core::kEndMember)
// says it: "refused" true for "verweigert", "failed" true for "fehlgeschlagen". An entry
// written before that member is judged as before: "refused" when its "status" is
// "blockiert", or it is "ok" while its tool refuses calls at its "level"
// (mcp::refused_at_level: a tool answers such a refusal with a "⚠ " text, which the log
// records as "ok"); "failed" when its "status" is "fehler". When keep_days is above 0 and no
// policy forces the log, entries whose "ts" sorts below now minus keep_days days (local
// time, "%Y-%m-%d %H:%M:%S") are dropped and each file that lost entries is rewritten
// without them; a keep_days reaching back before 1970 drops nothing. Error: the error
// of app_data_dir.
Result<std::vector<core::Json>> get_activity_log(std::optional<uint64_t> limit);

// Deletes tarvo-activity-log.jsonl and then tarvo-activity-log.1.jsonl (a failure with
// the second is ignored), under the log's lock, so the next entry of any MCP process
// starts a new chain from the empty file. Errors: "forced" while the policy forces the
// log (nothing deleted); the error of app_data_dir; "Protokoll loeschen: {}" with the
// system's text when the current file cannot be deleted (the older file then stays).
Result<void> clear_activity_log();

// The stored settings with the state's "activity_log_lang" ("" when missing, not a text
// or the file unreadable) and whether the policy forces the log; while forced,
// keep_days 0, log_reads and enabled true whatever is stored. Never fails.
ActivityLogConfig get_activity_log_config();

// Writes "activity_log_keep_days", "activity_log_log_reads", "activity_log_enabled" and
// "activity_log_lang" for what `change` gives (the language stored as given, "" meaning
// the automatic choice); a missing state file is created. Errors (nothing written):
// "forced" when the policy forces the log and the change would loosen it (keep_days
// other than 0, log_reads false or enabled false); the error of state_file_path;
// "Lesefehler: {}"; "JSON-Fehler: {}"; "Schreibfehler: {}".
Result<void> set_activity_log_config(const ActivityLogConfigChange& change);

// Walks tarvo-activity-log.1.jsonl and then tarvo-activity-log.jsonl (a missing file is
// skipped) with one chain across both: a blank line is skipped; a line that is not a
// JSON object (or not UTF-8) records the break "(unlesbare Zeile)"; a line without a
// text "h" counts as unchained and leaves the chain where it was; every other line but
// the first with a hash is checked against chain_hash(previous "h", the line's compact
// text without "h"), and the first mismatch records its "ts" ("?" without a text "ts").
// The first hashed line is not tested: its predecessor may have been pruned or rotated
// away. The files are read under the log's lock. Errors: the error of app_data_dir;
// "Protokoll lesen: {}" when a file exists but cannot be read.
Result<ActivityLogVerdict> verify_activity_log();

}  // namespace tarvo::desktop
