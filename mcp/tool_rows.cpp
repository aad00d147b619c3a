/*
 * Holds the table that ties each handler name to its log verb, level rule, paths, policy rule,
 * cloud use and operation. find_tool_row is the one lookup the other functions build on, and it
 * expects handler names, not published ones. An operation comes either from the row itself (the
 * built-in ones defined here) or from a process-wide map that register_tool_operation fills. That
 * map has no lock, so registration has to be finished before requests are served.
 */
#include "mcp/tool_rows.h"

#include <fmt/format.h>

#include <map>
#include <optional>

#include "core/activity_log.h"
#include "core/knowledge_store.h"
#include "core/level.h"
#include "mcp/help_topics.h"
#include "mcp/tool_arguments.h"

namespace tarvo::mcp {
namespace {

constexpr PathArgument kPath{"path"};
constexpr PathArgument kFolder{"folder"};
constexpr PathArgument kDestination{"destination"};
constexpr PathArgument kZiel{"ziel"};
// The tools that also take the file as a URI: "file://" texts in either argument.
constexpr PathArgument kUri{"uri", PathForm::kUriOrDecoded};
constexpr PathArgument kPathOrUri{"path", PathForm::kUriOrDecoded};

// What the team policy judges: mostly "path" as sent ("uri" is not judged there, even
// where the operation prefers it); a copy judges its destination and its source, a move
// its destination too, a rename its new name.
constexpr PolicyPath kJudgePath{"path"};
constexpr PolicyPath kJudgeDestination{"destination"};
constexpr PolicyPath kJudgeSource{"uri", "path"};
constexpr PolicyPath kJudgeNewName{"new_name", {}, "path"};

constexpr auto kNoCloud = CloudUse::kNone;

// What the level of the logged path must allow. The image tools' "path" is the picture
// they read (they write to "ziel"); list_files and search_in_files answer for a red
// folder too, marking or passing over its red files; diff_files names no logged path.
constexpr auto kNoLevel = LevelUse::kNone;
// refused_at_level gives these their meaning: kReads refuses red alone, while kCopies and kChanges
// ask core::allows_copy and core::allows_change.
constexpr auto kReads = LevelUse::kRead;
// Also used by the rows that write content, such as write_file, patch_text and save_file. A level
// that allows copying but not changing would let write_file through and refuse delete_file.
constexpr auto kCopies = LevelUse::kCopy;
constexpr auto kChanges = LevelUse::kChange;

// Reading tools publish readOnlyHint and idempotentHint; delete, move and rename are
// destructive. Rows in the order of the published list; run_node_script is never
// published.
// clang-format off
constexpr ToolRow kRows[] = {
  //  name                  verb                 level     read   destr  paths
  //    policy rule and judged texts                cloud use and argument          needs              built in
  {"tarvo_hilfe",           "sonstige",          kNoLevel, true,  false, {},
     {},        {},                                 kNoCloud, {},                 Needs::kNothing,   BuiltIn::kHelp},
  {"write_file",            "geaendert",         kCopies,  false, false, {kUri, kPathOrUri},
     "write",   {kJudgePath},                       CloudUse::kWrite, "path"},
  {"create_directory",      "erstellt",          kChanges, false, false, {kPath},
     "create",  {kJudgePath},                       CloudUse::kNewFolder, "path", Needs::kPath},
  {"delete_file",           "geloescht",         kChanges, false, true,  {kPathOrUri, kUri},
     "delete",  {kJudgePath},                       CloudUse::kOwnOperation, "path"},
  // The source may come as a file URI in "uri" or "path".
  {"copy_file",             "kopiert",           kCopies,  false, false, {kUri, kPathOrUri, kDestination},
     "create",  {kJudgeDestination, kJudgeSource},  kNoCloud, {},                 Needs::kSource},
  {"move_file",             "verschoben",        kChanges, false, true,  {kPathOrUri, kUri, kDestination},
     "write",   {kJudgePath, kJudgeDestination}},
  {"rename_file",           "umbenannt",         kChanges, false, true,  {kPathOrUri, kUri},
     "write",   {kJudgePath, kJudgeNewName}},
  // The file may come as a file URI in "uri" or "path".
  {"prepare_for_editing",   "geaendert",         kCopies,  false, false, {kUri, kPathOrUri},
     "write",   {kJudgePath}},
  {"patch_text",            "geaendert",         kCopies,  false, false, {kUri, kPathOrUri},
     "write",   {kJudgePath},                       CloudUse::kRefuse, "path"},
  {"save_file",             "erstellt",          kCopies,  false, false, {kPath},
     "create",  {kJudgePath},                       CloudUse::kWrite, "path"},
  {"list_files",            "gelesen",           kNoLevel, true,  false, {kFolder},
     {},        {},                                 CloudUse::kList, "folder"},
  {"bild_info",             "gelesen",           kReads,   true,  false, {kPath},
     {},        {},                                 kNoCloud, {},                 Needs::kPath},
  {"bild_zuschneiden",      "erstellt",          kReads,   false, false, {kPath, kZiel}},
  {"bild_skalieren",        "erstellt",          kReads,   false, false, {kPath, kZiel},
     {},        {},                                 kNoCloud, {},                 Needs::kPath},
  {"bild_ecken_abrunden",   "erstellt",          kReads,   false, false, {kPath, kZiel},
     {},        {},                                 kNoCloud, {},                 Needs::kPath},
  {"bild_konvertieren",     "erstellt",          kReads,   false, false, {kPath, kZiel},
     {},        {},                                 kNoCloud, {},                 Needs::kPath},
  {"bild_zusammenfuegen",   "erstellt",          kReads,   false, false,
     {PathArgument{"bilder", PathForm::kDecoded, true}, kPath, kZiel}},
  {"save_file_chunked",     "erstellt",          kCopies,  false, false, {kPath},
     "create",  {kJudgePath}},
  {"read_file",             "gelesen",           kReads,   true,  false, {kPath},
     {},        {},                                 CloudUse::kRead, "path"},
  {"read_file_base64_chunk","gelesen",           kReads,   true,  false, {kPath},
     {},        {},                                 kNoCloud, {},                 Needs::kOpenablePath},
  {"get_file_info",         "gelesen",           kReads,   true,  false, {kPath},
     {},        {},                                 kNoCloud, {},                 Needs::kOpenablePath},
  {"read_file_lines",       "gelesen",           kReads,   true,  false, {kPath},
     {},        {},                                 kNoCloud, {},                 Needs::kOpenablePath},
  {"search_in_files",       "gelesen",           kNoLevel, true,  false, {kFolder}},
  {"diff_files",            "gelesen",           kNoLevel, true,  false,
     {PathArgument{"path_a"}, PathArgument{"path_b"}}},
  {"store_knowledge",       "wissen-gespeichert",kNoLevel, false, false, {},
     {},        {},                                 kNoCloud, {},                 Needs::kNothing,   BuiltIn::kKnowledge},
  {"list_projects",         "gelesen",           kNoLevel, true,  false, {},
     {},        {},                                 kNoCloud, {},                 Needs::kSnapshot},
  {"list_root_folders",     "gelesen",           kNoLevel, true,  false, {},
     {},        {},                                 kNoCloud, {},                 Needs::kSnapshot},
  {"run_node_script",       "sonstige",          kNoLevel, false, false, {},
     {},        {},                                 kNoCloud, {},                 Needs::kNothing,   BuiltIn::kSwitchedOff, false},
};
// clang-format on

ToolOutcome help_operation(const CallRecord& call) { return text_result(help_tool_answer(call.arguments)); }

// Both required texts are checked before the database is touched, so a call that lacks one opens
// and stores nothing. Later failures are answered with the store's own text under
// kOperationFailed.
ToolOutcome store_knowledge(const CallRecord& call) {
  const core::Json& args = call.arguments;
  auto title = text_argument(args, "title");
  if (!title) return missing_argument("title");
  auto content = text_argument(args, "content");
  if (!content) return missing_argument("content");
  core::KnowledgeEntry entry;
  entry.title = *title;
  entry.content = *content;
  // The defaults apply only when text_argument gives no value.
  entry.category = text_argument(args, "category").value_or("allgemein");
  entry.tags = text_argument(args, "tags").value_or("");
  auto path = core::knowledge_db_path();
  if (!path) return tool_error(RpcCode::kOperationFailed, path.error());
  auto db = core::open_knowledge_db(*path);
  if (!db) return tool_error(RpcCode::kOperationFailed, db.error());
  // The raw handle is only lent here; `db` stays its owner and has to remain in scope until the
  // insert is done.
  auto id = core::insert_knowledge_entry(db->get(), entry);
  if (!id) return tool_error(RpcCode::kOperationFailed, id.error());
  // Names the category after the default was applied: title "Notiz" without a category answers
  // "Gespeichert: 'Notiz' (allgemein)". The id serves only to tell success from failure.
  return text_result(fmt::format("Gespeichert: '{}' ({})", entry.title, entry.category));
}

// Keeping a row and an operation for this tool lets a caller read this explanation; without them
// find_tool_operation would give null, as for an unknown name.
ToolOutcome switched_off(const CallRecord&) {
  return tool_error(RpcCode::kMethodNotFound,
                    "run_node_script ist derzeit deaktiviert. Datei-Operationen laufen ueber die Tarvo-Tools (mit "
                    "Popup); App-Build/Skripte werden spaeter neu umgesetzt.");
}

// Registered operations; filled before the server reads its first request and only
// read afterwards.
std::map<std::string, ToolOperation, std::less<>>& registered() {
  // Created on first use, so a registration during static initialisation in another file finds a
  // finished map. std::less<> lets find take a string_view without building a string.
  static std::map<std::string, ToolOperation, std::less<>> operations;
  return operations;
}

const ToolOperation* built_in(BuiltIn which) {
  // Static because the function hands out their addresses, which have to stay valid after it
  // returns.
  static const ToolOperation kHelpOp = help_operation;
  static const ToolOperation kKnowledgeOp = store_knowledge;
  static const ToolOperation kSwitchedOffOp = switched_off;
  switch (which) {
    case BuiltIn::kHelp: return &kHelpOp;
    case BuiltIn::kKnowledge: return &kKnowledgeOp;
    case BuiltIn::kSwitchedOff: return &kSwitchedOffOp;
    case BuiltIn::kNone: break;
  }
  // Null means the row has no built-in operation, and find_tool_operation goes on to the
  // registered ones.
  return nullptr;
}

}  // namespace

std::string ToolRow::published_name() const {
  // Has to follow the same rule as publish in tool_list.cpp: "read_file" becomes
  // "tarvo_read_file", while "tarvo_hilfe" stays as it is.
  return name.starts_with("tarvo_") ? std::string(name) : "tarvo_" + std::string(name);
}

// Decided by the log verb alone, not by the level or the policy rule, so giving a row another verb
// can also change whether it counts as changing.
bool ToolRow::changes() const { return core::is_changing_verb(verb); }

// Covers the whole table, run_node_script included. The rows are constants, so the span and
// pointers into it stay valid for the life of the process.
std::span<const ToolRow> tool_rows() { return kRows; }

// An exact, case-sensitive comparison in table order; if a name stood in two rows, the first would
// win.
const ToolRow* find_tool_row(std::string_view handler_name) {
  for (const ToolRow& row : kRows) {
    if (row.name == handler_name) return &row;
  }
  return nullptr;
}

// True only where the row's rule is known to refuse the level. False also stands for an unknown
// tool or a level text that does not parse, so it must not be read as permission.
bool refused_at_level(std::string_view handler_name, std::string_view level) {
  const ToolRow* row = find_tool_row(handler_name);
  const std::optional<core::Level> known = core::parse_level(level);
  if (row == nullptr || !known) return false;
  switch (row->level_use) {
    // These tools are not refused for the level of the path: at red, list_files gives false here
    // while read_file gives true.
    case LevelUse::kNone: return false;
    case LevelUse::kRead: return *known == core::Level::kRed;
    case LevelUse::kCopy: return !core::allows_copy(*known);
    case LevelUse::kChange: return !core::allows_change(*known);
  }
  // Reached only by a value outside the cases above.
  return false;
}

// The row decides first, then the "app_" prefix, so an app tool is logged as "app-aktion" whether
// it reads or changes. Other names fall under "sonstige", the verb tarvo_hilfe has as well.
std::string_view tool_verb(std::string_view handler_name) {
  if (const ToolRow* row = find_tool_row(handler_name)) return row->verb;
  if (handler_name.starts_with("app_")) return "app-aktion";
  return "sonstige";
}

bool register_tool_operation(std::string_view handler_name, ToolOperation operation) {
  // Without a row there would be no gates to apply to the call, so the operation is dropped and
  // the caller learns it from the result.
  if (find_tool_row(handler_name) == nullptr) return false;
  // A second registration under the same name replaces the first.
  registered()[std::string(handler_name)] = std::move(operation);
  return true;
}

// Null has two causes, a name without a row and a row whose operation was not registered. A caller
// that must tell them apart has to ask find_tool_row.
const ToolOperation* find_tool_operation(std::string_view handler_name) {
  const ToolRow* row = find_tool_row(handler_name);
  if (row == nullptr) return nullptr;
  // The built-in operation comes first, so one registered under "tarvo_hilfe", for example, is
  // stored but not used.
  if (const ToolOperation* op = built_in(row->built_in)) return op;
  auto it = registered().find(handler_name);
  // Points into the map. Further registrations do not move the element, though one under the same
  // name replaces what it holds, and the reset below leaves the pointer dangling.
  return it == registered().end() ? nullptr : &it->second;
}

// Empties the map only; the built-in operations belong to the rows and remain available.
void reset_tool_operations_for_testing() { registered().clear(); }

}  // namespace tarvo::mcp
