#include "shell/command_table.h"

#include <algorithm>
#include <array>

#include "accounts/cloud_file_commands.h"
#include "accounts/page_commands.h"
#include "accounts/social_commands.h"
#include "apps/approval_commands.h"
#include "apps/page_commands.h"
#include "apps/social_bridges.h"
#include "connect/page_commands.h"
#include "desktop/page_commands.h"
#include "shell/file_pickers.h"
#include "tools_change/page_commands.h"

namespace tarvo::shell {
namespace {

// The handler compares names top to bottom, in this order.
constexpr std::string_view kCommandNames[] = {
    "select_folder", "select_files", "read_directory", "open_file", "format_size", "check_path",
    "get_folder_id", "find_renamed_path_by_id", "create_directory", "toggle_tarvo_enabled",
    "toggle_terminal_enabled", "toggle_ki_enabled", "set_protected_files_config", "save_state", "load_state",
    "detect_ki_apps", "generate_mcp_config", "ki_handshakes", "get_tarvo_exe", "get_tarvo_startbefehl",
    "write_custom_mcp_config", "remove_custom_mcp_config", "get_autostart", "set_autostart", "knowledge_store",
    "knowledge_query", "knowledge_delete", "knowledge_stats", "get_pending_deletes", "confirm_delete",
    "reject_delete", "get_popup_lang", "open_delete_popup", "delete_from_disk", "rename_on_disk",
    "move_on_disk", "restore_from_backup", "get_apps", "add_app", "remove_app", "toggle_app", "test_app",
    "run_setup", "get_app_permissions", "set_app_permissions", "list_app_tools", "get_app_approvals",
    "set_app_approval", "detect_preexisting_access", "remove_preexisting_access", "get_team_policy_info",
    "set_policy_source", "reload_team_policy", "write_team_policy", "get_cloud_connectors", "start_cloud_auth",
    "disconnect_cloud", "add_cloud_folder", "remove_cloud_folder", "browse_cloud_dir", "open_cloud_in_browser",
    "start_gdrive_picker", "check_cloudflared", "download_cloudflared", "start_chatgpt_tunnel",
    "stop_chatgpt_tunnel", "get_chatgpt_tunnel_url", "is_chatgpt_tunnel_active", "start_chatgpt_local",
    "stop_chatgpt_local", "get_chatgpt_local_url", "is_chatgpt_local_active", "get_chatgpt_handshake_status",
    "get_chatgpt_stable_url", "reset_chatgpt_token", "start_social_auth", "cancel_social_auth",
    "get_social_connectors",
    "get_social_token", "disconnect_social", "social_connectors_dir", "set_social_enabled",
    "linkedin_list_orgs", "linkedin_add_org", "get_activity_log", "clear_activity_log",
    "get_activity_log_config", "set_activity_log_config", "verify_activity_log", "check_for_update",
    "install_update",
    // Beyond the list the pages were first built on: the levels of rows drawn without a
    // listing, so that the pages show the program's levels instead of working them out.
    "resolve_levels",
    // Whose entry an own AI connection's file holds, asked before a write replaces it.
    "custom_mcp_config_ki_ids",
    // The AI ids own AI connections were given, so that no id is given twice.
    "custom_ki_names",
    "remember_custom_ki",
    // What the window owes the state file when the app is asked to quit, and its answer.
    "report_unsaved", "answer_quit",
    // What a page loaded again takes back of a save its page before owed, and the window's
    // word that it heard the quit request.
    "owed_save", "quit_heard",
};

// The row of each name, by its index in kCommandNames (null: none in this build).
struct Table {
  std::vector<const CommandRow*> rows;
  std::array<const CommandRow*, std::size(kCommandNames)> by_name{};
};

const Table& table() {
  static const Table built = [] {
    Table out;
    for (std::span<const CommandRow> library :
         {desktop::page_commands(), tools_change::page_commands(), connect::page_commands(), apps::page_commands(),
          apps::approval_commands(), apps::social_bridge_page_commands(), accounts::page_commands(),
          accounts::cloud_file_commands(), accounts::social_page_commands(), picker_commands()}) {
      for (const CommandRow& row : library) out.rows.push_back(&row);
    }
    for (const CommandRow* row : out.rows) {
      auto it = std::find(std::begin(kCommandNames), std::end(kCommandNames), row->name);
      // The first row of a name serves; the table test refuses a second and a name not listed.
      if (it != std::end(kCommandNames) && out.by_name[it - std::begin(kCommandNames)] == nullptr) {
        out.by_name[it - std::begin(kCommandNames)] = row;
      }
    }
    return out;
  }();
  return built;
}

}  // namespace

std::span<const std::string_view> command_names() { return kCommandNames; }

std::span<const CommandRow* const> library_rows() { return table().rows; }

const CommandRow* find_command(std::string_view name) {
  auto it = std::find(std::begin(kCommandNames), std::end(kCommandNames), name);
  return it == std::end(kCommandNames) ? nullptr : table().by_name[it - std::begin(kCommandNames)];
}

}  // namespace tarvo::shell
