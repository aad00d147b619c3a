#include "desktop/desktop_commands_activity_log.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "core/activity_log.h"
#include "core/app_paths.h"
#include "core/policy_checks.h"
#include "core/state_file.h"
#include "core/text_forms.h"
#include "core/unicode.h"
#include "mcp/tool_rows.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace tarvo::desktop {

using core::ActivityLogSettings;
using core::Json;
using core::app_data_dir;
using core::chain_hash;
using core::edit_state_file;
using core::format_log_timestamp;
using core::json_text;
using core::json_text_or;
using core::kActivityLogFile;
using core::kActivityLogOldFile;
using core::parse_json;
using core::policy_forces_activity_log;
using core::read_activity_entries_since;
using core::state_file_path;
using core::to_compact_json;
using core::trim_white_space;
using core::with_activity_log_lock;
using core::read_activity_log_settings;

namespace {

constexpr int64_t kSecondsPerDay = 86'400;
constexpr const char* kUnreadableLine = "(unlesbare Zeile)";

// Runs `work` under the log's lock. When the lock cannot be taken at all (its file
// cannot be opened), no MCP process can take it either, and they append nothing; the
// work then runs without it rather than failing the page's command.
void under_log_lock(const std::string& folder, const std::function<void()>& work) {
  if (!with_activity_log_lock(folder, work)) work();
}

// Now minus keep_days days as a log timestamp; nothing when that lies before 1970 (no
// entry of this program is older, and the product must not overflow).
std::optional<std::string> cutoff_for(uint64_t keep_days) {
  const int64_t now = platform::unix_seconds();
  if (keep_days > static_cast<uint64_t>(now / kSecondsPerDay)) return std::nullopt;
  const int64_t then = now - static_cast<int64_t>(keep_days) * kSecondsPerDay;
  return format_log_timestamp(std::chrono::sys_seconds(std::chrono::seconds(then)));
}

std::string log_file(const std::string& folder, const char* name) { return folder + "/" + name; }

// The state's "activity_log_lang" when the file reads, parses and holds a text there.
std::string stored_log_lang() {
  auto path = state_file_path();
  if (!path) return "";
  auto bytes = platform::read_file(*path);
  if (!bytes || !platform::is_valid_utf8(*bytes)) return "";
  auto state = parse_json(*bytes);
  if (!state || !state->is_object()) return "";
  return json_text_or(*state, "activity_log_lang");
}

// How the call an entry records ended, as the listing tells the pages.
struct ListedEnd {
  bool refused = false;
  bool failed = false;
};

// An entry written since the log says how calls end carries "ausgang", set by whoever
// answered the call. An entry written before is judged as it always was: an error of the
// gates is "blockiert", any other error "fehler", while a tool's own refusal is a "⚠ "
// text and so "ok", which only the level of the entry's path tells apart from a call
// that was done.
ListedEnd listed_end(const Json& entry) {
  if (const std::string* end = json_text(entry, core::kEndMember))
    return {*end == core::kEndRefused, *end == core::kEndFailed};
  const std::string status = json_text_or(entry, "status");
  if (status == "blockiert") return {true, false};
  if (status == "fehler") return {false, true};
  return {status == "ok" && mcp::refused_at_level(json_text_or(entry, "tool"), json_text_or(entry, "level")), false};
}

// Walks the lines of one file's text, carrying the chain in `previous`.
void verify_text(std::string_view text, std::optional<std::string>& previous, ActivityLogVerdict& verdict) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = trim_white_space(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty()) continue;

    auto parsed = parse_json(line);
    if (!parsed || !parsed->is_object()) {
      if (!verdict.break_ts) verdict.break_ts = kUnreadableLine;
      continue;
    }
    Json entry = std::move(*parsed);
    const std::string* h = json_text(entry, "h");
    if (h == nullptr) {
      ++verdict.unchained;
      continue;
    }
    std::string stored = *h;
    entry.erase("h");
    if (previous) {
      ++verdict.checked;
      if (chain_hash(*previous, to_compact_json(entry)) != stored && !verdict.break_ts) {
        verdict.break_ts = json_text_or(entry, "ts", "?");
      }
    }
    previous = std::move(stored);
  }
}

}  // namespace

void to_json(Json& out, const ActivityLogConfig& config) {
  out = Json{{"keep_days", config.keep_days},
             {"log_reads", config.log_reads},
             {"enabled", config.enabled},
             {"log_lang", config.log_lang},
             {"forced", config.forced}};
}

void to_json(Json& out, const ActivityLogVerdict& verdict) {
  out = Json{{"checked", verdict.checked},
             {"unchained", verdict.unchained},
             {"intact", verdict.intact()},
             {"break_ts", verdict.break_ts ? Json(*verdict.break_ts) : Json(nullptr)}};
}

Result<std::vector<Json>> get_activity_log(std::optional<uint64_t> limit) {
  auto folder = app_data_dir();
  if (!folder) return Error(folder.error());
  const std::string old_file = log_file(*folder, kActivityLogOldFile);
  const std::string current = log_file(*folder, kActivityLogFile);

  // A forced log is kept whole: the policy, not the user's keep_days, decides its age.
  const ActivityLogSettings settings = read_activity_log_settings();
  std::optional<std::string> cutoff;
  if (settings.keep_days > 0 && !policy_forces_activity_log()) cutoff = cutoff_for(settings.keep_days);

  std::vector<Json> entries;
  auto read_both = [&] {
    entries = read_activity_entries_since(old_file, cutoff);
    for (Json& entry : read_activity_entries_since(current, cutoff)) entries.push_back(std::move(entry));
  };
  // With a cutoff each read prunes its file under the lock itself, and the lock is not
  // re-entrant; without one, one lock spans both files so a rotation cannot fall between.
  if (cutoff) read_both(); else under_log_lock(*folder, read_both);

  std::reverse(entries.begin(), entries.end());
  const uint64_t keep = limit.value_or(kActivityLogDefaultLimit);
  if (entries.size() > keep) entries.resize(static_cast<size_t>(keep));
  for (Json& entry : entries) {
    if (!entry.is_object()) continue;
    const ListedEnd end = listed_end(entry);
    entry["refused"] = end.refused;
    entry["failed"] = end.failed;
  }
  return entries;
}

Result<void> clear_activity_log() {
  if (policy_forces_activity_log()) return Error(kActivityLogForced);
  auto folder = app_data_dir();
  if (!folder) return Error(folder.error());
  const std::string current = log_file(*folder, kActivityLogFile);
  const std::string old_file = log_file(*folder, kActivityLogOldFile);

  Result<void> removed;
  under_log_lock(*folder, [&] {
    if (platform::path_exists(current)) {
      removed = platform::remove_file(current);
      if (!removed) return;
    }
    if (platform::path_exists(old_file)) (void)platform::remove_file(old_file);
  });
  if (!removed) return Error(fmt::format("Protokoll loeschen: {}", removed.error()));
  return {};
}

ActivityLogConfig get_activity_log_config() {
  const ActivityLogSettings settings = read_activity_log_settings();
  ActivityLogConfig config;
  config.log_lang = stored_log_lang();
  config.forced = policy_forces_activity_log();
  config.keep_days = config.forced ? 0 : settings.keep_days;
  config.log_reads = config.forced || settings.log_reads;
  config.enabled = config.forced || settings.enabled;
  return config;
}

Result<void> set_activity_log_config(const ActivityLogConfigChange& change) {
  const bool loosens = (change.keep_days && *change.keep_days != 0) || (change.log_reads && !*change.log_reads) ||
                       (change.enabled && !*change.enabled);
  if (loosens && policy_forces_activity_log()) return Error(kActivityLogForced);

  auto path = state_file_path();
  if (!path) return Error(path.error());
  return edit_state_file(*path, [&](Json& state) -> Result<void> {
    if (change.keep_days) state["activity_log_keep_days"] = *change.keep_days;
    if (change.log_reads) state["activity_log_log_reads"] = *change.log_reads;
    if (change.enabled) state["activity_log_enabled"] = *change.enabled;
    if (change.log_lang) state["activity_log_lang"] = *change.log_lang;
    return {};
  });
}

Result<ActivityLogVerdict> verify_activity_log() {
  auto folder = app_data_dir();
  if (!folder) return Error(folder.error());

  // Both files are read under one lock, so an append or a rotation in another process
  // cannot show up as a torn line or as a gap between the two files.
  std::vector<std::string> texts;
  Result<void> read;
  under_log_lock(*folder, [&] {
    texts.clear();
    for (const char* name : {kActivityLogOldFile, kActivityLogFile}) {
      const std::string file = log_file(*folder, name);
      if (!platform::path_exists(file)) continue;
      auto bytes = platform::read_file(file);
      if (!bytes) {
        read = Error(bytes.error());
        return;
      }
      texts.push_back(std::move(*bytes));
    }
  });
  if (!read) return Error(fmt::format("Protokoll lesen: {}", read.error()));

  // Bytes that are not UTF-8 are judged line by line: a changed byte is a finding about
  // that line ("(unlesbare Zeile)"), not a failure to read the whole log.
  ActivityLogVerdict verdict;
  std::optional<std::string> previous;
  for (const std::string& text : texts) verify_text(text, previous, verdict);
  return verdict;
}

}  // namespace tarvo::desktop
