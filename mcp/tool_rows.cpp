#include "mcp/tool_rows.h"

#include <fmt/format.h>

#include <map>

#include "core/activity_log.h"
#include "core/knowledge_store.h"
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

// Reading tools publish readOnlyHint and idempotentHint; delete, move and rename are
// destructive. Rows in the order of the published list; run_node_script is never
// published.
// clang-format off
constexpr ToolRow kRows[] = {
  //  name                     route                      verb                  read  destr paths
  {"tarvo_hilfe",            Route::kHelp,            "sonstige",           true,  false, {}},
  {"write_file",             Route::kWrite,           "geaendert",          false, false, {kUri, kPathOrUri}},
  {"create_directory",       Route::kCreateDirectory, "erstellt",           false, false, {kPath}},
  {"delete_file",            Route::kDelete,          "geloescht",          false, true,  {kPathOrUri, kUri}},
  // The source may come as a file URI in "uri" or "path".
  {"copy_file",              Route::kCopy,            "kopiert",            false, false, {kUri, kPathOrUri, kDestination}},
  {"move_file",              Route::kMove,            "verschoben",         false, true,  {kPathOrUri, kUri, kDestination}},
  {"rename_file",            Route::kRename,          "umbenannt",          false, true,  {kPathOrUri, kUri}},
  // The file may come as a file URI in "uri" or "path".
  {"prepare_for_editing",    Route::kPrepare,         "geaendert",          false, false, {kUri, kPathOrUri}},
  {"patch_text",             Route::kPatch,           "geaendert",          false, false, {kUri, kPathOrUri}},
  {"save_file",              Route::kSave,            "erstellt",           false, false, {kPath}},
  {"list_files",             Route::kListFiles,       "gelesen",            true,  false, {kFolder}},
  {"bild_info",              Route::kPicture,         "gelesen",            true,  false, {kPath}},
  {"bild_zuschneiden",       Route::kNoGate,          "erstellt",           false, false, {kPath, kZiel}},
  {"bild_skalieren",         Route::kPicture,         "erstellt",           false, false, {kPath, kZiel}},
  {"bild_ecken_abrunden",    Route::kPicture,         "erstellt",           false, false, {kPath, kZiel}},
  {"bild_konvertieren",      Route::kPicture,         "erstellt",           false, false, {kPath, kZiel}},
  {"bild_zusammenfuegen",    Route::kNoGate,          "erstellt",           false, false,
   {PathArgument{"bilder", PathForm::kDecoded, true}, kPath, kZiel}},
  {"save_file_chunked",      Route::kSaveChunked,     "erstellt",           false, false, {kPath}},
  {"read_file",              Route::kReadFile,        "gelesen",            true,  false, {kPath}},
  {"read_file_base64_chunk", Route::kLocalPath,       "gelesen",            true,  false, {kPath}},
  {"get_file_info",          Route::kLocalPath,       "gelesen",            true,  false, {kPath}},
  {"read_file_lines",        Route::kLocalPath,       "gelesen",            true,  false, {kPath}},
  {"search_in_files",        Route::kNoGate,          "gelesen",            true,  false, {kFolder}},
  {"diff_files",             Route::kNoGate,          "gelesen",            true,  false,
   {PathArgument{"path_a"}, PathArgument{"path_b"}}},
  {"store_knowledge",        Route::kKnowledge,       "wissen-gespeichert", false, false, {}},
  {"list_projects",          Route::kSnapshot,        "gelesen",            true,  false, {}},
  {"list_root_folders",      Route::kSnapshot,        "gelesen",            true,  false, {}},
  {"run_node_script",        Route::kSwitchedOff,     "sonstige",           false, false, {}, false},
};
// clang-format on

ToolOutcome help_operation(const CallRecord& call) { return text_result(help_tool_answer(call.arguments)); }

ToolOutcome store_knowledge(const CallRecord& call) {
  const core::Json& args = call.arguments;
  auto title = text_argument(args, "title");
  if (!title) return missing_argument("title");
  auto content = text_argument(args, "content");
  if (!content) return missing_argument("content");
  core::KnowledgeEntry entry;
  entry.title = *title;
  entry.content = *content;
  entry.category = text_argument(args, "category").value_or("allgemein");
  entry.tags = text_argument(args, "tags").value_or("");
  auto db = core::open_knowledge_db(core::knowledge_db_path());
  if (!db) return tool_error(RpcCode::kOperationFailed, db.error());
  auto id = core::insert_knowledge_entry(db->get(), entry);
  if (!id) return tool_error(RpcCode::kOperationFailed, id.error());
  return text_result(fmt::format("Gespeichert: '{}' ({})", entry.title, entry.category));
}

ToolOutcome switched_off(const CallRecord&) {
  return tool_error(RpcCode::kMethodNotFound,
                    "run_node_script ist derzeit deaktiviert. Datei-Operationen laufen ueber die Tarvo-Tools (mit "
                    "Popup); App-Build/Skripte werden spaeter neu umgesetzt.");
}

// Registered operations; filled before the server reads its first request and only
// read afterwards.
std::map<std::string, ToolOperation, std::less<>>& registered() {
  static std::map<std::string, ToolOperation, std::less<>> operations;
  return operations;
}

const ToolOperation* built_in(Route route) {
  static const ToolOperation kHelpOp = help_operation;
  static const ToolOperation kKnowledgeOp = store_knowledge;
  static const ToolOperation kSwitchedOffOp = switched_off;
  switch (route) {
    case Route::kHelp: return &kHelpOp;
    case Route::kKnowledge: return &kKnowledgeOp;
    case Route::kSwitchedOff: return &kSwitchedOffOp;
    default: return nullptr;
  }
}

}  // namespace

std::string ToolRow::published_name() const {
  return name.starts_with("tarvo_") ? std::string(name) : "tarvo_" + std::string(name);
}

bool ToolRow::changes() const { return core::is_changing_verb(verb); }

std::span<const ToolRow> tool_rows() { return kRows; }

const ToolRow* find_tool_row(std::string_view handler_name) {
  for (const ToolRow& row : kRows) {
    if (row.name == handler_name) return &row;
  }
  return nullptr;
}

std::string_view tool_verb(std::string_view handler_name) {
  if (const ToolRow* row = find_tool_row(handler_name)) return row->verb;
  if (handler_name.starts_with("app_")) return "app-aktion";
  return "sonstige";
}

bool register_tool_operation(std::string_view handler_name, ToolOperation operation) {
  if (find_tool_row(handler_name) == nullptr) return false;
  registered()[std::string(handler_name)] = std::move(operation);
  return true;
}

const ToolOperation* find_tool_operation(std::string_view handler_name) {
  const ToolRow* row = find_tool_row(handler_name);
  if (row == nullptr) return nullptr;
  if (const ToolOperation* op = built_in(row->route)) return op;
  auto it = registered().find(handler_name);
  return it == registered().end() ? nullptr : &it->second;
}

void reset_tool_operations_for_testing() { registered().clear(); }

}  // namespace tarvo::mcp
