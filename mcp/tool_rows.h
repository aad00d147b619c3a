// One row per own tool: every fact about a tool except its description and schema (which
// stay data in catalogue/tools.json) lives here, and the dispatcher, the activity log and
// the tool list all read it. A row names the tool, how the dispatcher routes it, the verb
// the activity log writes, the hints the tool list publishes, which arguments name paths,
// and the operation. Operations of tools that live in libraries above mcp (tools_read,
// tools_change, ...) are attached at start-up with register_tool_operation; a row without
// an operation answers like an unknown tool. A test holds the rows and the catalogue to
// each other: every published row has a catalogue entry and every entry a row.
//
// The operation signature, which every tool library builds against:
//
//   ToolOutcome operation(const CallRecord& call)
//
// `call` (call_record.h) carries the arguments as sent, the row's path arguments
// decoded and resolved (call.target("path")), the request's state snapshot
// (call.snapshot, null when the state cannot be loaded; call.snapshot_error then says
// why) and the team policy in force (call.policy). The dispatcher has applied the row's
// gates before the operation runs: the local path preamble for kLocalPath, the team
// policy's rule for the writing routes, the cloud branch for the routes that take cloud
// paths. The operation answers a ToolResult (refusals as "⚠ " text items) or a
// JsonRpcError; it never throws across the library edge for a bad input, and it does
// not load the state, the policy or the levels again.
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

// How the dispatcher treats a tool before its operation runs.
enum class Route {
  kListFiles,        // a cloud `folder` goes to the cloud listing, no level gate
  kReadFile,         // a cloud path: cloud level for reading, then the cloud reader; else the preamble
  kLocalPath,        // the local path preamble: `path` required, snapshot, not red, in an active item
  kNoGate,           // the operation applies its own gates
  kWrite,            // cloud: level, policy "write", cloud writer; local: policy "write"
  kSave,             // as kWrite with policy "create"
  kSaveChunked,      // policy "create"
  kPicture,          // `path` required and decoded, snapshot
  kCopy,             // policy "create" on the destination and the source; source, snapshot
  kMove,             // policy "write" on the path and the destination
  kRename,           // policy "write" on the path and the new name's path
  kPatch,            // cloud: level gate only; policy "write"; a cloud path never reaches the editor
  kPrepare,          // policy "write"
  kCreateDirectory,  // cloud: level, policy "create", cloud folder; local: policy, path, snapshot
  kDelete,           // cloud: level, policy "delete", cloud delete; local: policy "delete"
  kSnapshot,         // snapshot only
  kHelp,             // the help topics; no gate
  kKnowledge,        // the knowledge store; no gate
  kSwitchedOff,      // always -32601 with the row's fixed text; never published
};

// How a path argument is decoded: percent escapes and NFC (core::decode_path_argument),
// or, where the tool accepts a file URI, "file://" texts through core::uri_to_path first.
enum class PathForm { kDecoded, kUriOrDecoded };

// A path argument of a row. `list`: the argument is an array whose text elements each
// name a path (elements of another kind are skipped); a text sent there names none.
struct PathArgument {
  std::string_view name;
  PathForm form = PathForm::kDecoded;
  bool list = false;
};

struct ToolRow {
  std::string_view name;       // handler name; published as "tarvo_" + name ("tarvo_hilfe" as it is)
  Route route;
  std::string_view verb;       // the activity log's "art": gelesen, geaendert, erstellt, kopiert, ...
  bool read_only = false;      // published hints: readOnlyHint and idempotentHint
  bool destructive = false;    // published hint: destructiveHint
  std::array<PathArgument, 3> paths{};  // the arguments that name paths, in the order they are judged; empty names end the list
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

// Attaches (or replaces) the operation of a row. Returns false, and attaches nothing,
// when no row has that name: a tool needs its row before it can be registered.
bool register_tool_operation(std::string_view handler_name, ToolOperation operation);

// The operation of a row: a built-in one (help, knowledge store) or the registered one;
// null when neither exists in this build.
const ToolOperation* find_tool_operation(std::string_view handler_name);

// Test seam: forgets the registered operations (built-in ones stay).
void reset_tool_operations_for_testing();

}  // namespace tarvo::mcp
