#include "desktop/desktop_commands.h"

#include <fmt/format.h>

#include <algorithm>

#include "desktop/desktop_commands_activity_log.h"
#include "desktop/desktop_commands_knowledge.h"
#include "desktop/desktop_commands_policy.h"
#include "desktop/desktop_commands_state.h"
#include "desktop/command_args.h"

namespace tarvo::desktop {
namespace {

using core::Json;
using core::KnowledgeEntry;

// Each body reads its arguments in declared order; the first that fails rejects the call.

Result<Json> toggle_terminal_enabled_command(const Json& json, DesktopCommandContext&) {
  bool enabled = false;
  if (auto read = read_command_args("toggle_terminal_enabled", json, arg("enabled", enabled)); !read) return Error(read.error());
  return command_answer(toggle_terminal_enabled(enabled));
}

Result<Json> set_protected_files_config_command(const Json& json, DesktopCommandContext&) {
  core::ProtectedFilesConfig config;
  if (auto read = read_command_args("set_protected_files_config", json, arg("patterns", config.patterns),
                                    arg("useDefaults", config.useDefaults), arg("ignored", config.ignored));
      !read)
    return Error(read.error());
  return command_answer(set_protected_files_config(config));
}

Result<Json> get_team_policy_info_command(const Json&, DesktopCommandContext&) {
  return Json(get_team_policy_info());
}

Result<Json> set_policy_source_command(const Json& json, DesktopCommandContext&) {
  std::string source;
  if (auto read = read_command_args("set_policy_source", json, arg("source", source)); !read) return Error(read.error());
  return Json(set_policy_source(source));
}

Result<Json> reload_team_policy_command(const Json&, DesktopCommandContext&) { return Json(reload_team_policy()); }

Result<Json> write_team_policy_command(const Json& json, DesktopCommandContext&) {
  std::string path, content;
  if (auto read = read_command_args("write_team_policy", json, arg("path", path), arg("content", content)); !read)
    return Error(read.error());
  return Json(write_team_policy(path, content));
}

Result<Json> get_activity_log_command(const Json& json, DesktopCommandContext&) {
  std::optional<uint64_t> limit;
  if (auto read = read_command_args("get_activity_log", json, arg("limit", limit)); !read) return Error(read.error());
  return command_answer(get_activity_log(limit));
}

Result<Json> clear_activity_log_command(const Json&, DesktopCommandContext&) { return command_answer(clear_activity_log()); }

Result<Json> get_activity_log_config_command(const Json&, DesktopCommandContext&) {
  return Json(get_activity_log_config());
}

Result<Json> set_activity_log_config_command(const Json& json, DesktopCommandContext&) {
  // The pages send these four keys in lower case, not in camel case.
  ActivityLogConfigChange change;
  if (auto read = read_command_args("set_activity_log_config", json, arg("keepdays", change.keep_days),
                                    arg("logreads", change.log_reads), arg("enabled", change.enabled),
                                    arg("loglang", change.log_lang));
      !read)
    return Error(read.error());
  return command_answer(set_activity_log_config(change));
}

Result<Json> verify_activity_log_command(const Json&, DesktopCommandContext&) {
  return command_answer(verify_activity_log());
}

Result<Json> knowledge_store_command(const Json& json, DesktopCommandContext& context) {
  KnowledgeEntry entry;
  if (auto read = read_command_args("knowledge_store", json, arg("category", entry.category), arg("title", entry.title),
                                    arg("content", entry.content), arg("sourceFile", entry.source_file),
                                    arg("tags", entry.tags));
      !read)
    return Error(read.error());
  return command_answer(knowledge_store(context.knowledge, entry));
}

Result<Json> knowledge_query_command(const Json& json, DesktopCommandContext& context) {
  std::string search;
  std::optional<std::string> category;
  std::optional<uint64_t> limit;
  if (auto read = read_command_args("knowledge_query", json, arg("search", search), arg("category", category),
                                    arg("limit", limit));
      !read)
    return Error(read.error());
  auto entries = knowledge_query(context.knowledge, search, category, limit);
  if (!entries) return Error(entries.error());
  Json out = Json::array();
  for (const KnowledgeEntry& entry : *entries) out.push_back(core::knowledge_entry_to_json(entry));
  return out;
}

Result<Json> knowledge_delete_command(const Json& json, DesktopCommandContext& context) {
  int64_t id = 0;
  if (auto read = read_command_args("knowledge_delete", json, arg("id", id)); !read) return Error(read.error());
  return command_answer(knowledge_delete(context.knowledge, id));
}

Result<Json> knowledge_stats_command(const Json&, DesktopCommandContext& context) {
  return command_answer(knowledge_stats(context.knowledge));
}

constexpr DesktopCommand kCommands[] = {
    {"toggle_terminal_enabled", toggle_terminal_enabled_command},
    {"set_protected_files_config", set_protected_files_config_command},
    {"get_team_policy_info", get_team_policy_info_command},
    {"set_policy_source", set_policy_source_command},
    {"reload_team_policy", reload_team_policy_command},
    {"write_team_policy", write_team_policy_command},
    {"get_activity_log", get_activity_log_command},
    {"clear_activity_log", clear_activity_log_command},
    {"get_activity_log_config", get_activity_log_config_command},
    {"set_activity_log_config", set_activity_log_config_command},
    {"verify_activity_log", verify_activity_log_command},
    {"knowledge_store", knowledge_store_command},
    {"knowledge_query", knowledge_query_command},
    {"knowledge_delete", knowledge_delete_command},
    {"knowledge_stats", knowledge_stats_command},
};

}  // namespace

std::span<const DesktopCommand> desktop_commands() { return kCommands; }

const DesktopCommand* find_desktop_command(std::string_view name) {
  auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                         [name](const DesktopCommand& command) { return command.name == name; });
  return it == std::end(kCommands) ? nullptr : &*it;
}

Result<Json> run_desktop_command(std::string_view name, const Json& args, DesktopCommandContext& context) {
  const DesktopCommand* command = find_desktop_command(name);
  if (command == nullptr) return Error(fmt::format("Command {} not found", name));
  return command->run(args, context);
}

}  // namespace tarvo::desktop
