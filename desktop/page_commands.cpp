#include "desktop/page_commands.h"

#include <fmt/format.h>

#include <optional>

#include "core/state_file.h"
#include "core/text_forms.h"
#include "desktop/autostart.h"
#include "desktop/desktop_commands_activity_log.h"
#include "desktop/desktop_commands_knowledge.h"
#include "desktop/desktop_commands_policy.h"
#include "desktop/desktop_commands_state.h"
#include "desktop/disk_commands.h"
#include "desktop/file_browser.h"
#include "desktop/folder_identity.h"
#include "desktop/state_merge.h"
#include "desktop/tarvo_switch.h"
#include "desktop/unsaved_at_quit.h"
#include "desktop/updater.h"
#include "platform/environment.h"

namespace tarvo::desktop {
namespace {

using core::BodyKind;
using core::command_answer;
using core::command_row;
using core::CommandEnv;
using core::CommandRow;
using core::Json;
using std::optional;
using std::string;

}  // namespace

std::span<const CommandRow> page_commands() {
  static const CommandRow rows[] = {
      // The file browser and the folder identity.
      // With "token" (the one of the listing the page holds, or "" for none) the answer
      // carries the listing's token, and says "unchanged" instead of listing again when
      // the folder still holds the same names. A large folder takes a while to list, so
      // the listing runs off the window's thread, which goes on drawing; the calls still
      // run one at a time and are answered in order, as the page's token and "unchanged"
      // bookkeeping expects.
      command_row("read_directory", BodyKind::kBlockingInOrder, {"path", "token"},
                  [](CommandEnv&, const string& path, const std::optional<string>& token) -> Result<core::CompactJson> {
                    if (token) return read_directory_since(path, *token);
                    auto contents = read_directory(path);
                    if (!contents) return Error(contents.error());
                    return to_compact_json(*contents, false);
                  }),
      command_row("open_file", BodyKind::kTask, {"path"},
                  [](CommandEnv&, const string& path) { return command_answer(open_file(path)); }),
      command_row("format_size", BodyKind::kInline, {"bytes"},
                  [](CommandEnv&, const uint64_t& bytes) -> Result<Json> { return Json(core::format_size(bytes)); }),
      command_row("check_path", BodyKind::kInline, {"path"},
                  [](CommandEnv&, const string& path) -> Result<Json> { return to_json(check_path(path)); }),
      // The levels of rows the pages draw without a listing (shared entries, projects'
      // members), judged as the AI's are.
      command_row("resolve_levels", BodyKind::kInline, {"paths"},
                  [](CommandEnv&, const std::vector<string>& paths) -> Result<Json> { return resolve_levels(paths); }),
      command_row("get_folder_id", BodyKind::kInline, {"path"},
                  [](CommandEnv&, const string& path) -> Result<Json> { return get_folder_id(path); }),
      command_row("find_renamed_path_by_id", BodyKind::kInline, {"path", "folderId"},
                  [](CommandEnv&, const string& path, const string& folder_id) -> Result<Json> {
                    return find_renamed_path_by_id(path, folder_id);
                  }),
      command_row("create_directory", BodyKind::kInline, {"path"},
                  [](CommandEnv&, const string& path) { return command_answer(create_directory(path)); }),

      // The switches and the pages' state file.
      command_row("toggle_tarvo_enabled", BodyKind::kInline, {"enabled"},
                  [](CommandEnv&, const bool& enabled) { return command_answer(toggle_tarvo_enabled(enabled)); }),
      command_row("toggle_terminal_enabled", BodyKind::kInline, {"enabled"},
                  [](CommandEnv&, const bool& enabled) { return command_answer(toggle_terminal_enabled(enabled)); }),
      command_row("set_protected_files_config", BodyKind::kInline, {"patterns", "useDefaults", "ignored"},
                  [](CommandEnv&, const std::vector<string>& patterns, const bool& use_defaults,
                     const std::vector<string>& ignored) {
                    core::ProtectedFilesConfig config;
                    config.patterns = patterns;
                    config.useDefaults = use_defaults;
                    config.ignored = ignored;
                    return command_answer(set_protected_files_config(config));
                  }),
      command_row("save_state", BodyKind::kTask, {"stateJson"},
                  [](CommandEnv&, const string& state_json) { return command_answer(save_state(state_json)); }),
      command_row("load_state", BodyKind::kTask, [](CommandEnv&) { return command_answer(core::load_state()); }),
      // What the window owes the state file, and its answer when the tray's "quit" asked it
      // first (unsaved_at_quit.h).
      command_row("report_unsaved", BodyKind::kInline, {"owed", "parts", "reason", "kind", "stateJson"},
                  [](CommandEnv&, const bool& owed, const std::vector<string>& parts, const string& reason,
                     const optional<string>& kind, const optional<string>& state_json) -> Result<Json> {
                    report_unsaved(owed, {parts, reason, kind.value_or(""), state_json.value_or("")});
                    return Json(nullptr);
                  }),
      command_row("owed_save", BodyKind::kInline, [](CommandEnv&) -> Result<Json> { return owed_save_answer(); }),
      command_row("quit_heard", BodyKind::kInline, [](CommandEnv&) -> Result<Json> {
        window_heard_quit();
        return Json(nullptr);
      }),
      command_row("answer_quit", BodyKind::kInline, {"quit", "unsaved"},
                  [](CommandEnv&, const bool& quit, const bool& unsaved) -> Result<Json> {
                    answer_quit(quit, unsaved);
                    return Json(nullptr);
                  }),
      // The settings name the running program in their MCP lines.
      command_row("get_tarvo_exe", BodyKind::kInline,
                  [](CommandEnv&) -> Result<Json> {
                    auto own = platform::own_executable_path();
                    if (!own) return Error(fmt::format("Tarvo-Pfad nicht gefunden: {}", own.error()));
                    return Json(*own);
                  }),

      // Autostart.
      command_row("get_autostart", BodyKind::kInline,
                  [](CommandEnv&) -> Result<Json> { return to_json(read_autostart_status()); }),
      command_row("set_autostart", BodyKind::kInline, {"enabled"}, [](CommandEnv&, const bool& enabled) -> Result<Json> {
        auto status = set_autostart(enabled);
        if (!status) return Error(status.error());
        return to_json(*status);
      }),

      // The knowledge store.
      command_row("knowledge_store", BodyKind::kInline, {"category", "title", "content", "sourceFile", "tags"},
                  [](CommandEnv& env, const string& category, const string& title, const string& content,
                     const optional<string>& source_file, const string& tags) {
                    core::KnowledgeEntry entry;
                    entry.category = category;
                    entry.title = title;
                    entry.content = content;
                    entry.source_file = source_file;
                    entry.tags = tags;
                    return command_answer(knowledge_store(env.knowledge, entry));
                  }),
      command_row("knowledge_query", BodyKind::kInline, {"search", "category", "limit"},
                  [](CommandEnv& env, const string& search, const optional<string>& category,
                     const optional<uint64_t>& limit) -> Result<Json> {
                    auto entries = knowledge_query(env.knowledge, search, category, limit);
                    if (!entries) return Error(entries.error());
                    Json out = Json::array();
                    for (const core::KnowledgeEntry& entry : *entries) out.push_back(core::knowledge_entry_to_json(entry));
                    return out;
                  }),
      command_row("knowledge_delete", BodyKind::kInline, {"id"},
                  [](CommandEnv& env, const int64_t& id) { return command_answer(knowledge_delete(env.knowledge, id)); }),
      command_row("knowledge_stats", BodyKind::kInline,
                  [](CommandEnv& env) { return command_answer(knowledge_stats(env.knowledge)); }),

      // On disk.
      command_row("delete_from_disk", BodyKind::kInlineDetached, {"path"},
                  [](CommandEnv&, const string& path) { return command_answer(delete_from_disk(path)); }),
      // Off the thread that delivers page calls: it may wait for the state lock (10 s while
      // another process holds it), and on that thread the window would stand still.
      command_row("rename_on_disk", BodyKind::kBlockingInOrder, {"oldPath", "newName"},
                  [](CommandEnv&, const string& old_path, const string& new_name) {
                    return command_answer(rename_on_disk(old_path, new_name));
                  }),
      command_row("move_on_disk", BodyKind::kInline, {"sourcePath", "destDir"},
                  [](CommandEnv&, const string& source_path, const string& dest_dir) {
                    return command_answer(move_on_disk(source_path, dest_dir));
                  }),

      // The team policy.
      command_row("get_team_policy_info", BodyKind::kBlockingTask,
                  [](CommandEnv&) -> Result<Json> { return Json(get_team_policy_info()); }),
      command_row("set_policy_source", BodyKind::kInline, {"source"},
                  [](CommandEnv&, const string& source) -> Result<Json> { return Json(set_policy_source(source)); }),
      command_row("reload_team_policy", BodyKind::kBlockingTask,
                  [](CommandEnv&) -> Result<Json> { return Json(reload_team_policy()); }),
      command_row("write_team_policy", BodyKind::kInline, {"path", "content"},
                  [](CommandEnv&, const string& path, const string& content) -> Result<Json> {
                    return Json(write_team_policy(path, content));
                  }),

      // The activity log.
      command_row("get_activity_log", BodyKind::kInline, {"limit"},
                  [](CommandEnv&, const optional<uint64_t>& limit) { return command_answer(get_activity_log(limit)); }),
      command_row("clear_activity_log", BodyKind::kInline,
                  [](CommandEnv&) { return command_answer(clear_activity_log()); }),
      command_row("get_activity_log_config", BodyKind::kInline,
                  [](CommandEnv&) -> Result<Json> { return Json(get_activity_log_config()); }),
      command_row("set_activity_log_config", BodyKind::kInline, {"keepdays", "logreads", "enabled", "loglang"},
                  [](CommandEnv&, const optional<uint64_t>& keep_days, const optional<bool>& log_reads,
                     const optional<bool>& enabled, const optional<string>& log_lang) {
                    return command_answer(set_activity_log_config({keep_days, log_reads, enabled, log_lang}));
                  }),
      command_row("verify_activity_log", BodyKind::kInline,
                  [](CommandEnv&) { return command_answer(verify_activity_log()); }),

      // Updates (both ask the endpoint; the download may take minutes).
      command_row("check_for_update", BodyKind::kBlockingTask, [](CommandEnv&) { return check_for_update(); }),
      command_row("install_update", BodyKind::kBlockingTask, [](CommandEnv&) { return install_update(); }),
  };
  return rows;
}

}  // namespace tarvo::desktop
