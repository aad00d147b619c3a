// One record per tools/call, built once by request handling before the dispatcher runs
// and read by everything that follows: the dispatcher's gates, the tool's operation and
// the activity log. It holds what used to be worked out again at each of those places:
// the client id, the arguments with their paths decoded, the request's state snapshot,
// the team policy in force for this request, and each named path with its level. The
// record is read-only once built; an operation that changes files works from it and
// never reloads the state or the policy to judge the same call again.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/activity_log.h"
#include "core/shared_file.h"
#include "core/json.h"
#include "core/state_records.h"
#include "core/team_policy.h"
#include "mcp/tool_result.h"

namespace tarvo::mcp {

struct ToolRow;

// A path-naming argument of the call, as sent and decoded, with its level in the
// record's snapshot (cloud paths by the cloud rules); none when the state could not be
// loaded (the activity log writes "?" then).
struct CallTarget {
  std::string argument;  // the argument's key ("path", "destination", "folder", ...)
  std::string raw;       // the text as sent
  std::string path;      // decoded as the tool's row says (percent escapes; file:// URIs where allowed), an
                         // absolute path spelled as its names stand on disk (core/path_on_disk.h)
  std::optional<core::StoredLevel> level;
  // Set when a name on the way stands on disk in two or more spellings with its NFC form
  // and in none as written: the text that names them (core::PathOnDisk::ambiguity).
  std::optional<std::string> ambiguity;
};

// The state and the team policy of one request: the snapshot is taken once when the
// request is handled, the policy evaluated on first use (a closed on/off gate never asks
// for it) and then kept, so the gates, the call record and the activity log all see the
// same values and a slow policy source is waited for at most once per request.
class RequestState {
 public:
  // Takes the cached snapshot now.
  RequestState();

  // Null when the state cannot be loaded; snapshot_error() then holds the loader's text.
  const std::shared_ptr<const core::StateSnapshot>& snapshot() const { return snapshot_; }
  const std::string& snapshot_error() const { return snapshot_error_; }

  // The policy in force under this request's snapshot (none without a snapshot); none
  // restricts nothing.
  const std::optional<core::TeamPolicy>& policy() const;

 private:
  std::shared_ptr<const core::StateSnapshot> snapshot_;
  std::string snapshot_error_;
  mutable std::optional<std::optional<core::TeamPolicy>> policy_;
};

struct CallRecord {
  std::optional<std::string> ki;                     // the AI client id; nothing when the process never set one
  bool named = false;                                // params held a text "name"
  std::string tool = "?";                            // handler name: the published prefix removed; "?" without a name
  const ToolRow* row = nullptr;                      // the tool's row; null for app tools and unknown names
  core::Json arguments = core::Json::object();       // as sent; an empty object when absent
  std::shared_ptr<const core::StateSnapshot> snapshot;  // null when the state cannot be loaded
  std::string snapshot_error;                        // the loader's text, when null
  std::optional<core::TeamPolicy> policy;            // the team policy in force for this request
  std::vector<CallTarget> targets;                   // the row's path arguments that were sent as texts, in row order
                                                     // (a list argument: one target per text element, in its order)

  // The target of `argument` (the first, for a list), or null when the row names no such
  // path or it was not sent as a text.
  const CallTarget* target(std::string_view argument) const;
  // The target of `argument`, else that of `otherwise`: for the tools that take a file as
  // "path" or "uri", whichever they prefer first.
  const CallTarget* target(std::string_view argument, std::string_view otherwise) const;
};

// The record of one tools/call: `params` as the request carries them, `ki` the process's
// AI id (nothing when none was ever set). A name that is not a text gives tool "?" and
// named false (the dispatcher refuses it). Every path argument of the row is decoded and
// resolved against the request's snapshot once, here.
CallRecord build_call_record(const core::Json& params, std::optional<std::string> ki, const RequestState& state);

// The same with a fresh RequestState and the process's AI id: for callers outside request
// handling (tests, tools called directly).
CallRecord build_call_record(const core::Json& params);

// The local path preamble on a record, for the tools that read one local file: the
// target `argument` must have been sent as a text (-32602 "Parameter '{argument}' fehlt"),
// the state must be loaded (-32002 with the loader's text), the level must not be red
// ("⚠ Zugriff verweigert (rot).") and the path must lie in an active shared item
// ("⚠ Datei nicht in aktivem Tarvo-Ordner."). The target when every check passes, else
// the answer.
std::variant<const CallTarget*, ToolOutcome> local_path_preamble(const CallRecord& call, const char* argument = "path");

// The answers of the tools that read one local file when what they open is refused (the
// preamble's texts): "⚠ Zugriff verweigert (rot).", "⚠ Datei nicht in aktivem
// Tarvo-Ordner." and, for anything that cannot be opened (links followed, so a dangling
// link too), "⚠ Datei nicht gefunden: {path}", which ends the call failed, not refused.
core::DenialAnswers<ToolOutcome> read_refusals(const std::string& path);

// The answer of the tools that write or create at a path that lies in no active shared
// item: "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: {path}".
ToolOutcome outside_target_refusal(const std::string& path);

// What the activity log records of an answer: an error's code and message, and how the
// call ended: as the answer says, or for an error that says nothing, as its code tells
// (core::call_end_of_code).
core::ToolCallOutcome logged_outcome(const ToolOutcome& outcome);

// The activity log's view of an answered call: tool, verb (the row's), client id, the
// logged path with the level the record already resolved for it (resolved here only when
// the log's path rule names a path no row argument gave; the level that refused the call
// where a result names one), the outcome with how the call ended (as the answer says; an
// error that says nothing by its code), and the log settings and forcing of the request's
// state and policy. `call` must outlive the result.
core::LoggedCall logged_call(const CallRecord& call, const ToolOutcome& outcome);

}  // namespace tarvo::mcp
