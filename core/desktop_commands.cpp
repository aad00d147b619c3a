/*
 * Connects command names to functions that unpack JSON arguments, call the matching core function
 * and turn its result into JSON. run_desktop_command finds the row in kCommands and calls its
 * function with the arguments and the context. A body calls the core function only once all its
 * arguments have been read. The context is used by the knowledge commands alone, which take the
 * store from it.
 */
#include "core/desktop_commands.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/desktop_commands_activity_log.h"
#include "core/desktop_commands_knowledge.h"
#include "core/desktop_commands_policy.h"
#include "core/desktop_commands_state.h"
#include "core/internal/command_args.h"

namespace tarvo::core {
namespace {

using internal::CommandArgs;
using Texts = std::vector<std::string>;

// Success without a value becomes JSON null, so the page gets an answer in either case. An error
// is built anew from its text.
Result<Json> answer(const Result<void>& done) {
  if (!done) return Error(done.error());
  return Json(nullptr);
}

// Takes the result by value so that its content can be moved into the Json instead of copied; T
// must be convertible to Json.
template <class T>
Result<Json> answer(Result<T> done) {
  if (!done) return Error(done.error());
  return Json(std::move(*done));
}

// Each body takes its arguments in declared order; the first that fails rejects the call.

Result<Json> toggle_terminal_enabled_command(const Json& json, DesktopCommandContext&) {
  CommandArgs args("toggle_terminal_enabled", json);
  auto enabled = args.required<bool>("enabled");
  if (!enabled) return Error(enabled.error());
  return answer(toggle_terminal_enabled(*enabled));
}

Result<Json> set_protected_files_config_command(const Json& json, DesktopCommandContext&) {
  CommandArgs args("set_protected_files_config", json);
  auto patterns = args.required<Texts>("patterns");
  if (!patterns) return Error(patterns.error());
  auto use_defaults = args.required<bool>("useDefaults");
  if (!use_defaults) return Error(use_defaults.error());
  auto ignored = args.required<Texts>("ignored");
  if (!ignored) return Error(ignored.error());
  // Filled only after all three reads have succeeded, so the core function never gets a half-read
  // configuration.
  ProtectedFilesConfig config;
  config.patterns = std::move(*patterns);
  config.useDefaults = *use_defaults;
  config.ignored = std::move(*ignored);
  return answer(set_protected_files_config(config));
}

Result<Json> get_team_policy_info_command(const Json&, DesktopCommandContext&) {
  // The value is converted directly and not through answer(), so this body has no error branch.
  return Json(get_team_policy_info());
}

Result<Json> set_policy_source_command(const Json& json, DesktopCommandContext&) {
  CommandArgs args("set_policy_source", json);
  auto source = args.required<std::string>("source");
  if (!source) return Error(source.error());
  // Only a bad argument is an error here; whatever set_policy_source returns goes to the page as
  // the value.
  return Json(set_policy_source(*source));
}

Result<Json> reload_team_policy_command(const Json&, DesktopCommandContext&) { return Json(reload_team_policy()); }

Result<Json> write_team_policy_command(const Json& json, DesktopCommandContext&) {
  CommandArgs args("write_team_policy", json);
  auto path = args.required<std::string>("path");
  if (!path) return Error(path.error());
  auto content = args.required<std::string>("content");
  if (!content) return Error(content.error());
  return Json(write_team_policy(*path, *content));
}

Result<Json> get_activity_log_command(const Json& json, DesktopCommandContext&) {
  CommandArgs args("get_activity_log", json);
  auto limit = args.optional<uint64_t>("limit");
  // Tests whether reading failed, not whether a limit was given. An absent limit is passed on as
  // read, and get_activity_log decides what it means.
  if (!limit) return Error(limit.error());
  return answer(get_activity_log(*limit));
}

Result<Json> clear_activity_log_command(const Json&, DesktopCommandContext&) { return answer(clear_activity_log()); }

Result<Json> get_activity_log_config_command(const Json&, DesktopCommandContext&) {
  return Json(get_activity_log_config());
}

Result<Json> set_activity_log_config_command(const Json& json, DesktopCommandContext&) {
  // The pages send these four keys in lower case, not in camel case.
  CommandArgs args("set_activity_log_config", json);
  auto keep_days = args.optional<uint64_t>("keepdays");
  if (!keep_days) return Error(keep_days.error());
  auto log_reads = args.optional<bool>("logreads");
  if (!log_reads) return Error(log_reads.error());
  auto enabled = args.optional<bool>("enabled");
  if (!enabled) return Error(enabled.error());
  auto log_lang = args.optional<std::string>("loglang");
  if (!log_lang) return Error(log_lang.error());
  // The braces fill the parameter by position. log_reads and enabled are both booleans, so
  // swapping them would still compile and would exchange the two settings.
  return answer(set_activity_log_config({*keep_days, *log_reads, *enabled, std::move(*log_lang)}));
}

Result<Json> verify_activity_log_command(const Json&, DesktopCommandContext&) {
  return answer(verify_activity_log());
}

// The order of the reads decides which error the page sees: if sourceFile and tags are both
// mistyped, the one for sourceFile is answered. tags is a single text here, not a list as patterns
// is above.
Result<Json> knowledge_store_command(const Json& json, DesktopCommandContext& context) {
  CommandArgs args("knowledge_store", json);
  KnowledgeEntry entry;
  auto category = args.required<std::string>("category");
  if (!category) return Error(category.error());
  auto title = args.required<std::string>("title");
  if (!title) return Error(title.error());
  auto content = args.required<std::string>("content");
  if (!content) return Error(content.error());
  auto source_file = args.optional<std::string>("sourceFile");
  if (!source_file) return Error(source_file.error());
  auto tags = args.required<std::string>("tags");
  if (!tags) return Error(tags.error());
  entry.category = std::move(*category);
  entry.title = std::move(*title);
  entry.content = std::move(*content);
  entry.source_file = std::move(*source_file);
  entry.tags = std::move(*tags);
  // The store is handed on unchecked, here and in the other knowledge commands; these bodies do
  // not test whether one is open.
  return answer(knowledge_store(context.knowledge, entry));
}

Result<Json> knowledge_query_command(const Json& json, DesktopCommandContext& context) {
  CommandArgs args("knowledge_query", json);
  auto search = args.required<std::string>("search");
  if (!search) return Error(search.error());
  auto category = args.optional<std::string>("category");
  if (!category) return Error(category.error());
  auto limit = args.optional<uint64_t>("limit");
  if (!limit) return Error(limit.error());
  auto entries = knowledge_query(context.knowledge, *search, *category, *limit);
  if (!entries) return Error(entries.error());
  // Starts as an array, so a search without hits answers [] and not null. The entries keep the
  // order in which knowledge_query returned them.
  Json out = Json::array();
  for (const KnowledgeEntry& entry : *entries) out.push_back(knowledge_entry_to_json(entry));
  return out;
}

Result<Json> knowledge_delete_command(const Json& json, DesktopCommandContext& context) {
  CommandArgs args("knowledge_delete", json);
  // Read as a signed number, unlike the limits, so the type itself does not rule out a negative
  // id.
  auto id = args.required<int64_t>("id");
  if (!id) return Error(id.error());
  return answer(knowledge_delete(context.knowledge, *id));
}

Result<Json> knowledge_stats_command(const Json&, DesktopCommandContext& context) {
  return answer(knowledge_stats(context.knowledge));
}

// The table the lookup searches; a body that is not listed here cannot be reached by name. Bodies
// with arguments repeat their name for CommandArgs, and nothing ties the two spellings together,
// so a rename has to change both.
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

// The span refers to static storage and stays valid for the life of the process.
std::span<const DesktopCommand> desktop_commands() { return kCommands; }

// Searches from the top and compares exactly, case included: "knowledge_stats" finds its row,
// "Knowledge_Stats" gives nullptr. If a name stood twice, the first row would win. The pointer
// refers into kCommands, so the caller must not free it.
const DesktopCommand* find_desktop_command(std::string_view name) {
  auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                         [name](const DesktopCommand& command) { return command.name == name; });
  return it == std::end(kCommands) ? nullptr : &*it;
}

// An unknown name is answered with an error before the arguments are looked at. Nothing is caught
// here, so an exception from a body reaches the caller.
Result<Json> run_desktop_command(std::string_view name, const Json& args, DesktopCommandContext& context) {
  const DesktopCommand* command = find_desktop_command(name);
  if (command == nullptr) return Error(fmt::format("Command {} not found", name));
  return command->run(args, context);
}

}  // namespace tarvo::core
