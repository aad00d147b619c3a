#include "shell/command_table.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/state_file.h"
#include "core/text_forms.h"
#include "core/ui_language.h"
#include "desktop/desktop_commands_activity_log.h"
#include "desktop/desktop_commands_knowledge.h"
#include "desktop/desktop_commands_policy.h"
#include "desktop/desktop_commands_state.h"
#include "desktop/disk_commands.h"
#include "desktop/file_browser.h"
#include "desktop/folder_identity.h"
#include "desktop/command_args.h"
#include "desktop/state_merge.h"
#include "desktop/tarvo_switch.h"
#include "platform/environment.h"
#include "shell/file_pickers.h"
#include "tools_change/backups.h"
#include "tools_change/delete_decisions.h"
#include "tools_change/pending_deletes.h"
#include "tools_change/popup_launch.h"

namespace tarvo::shell {
namespace {

using internal::ArgKind;
using internal::Arguments;
using internal::ArgSpec;

using desktop::command_answer;

// Bodies, in table order. Argument indexes follow the row's declaration.

Result<Json> select_folder_body(const Arguments&, CommandEnv&) { return pick_paths(PickKind::kFolder); }

Result<Json> select_files_body(const Arguments&, CommandEnv&) { return pick_paths(PickKind::kFiles); }

Result<Json> read_directory_body(const Arguments& args, CommandEnv&) {
  auto contents = desktop::read_directory(args.text(0));
  if (!contents) return Error(contents.error());
  return desktop::to_json(*contents);
}

Result<Json> open_file_body(const Arguments& args, CommandEnv&) { return command_answer(desktop::open_file(args.text(0))); }

Result<Json> format_size_body(const Arguments& args, CommandEnv&) { return Json(core::format_size(args.u64(0))); }

Result<Json> check_path_body(const Arguments& args, CommandEnv&) {
  return desktop::to_json(desktop::check_path(args.text(0)));
}

Result<Json> get_folder_id_body(const Arguments& args, CommandEnv&) { return desktop::get_folder_id(args.text(0)); }

Result<Json> find_renamed_path_by_id_body(const Arguments& args, CommandEnv&) {
  return desktop::find_renamed_path_by_id(args.text(0), args.text(1));
}

Result<Json> create_directory_body(const Arguments& args, CommandEnv&) {
  return command_answer(desktop::create_directory(args.text(0)));
}

Result<Json> toggle_tarvo_enabled_body(const Arguments& args, CommandEnv&) {
  return command_answer(desktop::toggle_tarvo_enabled(args.flag(0)));
}

Result<Json> toggle_terminal_enabled_body(const Arguments& args, CommandEnv&) {
  return command_answer(desktop::toggle_terminal_enabled(args.flag(0)));
}

Result<Json> set_protected_files_config_body(const Arguments& args, CommandEnv&) {
  core::ProtectedFilesConfig config;
  config.patterns = args.texts(0);
  config.useDefaults = args.flag(1);
  config.ignored = args.texts(2);
  return command_answer(desktop::set_protected_files_config(config));
}

Result<Json> save_state_body(const Arguments& args, CommandEnv&) { return command_answer(desktop::save_state(args.text(0))); }

Result<Json> load_state_body(const Arguments&, CommandEnv&) { return command_answer(core::load_state()); }

Result<Json> knowledge_store_body(const Arguments& args, CommandEnv& env) {
  core::KnowledgeEntry entry;
  entry.category = args.text(0);
  entry.title = args.text(1);
  entry.content = args.text(2);
  entry.source_file = args.optional_text(3);
  entry.tags = args.text(4);
  return command_answer(desktop::knowledge_store(env.knowledge, entry));
}

Result<Json> knowledge_query_body(const Arguments& args, CommandEnv& env) {
  auto entries = desktop::knowledge_query(env.knowledge, args.text(0), args.optional_text(1), args.optional_u64(2));
  if (!entries) return Error(entries.error());
  Json out = Json::array();
  for (const core::KnowledgeEntry& entry : *entries) out.push_back(core::knowledge_entry_to_json(entry));
  return out;
}

Result<Json> knowledge_delete_body(const Arguments& args, CommandEnv& env) {
  return command_answer(desktop::knowledge_delete(env.knowledge, args.i64(0)));
}

Result<Json> knowledge_stats_body(const Arguments&, CommandEnv& env) {
  return command_answer(desktop::knowledge_stats(env.knowledge));
}

Result<Json> get_pending_deletes_body(const Arguments&, CommandEnv&) {
  return command_answer(tools_change::get_pending_deletes());
}

Result<Json> confirm_delete_body(const Arguments& args, CommandEnv&) {
  return command_answer(tools_change::confirm_delete(args.text(0)));
}

Result<Json> reject_delete_body(const Arguments& args, CommandEnv&) {
  return command_answer(tools_change::reject_delete(args.text(0)));
}

Result<Json> get_popup_lang_body(const Arguments&, CommandEnv&) { return Json(core::ui_language_code()); }

Result<Json> get_tarvo_exe_body(const Arguments&, CommandEnv&) {
  auto own = platform::own_executable_path();
  if (!own) return Error(fmt::format("Tarvo-Pfad nicht gefunden: {}", own.error()));
  return Json(*own);
}

Result<Json> open_delete_popup_body(const Arguments&, CommandEnv&) {
  return command_answer(tools_change::launch_popup_process());
}

Result<Json> get_team_policy_info_body(const Arguments&, CommandEnv&) { return Json(desktop::get_team_policy_info()); }

Result<Json> set_policy_source_body(const Arguments& args, CommandEnv&) {
  return Json(desktop::set_policy_source(args.text(0)));
}

Result<Json> reload_team_policy_body(const Arguments&, CommandEnv&) { return Json(desktop::reload_team_policy()); }

Result<Json> write_team_policy_body(const Arguments& args, CommandEnv&) {
  return Json(desktop::write_team_policy(args.text(0), args.text(1)));
}

Result<Json> get_activity_log_body(const Arguments& args, CommandEnv&) {
  return command_answer(desktop::get_activity_log(args.optional_u64(0)));
}

Result<Json> clear_activity_log_body(const Arguments&, CommandEnv&) { return command_answer(desktop::clear_activity_log()); }

Result<Json> get_activity_log_config_body(const Arguments&, CommandEnv&) {
  return Json(desktop::get_activity_log_config());
}

Result<Json> set_activity_log_config_body(const Arguments& args, CommandEnv&) {
  return command_answer(desktop::set_activity_log_config(
      {args.optional_u64(0), args.optional_flag(1), args.optional_flag(2), args.optional_text(3)}));
}

Result<Json> verify_activity_log_body(const Arguments&, CommandEnv&) { return command_answer(desktop::verify_activity_log()); }

Result<Json> delete_from_disk_body(const Arguments& args, CommandEnv&) {
  return command_answer(desktop::delete_from_disk(args.text(0)));
}

Result<Json> rename_on_disk_body(const Arguments& args, CommandEnv&) {
  return command_answer(desktop::rename_on_disk(args.text(0), args.text(1)));
}

Result<Json> move_on_disk_body(const Arguments& args, CommandEnv&) {
  return command_answer(desktop::move_on_disk(args.text(0), args.text(1)));
}

Result<Json> restore_from_backup_body(const Arguments& args, CommandEnv&) {
  return command_answer(tools_change::restore_from_backup(args.text(0)));
}

// The declared arguments of each command that takes any (keys in lower camel case; the
// activity-log settings use the lower-case words the pages send).
constexpr ArgSpec kReadDirectoryArgs[] = {{"path", ArgKind::kText}};
constexpr ArgSpec kOpenFileArgs[] = {{"path", ArgKind::kText}};
constexpr ArgSpec kFormatSizeArgs[] = {{"bytes", ArgKind::kU64}};
constexpr ArgSpec kCheckPathArgs[] = {{"path", ArgKind::kText}};
constexpr ArgSpec kGetFolderIdArgs[] = {{"path", ArgKind::kText}};
constexpr ArgSpec kFindRenamedPathByIdArgs[] = {{"path", ArgKind::kText}, {"folderId", ArgKind::kText}};
constexpr ArgSpec kCreateDirectoryArgs[] = {{"path", ArgKind::kText}};
constexpr ArgSpec kToggleTarvoEnabledArgs[] = {{"enabled", ArgKind::kBool}};
constexpr ArgSpec kToggleTerminalEnabledArgs[] = {{"enabled", ArgKind::kBool}};
constexpr ArgSpec kToggleKiEnabledArgs[] = {{"kiId", ArgKind::kText}, {"enabled", ArgKind::kBool}};
constexpr ArgSpec kSetProtectedFilesConfigArgs[] = {{"patterns", ArgKind::kTexts}, {"useDefaults", ArgKind::kBool}, {"ignored", ArgKind::kTexts}};
constexpr ArgSpec kSaveStateArgs[] = {{"stateJson", ArgKind::kText}};
constexpr ArgSpec kGenerateMcpConfigArgs[] = {{"kiId", ArgKind::kText}};
constexpr ArgSpec kGetTarvoStartbefehlArgs[] = {{"kiId", ArgKind::kText}};
constexpr ArgSpec kWriteCustomMcpConfigArgs[] = {{"configPath", ArgKind::kText}, {"kiId", ArgKind::kText}, {"fmt", ArgKind::kText}, {"serverKey", ArgKind::kText}, {"extra", ArgKind::kText}};
constexpr ArgSpec kRemoveCustomMcpConfigArgs[] = {{"configPath", ArgKind::kText}, {"fmt", ArgKind::kText}, {"serverKey", ArgKind::kText}};
constexpr ArgSpec kSetAutostartArgs[] = {{"enabled", ArgKind::kBool}};
constexpr ArgSpec kKnowledgeStoreArgs[] = {{"category", ArgKind::kText}, {"title", ArgKind::kText}, {"content", ArgKind::kText}, {"sourceFile", ArgKind::kText, true}, {"tags", ArgKind::kText}};
constexpr ArgSpec kKnowledgeQueryArgs[] = {{"search", ArgKind::kText}, {"category", ArgKind::kText, true}, {"limit", ArgKind::kU64, true}};
constexpr ArgSpec kKnowledgeDeleteArgs[] = {{"id", ArgKind::kI64}};
constexpr ArgSpec kConfirmDeleteArgs[] = {{"id", ArgKind::kText}};
constexpr ArgSpec kRejectDeleteArgs[] = {{"id", ArgKind::kText}};
constexpr ArgSpec kDeleteFromDiskArgs[] = {{"path", ArgKind::kText}};
constexpr ArgSpec kRenameOnDiskArgs[] = {{"oldPath", ArgKind::kText}, {"newName", ArgKind::kText}};
constexpr ArgSpec kMoveOnDiskArgs[] = {{"sourcePath", ArgKind::kText}, {"destDir", ArgKind::kText}};
constexpr ArgSpec kRestoreFromBackupArgs[] = {{"originalPath", ArgKind::kText}};
constexpr ArgSpec kAddAppArgs[] = {{"name", ArgKind::kText}, {"command", ArgKind::kText}, {"args", ArgKind::kTexts}, {"env", ArgKind::kTextMap}};
constexpr ArgSpec kRemoveAppArgs[] = {{"name", ArgKind::kText}};
constexpr ArgSpec kToggleAppArgs[] = {{"name", ArgKind::kText}, {"enabled", ArgKind::kBool}};
constexpr ArgSpec kTestAppArgs[] = {{"command", ArgKind::kText}, {"args", ArgKind::kTexts}, {"env", ArgKind::kTextMap}};
constexpr ArgSpec kRunSetupArgs[] = {{"command", ArgKind::kText}, {"args", ArgKind::kTexts}};
constexpr ArgSpec kSetAppPermissionsArgs[] = {{"name", ArgKind::kText}, {"perms", ArgKind::kBoolMap}};
constexpr ArgSpec kListAppToolsArgs[] = {{"name", ArgKind::kText}};
constexpr ArgSpec kSetAppApprovalArgs[] = {{"id", ArgKind::kText}, {"decision", ArgKind::kText}};
constexpr ArgSpec kRemovePreexistingAccessArgs[] = {{"kiId", ArgKind::kText}, {"serverName", ArgKind::kText}};
constexpr ArgSpec kSetPolicySourceArgs[] = {{"source", ArgKind::kText}};
constexpr ArgSpec kWriteTeamPolicyArgs[] = {{"path", ArgKind::kText}, {"content", ArgKind::kText}};
constexpr ArgSpec kStartCloudAuthArgs[] = {{"provider", ArgKind::kText}, {"clientId", ArgKind::kText}};
constexpr ArgSpec kDisconnectCloudArgs[] = {{"provider", ArgKind::kText}};
constexpr ArgSpec kAddCloudFolderArgs[] = {{"path", ArgKind::kText}, {"name", ArgKind::kText}, {"driveId", ArgKind::kText, true}, {"isFile", ArgKind::kBool, true}};
constexpr ArgSpec kRemoveCloudFolderArgs[] = {{"path", ArgKind::kText}};
constexpr ArgSpec kBrowseCloudDirArgs[] = {{"path", ArgKind::kText}};
constexpr ArgSpec kOpenCloudInBrowserArgs[] = {{"path", ArgKind::kText}};
constexpr ArgSpec kStartGdrivePickerArgs[] = {{"mode", ArgKind::kText}, {"parentId", ArgKind::kText, true}};
constexpr ArgSpec kStartSocialAuthArgs[] = {{"provider", ArgKind::kText}};
constexpr ArgSpec kGetSocialTokenArgs[] = {{"provider", ArgKind::kText}, {"accountId", ArgKind::kText, true}};
constexpr ArgSpec kDisconnectSocialArgs[] = {{"provider", ArgKind::kText}, {"accountId", ArgKind::kText, true}};
constexpr ArgSpec kSetSocialEnabledArgs[] = {{"provider", ArgKind::kText}, {"accountId", ArgKind::kText}, {"enabled", ArgKind::kBool}};
constexpr ArgSpec kLinkedinListOrgsArgs[] = {{"accountId", ArgKind::kText}};
constexpr ArgSpec kLinkedinAddOrgArgs[] = {{"accountId", ArgKind::kText}, {"orgId", ArgKind::kText}, {"orgName", ArgKind::kText}};
constexpr ArgSpec kGetActivityLogArgs[] = {{"limit", ArgKind::kU64, true}};
constexpr ArgSpec kSetActivityLogConfigArgs[] = {{"keepdays", ArgKind::kU64, true}, {"logreads", ArgKind::kBool, true}, {"enabled", ArgKind::kBool, true}, {"loglang", ArgKind::kText, true}};

// The handler compares names top to bottom, in this order.
constexpr CommandRow kCommands[] = {
    {"select_folder", BodyKind::kTask, {}, select_folder_body},
    {"select_files", BodyKind::kTask, {}, select_files_body},
    {"read_directory", BodyKind::kInline, kReadDirectoryArgs, read_directory_body},
    {"open_file", BodyKind::kTask, kOpenFileArgs, open_file_body},
    {"format_size", BodyKind::kInline, kFormatSizeArgs, format_size_body},
    {"check_path", BodyKind::kInline, kCheckPathArgs, check_path_body},
    {"get_folder_id", BodyKind::kInline, kGetFolderIdArgs, get_folder_id_body},
    {"find_renamed_path_by_id", BodyKind::kInline, kFindRenamedPathByIdArgs, find_renamed_path_by_id_body},
    {"create_directory", BodyKind::kInline, kCreateDirectoryArgs, create_directory_body},
    {"toggle_tarvo_enabled", BodyKind::kInline, kToggleTarvoEnabledArgs, toggle_tarvo_enabled_body},
    {"toggle_terminal_enabled", BodyKind::kInline, kToggleTerminalEnabledArgs, toggle_terminal_enabled_body},
    {"toggle_ki_enabled", BodyKind::kInline, kToggleKiEnabledArgs, nullptr},
    {"set_protected_files_config", BodyKind::kInline, kSetProtectedFilesConfigArgs, set_protected_files_config_body},
    {"save_state", BodyKind::kTask, kSaveStateArgs, save_state_body},
    {"load_state", BodyKind::kTask, {}, load_state_body},
    {"detect_ki_apps", BodyKind::kInline, {}, nullptr},
    {"generate_mcp_config", BodyKind::kInline, kGenerateMcpConfigArgs, nullptr},
    {"ki_handshakes", BodyKind::kInline, {}, nullptr},
    {"get_tarvo_exe", BodyKind::kInline, {}, get_tarvo_exe_body},
    {"get_tarvo_startbefehl", BodyKind::kInline, kGetTarvoStartbefehlArgs, nullptr},
    {"write_custom_mcp_config", BodyKind::kInline, kWriteCustomMcpConfigArgs, nullptr},
    {"remove_custom_mcp_config", BodyKind::kInline, kRemoveCustomMcpConfigArgs, nullptr},
    {"get_autostart", BodyKind::kInline, {}, nullptr},
    {"set_autostart", BodyKind::kInline, kSetAutostartArgs, nullptr},
    {"knowledge_store", BodyKind::kInline, kKnowledgeStoreArgs, knowledge_store_body},
    {"knowledge_query", BodyKind::kInline, kKnowledgeQueryArgs, knowledge_query_body},
    {"knowledge_delete", BodyKind::kInline, kKnowledgeDeleteArgs, knowledge_delete_body},
    {"knowledge_stats", BodyKind::kInline, {}, knowledge_stats_body},
    {"get_pending_deletes", BodyKind::kInline, {}, get_pending_deletes_body},
    {"confirm_delete", BodyKind::kInline, kConfirmDeleteArgs, confirm_delete_body},
    {"reject_delete", BodyKind::kInline, kRejectDeleteArgs, reject_delete_body},
    {"get_popup_lang", BodyKind::kInline, {}, get_popup_lang_body},
    {"open_delete_popup", BodyKind::kInline, {}, open_delete_popup_body},
    {"delete_from_disk", BodyKind::kInlineDetached, kDeleteFromDiskArgs, delete_from_disk_body},
    {"rename_on_disk", BodyKind::kInline, kRenameOnDiskArgs, rename_on_disk_body},
    {"move_on_disk", BodyKind::kInline, kMoveOnDiskArgs, move_on_disk_body},
    {"restore_from_backup", BodyKind::kInline, kRestoreFromBackupArgs, restore_from_backup_body},
    {"get_apps", BodyKind::kTask, {}, nullptr},
    {"add_app", BodyKind::kTask, kAddAppArgs, nullptr},
    {"remove_app", BodyKind::kTask, kRemoveAppArgs, nullptr},
    {"toggle_app", BodyKind::kTask, kToggleAppArgs, nullptr},
    {"test_app", BodyKind::kBlockingTask, kTestAppArgs, nullptr},
    {"run_setup", BodyKind::kTask, kRunSetupArgs, nullptr},
    {"get_app_permissions", BodyKind::kTask, {}, nullptr},
    {"set_app_permissions", BodyKind::kTask, kSetAppPermissionsArgs, nullptr},
    {"list_app_tools", BodyKind::kBlockingTask, kListAppToolsArgs, nullptr},
    {"get_app_approvals", BodyKind::kTask, {}, nullptr},
    {"set_app_approval", BodyKind::kTask, kSetAppApprovalArgs, nullptr},
    {"detect_preexisting_access", BodyKind::kInline, {}, nullptr},
    {"remove_preexisting_access", BodyKind::kInline, kRemovePreexistingAccessArgs, nullptr},
    {"get_team_policy_info", BodyKind::kBlockingTask, {}, get_team_policy_info_body},
    {"set_policy_source", BodyKind::kInline, kSetPolicySourceArgs, set_policy_source_body},
    {"reload_team_policy", BodyKind::kBlockingTask, {}, reload_team_policy_body},
    {"write_team_policy", BodyKind::kInline, kWriteTeamPolicyArgs, write_team_policy_body},
    {"get_cloud_connectors", BodyKind::kInline, {}, nullptr},
    {"start_cloud_auth", BodyKind::kBlockingTask, kStartCloudAuthArgs, nullptr},
    {"disconnect_cloud", BodyKind::kInline, kDisconnectCloudArgs, nullptr},
    {"add_cloud_folder", BodyKind::kInline, kAddCloudFolderArgs, nullptr},
    {"remove_cloud_folder", BodyKind::kInline, kRemoveCloudFolderArgs, nullptr},
    {"browse_cloud_dir", BodyKind::kBlockingTask, kBrowseCloudDirArgs, nullptr},
    {"open_cloud_in_browser", BodyKind::kBlockingTask, kOpenCloudInBrowserArgs, nullptr},
    {"start_gdrive_picker", BodyKind::kBlockingTask, kStartGdrivePickerArgs, nullptr},
    {"check_cloudflared", BodyKind::kInline, {}, nullptr},
    {"download_cloudflared", BodyKind::kBlockingTask, {}, nullptr},
    {"start_chatgpt_tunnel", BodyKind::kBlockingTask, {}, nullptr},
    {"stop_chatgpt_tunnel", BodyKind::kInline, {}, nullptr},
    {"get_chatgpt_tunnel_url", BodyKind::kInline, {}, nullptr},
    {"is_chatgpt_tunnel_active", BodyKind::kInline, {}, nullptr},
    {"start_chatgpt_local", BodyKind::kBlockingTask, {}, nullptr},
    {"stop_chatgpt_local", BodyKind::kInline, {}, nullptr},
    {"get_chatgpt_local_url", BodyKind::kInline, {}, nullptr},
    {"is_chatgpt_local_active", BodyKind::kInline, {}, nullptr},
    {"get_chatgpt_handshake_status", BodyKind::kInline, {}, nullptr},
    {"get_chatgpt_stable_url", BodyKind::kInline, {}, nullptr},
    {"reset_chatgpt_token", BodyKind::kInline, {}, nullptr},
    {"start_social_auth", BodyKind::kBlockingTask, kStartSocialAuthArgs, nullptr},
    {"get_social_connectors", BodyKind::kInline, {}, nullptr},
    {"get_social_token", BodyKind::kBlockingTask, kGetSocialTokenArgs, nullptr},
    {"disconnect_social", BodyKind::kInline, kDisconnectSocialArgs, nullptr},
    {"social_connectors_dir", BodyKind::kInline, {}, nullptr},
    {"set_social_enabled", BodyKind::kInline, kSetSocialEnabledArgs, nullptr},
    {"linkedin_list_orgs", BodyKind::kBlockingTask, kLinkedinListOrgsArgs, nullptr},
    {"linkedin_add_org", BodyKind::kInline, kLinkedinAddOrgArgs, nullptr},
    {"get_activity_log", BodyKind::kInline, kGetActivityLogArgs, get_activity_log_body},
    {"clear_activity_log", BodyKind::kInline, {}, clear_activity_log_body},
    {"get_activity_log_config", BodyKind::kInline, {}, get_activity_log_config_body},
    {"set_activity_log_config", BodyKind::kInline, kSetActivityLogConfigArgs, set_activity_log_config_body},
    {"verify_activity_log", BodyKind::kInline, {}, verify_activity_log_body},
    {"check_for_update", BodyKind::kTask, {}, nullptr},
    {"install_update", BodyKind::kTask, {}, nullptr},
};

}  // namespace

std::span<const CommandRow> command_table() { return kCommands; }

const CommandRow* find_command(std::string_view name) {
  auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                         [name](const CommandRow& row) { return row.name == name; });
  return it == std::end(kCommands) ? nullptr : &*it;
}

}  // namespace tarvo::shell
