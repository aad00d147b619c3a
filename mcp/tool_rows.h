// One row per own tool: every fact about a tool except its description and schema
// (which stay data in catalogue/tools.json) lives here, and the dispatcher, the
// activity log and the tool list all read it. A row names the tool, the verb the
// activity log writes, what the level of the path the log names must allow, the hints
// the tool list publishes, which arguments name paths, the gates the dispatcher applies
// (the team policy's rule and the texts it judges, what a cloud path does, what a local
// call must bring) and the operation. Operations of tools that live in libraries above
// mcp (tools_read, tools_change, ...) are attached at start-up with
// register_tool_operation; a row without an operation answers like an unknown tool. A
// test holds the rows and the catalogue to each other: every published row has a
// catalogue entry and every entry a row.
//
// The operation signature, which every tool library builds against:
//
//   ToolOutcome operation(const CallRecord& call)
//
// `call` (call_record.h) carries the arguments as sent, the row's path arguments
// decoded and resolved (call.target("path")), the request's state snapshot
// (call.snapshot, null when the state cannot be loaded; call.snapshot_error then says
// why) and the team policy in force (call.policy). The dispatcher has applied the row's
// gates before the operation runs: the team policy's rule, the cloud branch, and the
// row's needs (the local path preamble for Needs::kOpenablePath). The operation answers
// a ToolResult (refusals as "⚠ " text items) or a JsonRpcError; it never throws across
// the library edge for a bad input, and it does not load the state, the policy or the
// levels again.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::mcp {

using ToolOperation = std::function<ToolOutcome(const CallRecord& call)>;

// How a path argument is decoded (core::decode_path_on_disk): percent escapes, and an
// absolute path spelled as its names stand on disk; or, where the tool accepts a file URI,
// "file://" texts read as core::uri_to_path reads them first.
enum class PathForm { kDecoded, kUriOrDecoded };

// A path argument of a row. `list`: the argument is an array whose text elements each
// name a path (elements of another kind are skipped); a text sent there names none.
struct PathArgument {
  std::string_view name;
  PathForm form = PathForm::kDecoded;
  bool list = false;
};

// What the dispatcher does with a cloud path in the row's `cloud_path` argument. The level
// of the cloud path is judged first (for reading by kList and kRead, for writing by the
// others), then the team policy of the row.
enum class CloudUse {
  kNone,          // no cloud branch: a cloud path here is a foreign address like any other
  kList,          // the cloud listing
  kRead,          // the cloud reader
  kWrite,         // the cloud writer with "content" (whole files only)
  kNewFolder,     // the cloud folder creation
  kOwnOperation,  // the tool's own operation (delete_file files it as a request)
  kRefuse,        // -32004: the local operation would take the text for a relative name
};

// A text the team policy judges, as the client sent it: the row's path argument
// `argument`, else `otherwise`. With `beside` set, `argument` is no path but a new name,
// placed as the last component of the text sent in the path argument `beside` (only
// percent escapes decoded, "file://" kept: a rename is judged as its source was spelled).
// Nothing sent: no text. A call that sends none of a rule's texts is judged by the
// policy's flags alone, as an empty text would be (core::check_team_policy).
struct PolicyPath {
  std::string_view argument;
  std::string_view otherwise{};
  std::string_view beside{};
};

// What a local call must bring before its operation runs, checked after the team policy.
enum class Needs {
  kNothing,       // the operation applies its own gates
  kSnapshot,      // the state loaded (-32002 with the loader's text)
  kPath,          // "path" sent as a text (-32602), then the snapshot
  kSource,        // "uri" or "path" sent as a text (-32602), then the snapshot
  kOpenablePath,  // the local path preamble on "path" (call_record.h)
};

// What a tool needs of the level of the path its activity-log entry names (the first of
// "path", "folder" and "destination" sent): at a lower level it refuses the call, with a
// "⚠ " text that the log records with the status "ok".
enum class LevelUse {
  kNone,    // no such path is judged by its level
  kRead,    // reads it: refused at "red"
  kCopy,    // changes it or an orange copy beside it: refused at "red" and "yellow"
  kChange,  // changes, moves, renames or deletes it itself: refused below "teal"
};

// The operations mcp answers itself; the others are registered by their libraries.
enum class BuiltIn { kNone, kHelp, kKnowledge, kSwitchedOff };

struct ToolRow {
  std::string_view name;       // handler name; published as "tarvo_" + name ("tarvo_hilfe" as it is)
  std::string_view verb;       // the activity log's "art": gelesen, geaendert, erstellt, kopiert, ...
  LevelUse level_use = LevelUse::kNone;  // what the level of the logged path must allow
  bool read_only = false;      // published hints: readOnlyHint and idempotentHint
  bool destructive = false;    // published hint: destructiveHint
  std::array<PathArgument, 3> paths{};  // the arguments that name paths, in the order they are judged; empty names end the list
  std::string_view policy_rule{};       // the team policy's operation ("write", "create", "delete"); empty: none
  std::array<PolicyPath, 2> policy_paths{};  // what that rule judges, in this order; empty arguments end the list
  CloudUse cloud = CloudUse::kNone;
  std::string_view cloud_path{};        // the path argument that may hold a cloud path; empty without a cloud branch
  Needs needs = Needs::kNothing;
  BuiltIn built_in = BuiltIn::kNone;
  bool published = true;       // false: not in tools/list (run_node_script)

  // The published name: "tarvo_" + name, "tarvo_hilfe" unchanged.
  std::string published_name() const;
  // True for the verbs that change files (core::is_changing_verb).
  bool changes() const;
};

// Every own tool's row, in the order of the published list (unpublished rows last).
std::span<const ToolRow> tool_rows();

// The row of a handler name (compared whole, case counts), or null.
const ToolRow* find_tool_row(std::string_view handler_name);

// The activity log's verb of any handler name: the row's verb, "app-aktion" for names
// beginning "app_" without a row, else "sonstige".
std::string_view tool_verb(std::string_view handler_name);

// True when a call of `handler_name` is refused for the level `level` (a level's text as
// the activity log writes it) of the path its entry names, as the row's level_use says:
// how the listing judges an entry written before entries said how their calls ended.
// False for names without a row, rows that judge no level, and texts that are none of the
// five levels ("-" without a path, "?" without a state).
bool refused_at_level(std::string_view handler_name, std::string_view level);

// Attaches (or replaces) the operation of a row. Returns false, and attaches nothing,
// when no row has that name: a tool needs its row before it can be registered.
bool register_tool_operation(std::string_view handler_name, ToolOperation operation);

// The operation of a row: a built-in one (help, knowledge store) or the registered one;
// null when neither exists in this build.
const ToolOperation* find_tool_operation(std::string_view handler_name);

// Test seam: forgets the registered operations (built-in ones stay).
void reset_tool_operations_for_testing();

}  // namespace tarvo::mcp
