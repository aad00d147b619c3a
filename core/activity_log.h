// The activity log tarvo-activity-log.jsonl: one compact JSON line per answered tool
// call, each carrying "h", a SHA-256 over the previous line's hash, "\n" and its own
// text. Every MCP process appends to the same file and the desktop app prunes and clears
// it, so appending, rotating (above 5,000,000 bytes, to tarvo-activity-log.1.jsonl),
// pruning and clearing all happen under one exclusive lock on
// tarvo-activity-log.lock beside the log, and each entry chains to the hash of the
// file's real last line. With a single writer the bytes are those of an unlocked writer
// that remembers its own last hash. Logging never changes a call's answer: every failure
// here is swallowed. What a call did, on which path and at which level, arrives whole in
// a LoggedCall: the MCP layer fills it from the record it built for the call, so logging
// neither reads the state file nor resolves a level again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/rpc_failure.h"
#include "core/state_records.h"
#include "platform/result.h"

namespace tarvo::core {

inline constexpr const char* kActivityLogFile = "tarvo-activity-log.jsonl";
inline constexpr const char* kActivityLogOldFile = "tarvo-activity-log.1.jsonl";
inline constexpr const char* kActivityLogLockFile = "tarvo-activity-log.lock";
inline constexpr uint64_t kActivityLogRotateBytes = 5'000'000;

// The settings as tarvo-state.json holds them now (read afresh, not from the snapshot;
// activity_log_settings_from_json in state_records.h reads the members). A missing
// file or a broken file gives the defaults.
ActivityLogSettings read_activity_log_settings();

// What a tools/call produced: a result (no error code) or a JSON-RPC error, and how the
// call ended as its answerer said (a result's "⚠ " text may be a refusal or a failure).
struct ToolCallOutcome {
  std::optional<int64_t> error_code;
  std::string error_message;
  CallEnd end = CallEnd::kDone;
};

// How a call ended, in the member "ausgang" of an entry: "verweigert" for a refused call,
// "fehlgeschlagen" for a failed one. A call that was done has none, and neither has any
// entry written before the log said how calls end.
inline constexpr const char* kEndMember = "ausgang";
inline constexpr const char* kEndRefused = "verweigert";
inline constexpr const char* kEndFailed = "fehlgeschlagen";

// SHA-256 over previous + "\n" + line, as 64 lower-case hex digits.
std::string chain_hash(std::string_view previous, std::string_view line);

// True for the verbs of calls that change files: geaendert, erstellt, kopiert,
// verschoben, umbenannt, geloescht.
bool is_changing_verb(std::string_view verb);

// The two paths an entry names, from a call's arguments:
//   path: the first of "path", "folder", "destination" present in the arguments (only the
//     first present key counts, whatever its value); a non-empty text is converted with
//     uri_to_path when it begins "file://", else with decode_path_argument; "" otherwise.
//   ziel: a non-empty text "destination", decoded; else the text "new_name" as sent; else "".
struct ActivityPaths {
  std::string path;
  std::string ziel;
};
ActivityPaths activity_paths(const Json& arguments);

// One answered tools/call as the log records it.
struct LoggedCall {
  std::string tool = "?";          // handler name; "?" when the request named no tool
  std::string verb = "sonstige";   // the tool's verb (the MCP layer's tool rows)
  std::string ki = "unbekannt";    // the AI client id; "unbekannt" when the process never set one
  ActivityPaths paths;             // activity_paths of the arguments
  std::string level = "-";         // level of paths.path (or the level that refused the call); "-" without a
                                   // path; "?" when the state could not be loaded
  const Json* arguments = nullptr; // the arguments, for an app tool's summary (may be null)
  ToolCallOutcome outcome;
  ActivityLogSettings settings;    // from the request's state
  bool forced = false;             // the request's team policy forces the log
};

// Whether a call with this verb is logged: always when the policy forces the log;
// otherwise not when the log is off, and reads ("gelesen") not when log_reads is off.
bool should_log_tool_call(std::string_view verb, const ActivityLogSettings& settings, bool forced);

// The bytes an entry keeps of each end of a long text. A call's arguments are the
// caller's: a path of ten megabytes must not fill the log, rotate it and push every
// earlier entry out.
inline constexpr size_t kLogTextEdge = 256;

// `text` when it has at most 2 * kLogTextEdge + 3 bytes; otherwise its first and last
// kLogTextEdge bytes with "…" between, each end shortened to a whole character (a cut
// never splits a UTF-8 sequence; at most three bytes of a broken one are given up).
std::string cap_log_text(std::string_view text);

// The entry for a tools/call, without "h": ts, ki, tool, art, path, level, status and,
// where they apply, ziel, detail, backup (a call that was done) and "ausgang" (one that
// was refused or failed). Every text passes through cap_log_text.
Json build_activity_entry(const LoggedCall& call, const std::string& ts);

// Logs one answered tools/call as its settings and forcing say; rotates first when the
// log has grown past the limit. No result; never fails towards the caller.
void log_tool_call(const LoggedCall& call);

// Logs an entry of the program's own, not an AI's call (`entry` without "ts" and "h":
// "ts" is set to now, and every text passes through cap_log_text), when the log is kept
// for its "art" as for a call (should_log_tool_call, by the user's settings and the team
// policy in force). Rotates first, as log_tool_call does. No result; never fails towards
// the caller.
void log_own_entry(Json entry);

// Appends `entry` with its chain hash to tarvo-activity-log.jsonl in `folder`, under the
// log's lock, chained to the file's last line that parses as JSON (to "" when there is
// none, or when that line holds no text "h"); a torn last line (no final "\n") is
// passed over and the entry starts on a line of its own. Failures are swallowed; the
// first that a link or a further name at the log's or its lock's name causes
// (ErrorKind::kNotOwn) is said once per process on stderr: "[TARVO] Das
// Aktivitaetenprotokoll wird nicht mehr geschrieben: {refusal}. Der naechste Start legt
// den Eintrag beiseite."
void append_activity_entry(const std::string& folder, Json entry);

// Under the log's lock: when tarvo-activity-log.jsonl in `folder` is larger than
// 5,000,000 bytes, renames it to tarvo-activity-log.1.jsonl and starts the new file with
// the rotation marker (chained to the old file's last line). Whatever the rename did,
// the marker is written.
void rotate_activity_log_if_needed(const std::string& folder);

// The parsable lines of `file` in order (empty when missing or unreadable). With a
// cutoff, only entries for which is_entry_newer_than holds are kept, and when any was
// dropped the file is rewritten with the kept entries, under the log's lock.
std::vector<Json> read_activity_entries_since(const std::string& file, const std::optional<std::string>& cutoff);

// True when the entry has no text "ts" or its "ts" is byte-wise >= cutoff.
bool is_entry_newer_than(std::string_view cutoff, const Json& entry);

// A walk over the lines of a JSONL text: "\n" ends a line, a "\r" before it is dropped.
struct JsonlLines {
  std::string_view text;
  size_t pos = 0;
};
// The next line that parses as JSON (any kind); blank and unparsable lines are skipped.
// Nothing at the end of the text.
std::optional<Json> next_jsonl_record(JsonlLines& lines);

// Runs `fn` while holding the log's lock for `folder` (for clearing and other whole-file
// work by the desktop app). Error: the lock could not be taken.
Result<void> with_activity_log_lock(const std::string& folder, const std::function<void()>& fn);

}  // namespace tarvo::core
