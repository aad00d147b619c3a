#include "core/activity_log.h"

#include <fmt/format.h>

#include <atomic>

#include "core/app_paths.h"
#include "core/level.h"
#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/policy_checks.h"
#include "core/rpc_failure.h"
#include "core/text_forms.h"
#include "core/unicode.h"
#include "platform/clock.h"
#include "platform/crypto_library.h"
#include "platform/files.h"
#include "platform/log_line.h"
#include "platform/shared_log.h"
#include "platform/utf8.h"

namespace tarvo::core {
namespace {

constexpr const char* kRotationNotice =
    "Groessenlimit erreicht: aeltere Eintraege stehen ab hier in tarvo-activity-log.1.jsonl";

// Argument keys whose values an app tool's summary shows (compared in lower case).
constexpr std::string_view kShownAppKeys[] = {
    "konto", "konto_id", "account", "account_id", "seite", "seiten_id", "page_id", "chat_id",
    "kanal", "empfaenger", "an", "to", "organisation", "org_id", "ordner",
};

// The log's folder as written: "." for a bare file name, "" for a file right below "/".
std::string folder_of(const std::string& file) {
  return file.find('/') == std::string::npos ? "." : std::string(text_before_last_slash(file));
}

std::string lock_path(const std::string& folder) { return folder + "/" + kActivityLogLockFile; }

// The "h" of the file's last line that parses as JSON, or "" when there is none or that
// line holds no text "h". Unparsable lines after it are passed over: a writer killed
// mid-append leaves a torn last line, and the chain goes on from the entry before it.
std::string last_hash(const std::string& log_path) {
  std::optional<Json> last;
  auto line = platform::read_last_line(log_path, [&last](std::string_view text) {
    if (!platform::is_valid_utf8(text)) return false;
    auto value = parse_json(text);
    if (!value) return false;
    last = std::move(*value);
    return true;
  });
  if (!line || !last) return "";
  return json_text_or(*last, "h");
}

// Adds "h" chained to `previous` and appends the line. Error: the line could not be written.
Result<void> append_chained(const std::string& log_path, Json entry, const std::string& previous) {
  entry.erase("h");
  std::string h = chain_hash(previous, to_compact_json(entry));
  entry["h"] = h;
  return platform::append_line(log_path, to_compact_json(entry));
}

// A link or a further name planted at the log's or its lock's name while the server runs
// makes every later append fail, and the calls are answered as before: said once, as the
// start says what it set aside, and never again in this process.
void say_when_refused(const Result<void>& appended) {
  static std::atomic<bool> said{false};
  if (appended || appended.error_kind() != ErrorKind::kNotOwn || said.exchange(true)) return;
  platform::write_log_line(fmt::format(
      "[TARVO] Das Aktivitaetenprotokoll wird nicht mehr geschrieben: {}. Der naechste Start legt den Eintrag "
      "beiseite.\n",
      appended.error()));
}

std::string now_ts() { return format_log_timestamp(std::chrono::sys_seconds(std::chrono::seconds(platform::unix_seconds()))); }

size_t code_points(std::string_view text) {
  size_t n = 0;
  for (size_t pos = 0; pos < text.size(); ++n) next_code_point(text, pos);
  return n;
}

// "Felder: k=v, k2" for an app tool's arguments (keys in byte order), or "" when there
// are none.
std::string app_argument_summary(const Json& arguments) {
  std::string items;
  for (const auto& [key, value] : arguments.items()) {
    std::string lower = to_lower(key);
    bool shown = false;
    for (auto k : kShownAppKeys) shown = shown || lower == k;
    // Every key is listed; only the fifteen carry their value, so a message text or a
    // body never reaches the log.
    if (!items.empty()) items += ", ";
    items += key;
    if (!shown) continue;
    std::string text = value.is_string() ? value.get<std::string>() : to_compact_json(value);
    if (!text.empty() && code_points(text) <= 80) items += "=" + text;
  }
  return items.empty() ? "" : "Felder: " + items;
}

}  // namespace

ActivityLogSettings read_activity_log_settings() {
  auto path = state_file_path();
  if (!path) return {};
  auto bytes = platform::read_file(*path);
  if (!bytes || !platform::is_valid_utf8(*bytes)) return {};
  auto state = parse_json(*bytes);
  if (!state) return {};
  return activity_log_settings_from_json(*state);
}

std::string chain_hash(std::string_view previous, std::string_view line) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_MD_CTX* ctx = platform::crypto_library().EVP_MD_CTX_new();
  platform::crypto_library().EVP_DigestInit_ex(ctx, platform::crypto_library().EVP_sha256(), nullptr);
  platform::crypto_library().EVP_DigestUpdate(ctx, previous.data(), previous.size());
  platform::crypto_library().EVP_DigestUpdate(ctx, "\n", 1);
  platform::crypto_library().EVP_DigestUpdate(ctx, line.data(), line.size());
  platform::crypto_library().EVP_DigestFinal_ex(ctx, digest, &len);
  platform::crypto_library().EVP_MD_CTX_free(ctx);
  std::string hex;
  hex.reserve(2 * len);
  for (unsigned int i = 0; i < len; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

bool is_changing_verb(std::string_view verb) {
  return verb == "geaendert" || verb == "erstellt" || verb == "kopiert" || verb == "verschoben" ||
         verb == "umbenannt" || verb == "geloescht";
}

bool should_log_tool_call(std::string_view verb, const ActivityLogSettings& settings, bool forced) {
  if (forced) return true;
  if (!settings.enabled) return false;
  return settings.log_reads || verb != "gelesen";
}

ActivityPaths activity_paths(const Json& args) {
  std::string path;
  for (const char* key : {"path", "folder", "destination"}) {
    if (json_member(args, key) == nullptr) continue;
    // The first key present decides, even when it holds no usable text.
    const std::string* text = json_text(args, key);
    if (text != nullptr && !text->empty()) {
      path = text->starts_with("file://") ? uri_to_path(*text) : decode_path_argument(*text);
    }
    break;
  }
  std::string ziel;
  const std::string* destination = json_text(args, "destination");
  const std::string* new_name = json_text(args, "new_name");
  if (destination != nullptr && !destination->empty())
    ziel = decode_path_argument(*destination);
  else if (new_name != nullptr)
    ziel = *new_name;
  return {std::move(path), std::move(ziel)};
}

std::string cap_log_text(std::string_view text) {
  constexpr std::string_view kEllipsis = "\u2026";
  if (text.size() <= 2 * kLogTextEdge + kEllipsis.size()) return std::string(text);
  auto continues = [&](size_t pos) { return (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80; };
  size_t head = kLogTextEdge;
  for (int step = 0; step < 3 && head > 0 && continues(head); ++step) --head;
  size_t tail = text.size() - kLogTextEdge;
  for (int step = 0; step < 3 && tail < text.size() && continues(tail); ++step) ++tail;
  std::string out(text.substr(0, head));
  out += kEllipsis;
  out += text.substr(tail);
  return out;
}

Json build_activity_entry(const LoggedCall& call, const std::string& ts) {
  const std::string& tool = call.tool;
  const std::string& path = call.paths.path;
  const ToolCallOutcome& outcome = call.outcome;
  std::string summary =
      tool.starts_with("app_") && call.arguments != nullptr && call.arguments->is_object()
          ? app_argument_summary(*call.arguments)
          : "";
  std::string level = path.empty() ? "-" : call.level;
  std::string status = "ok";
  if (outcome.error_code) status = is_blocking_code(*outcome.error_code) ? "blockiert" : "fehler";

  Json entry = {{"ts", ts},     {"ki", call.ki},  {"tool", tool},     {"art", call.verb},
                {"path", path}, {"level", level}, {"status", status}};
  if (!call.paths.ziel.empty() && call.paths.ziel != path) entry["ziel"] = call.paths.ziel;
  if (outcome.error_code && !outcome.error_message.empty()) entry["detail"] = outcome.error_message;
  else if (!summary.empty()) entry["detail"] = summary;
  // A status of "ok" also stands for a call that a tool refused or could not do with a
  // "⚠ " text: "ausgang" says which. Entries without it keep reading as they always did.
  if (outcome.end != CallEnd::kDone) entry[kEndMember] = outcome.end == CallEnd::kRefused ? kEndRefused : kEndFailed;
  // A backup is made only for a change that is done.
  if (level == level_text(Level::kTeal) && status == "ok" && outcome.end == CallEnd::kDone &&
      is_changing_verb(call.verb)) {
    entry["backup"] = true;
  }
  for (auto& member : entry.items()) {
    if (member.value().is_string()) member.value() = cap_log_text(member.value().get<std::string>());
  }
  return entry;
}

namespace {

// `entry` appended to the log in the app-data folder, rotated first; nothing without one.
void append_to_app_log(Json entry) {
  auto folder = app_data_dir();
  if (!folder) return;
  rotate_activity_log_if_needed(*folder);
  append_activity_entry(*folder, std::move(entry));
}

}  // namespace

void log_tool_call(const LoggedCall& call) {
  if (!should_log_tool_call(call.verb, call.settings, call.forced)) return;
  append_to_app_log(build_activity_entry(call, now_ts()));
}

void log_own_entry(Json entry) {
  const Json* verb = json_member(entry, "art");
  if (!should_log_tool_call(verb != nullptr && verb->is_string() ? verb->get<std::string>() : std::string(),
                            read_activity_log_settings(), policy_forces_activity_log())) {
    return;
  }
  entry["ts"] = now_ts();
  for (auto& member : entry.items()) {
    if (member.value().is_string()) member.value() = cap_log_text(member.value().get<std::string>());
  }
  append_to_app_log(std::move(entry));
}

void append_activity_entry(const std::string& folder, Json entry) {
  auto lock = platform::ExclusiveFileLock::acquire(lock_path(folder));
  if (!lock) {
    say_when_refused(lock.failure());
    return;
  }
  std::string log = folder + "/" + kActivityLogFile;
  say_when_refused(append_chained(log, std::move(entry), last_hash(log)));
}

void rotate_activity_log_if_needed(const std::string& folder) {
  std::string log = folder + "/" + kActivityLogFile;
  auto size = platform::file_size(log);
  if (!size || *size <= kActivityLogRotateBytes) return;
  auto lock = platform::ExclusiveFileLock::acquire(lock_path(folder));
  if (!lock) return;
  // Checked again under the lock: another process may have rotated meanwhile.
  size = platform::file_size(log);
  if (!size || *size <= kActivityLogRotateBytes) return;
  std::string previous = last_hash(log);
  (void)platform::rename_file(log, folder + "/" + kActivityLogOldFile);
  Json marker = {{"ts", now_ts()},      {"ki", "Tarvo"}, {"tool", "-"},   {"art", "protokoll-umbruch"},
                 {"path", ""},          {"level", "-"},  {"status", "ok"}, {"detail", kRotationNotice}};
  (void)append_chained(log, std::move(marker), previous);
}

bool is_entry_newer_than(std::string_view cutoff, const Json& entry) {
  const std::string* ts = json_text(entry, "ts");
  return ts == nullptr || std::string_view(*ts) >= cutoff;
}

std::optional<Json> next_jsonl_record(JsonlLines& lines) {
  while (lines.pos < lines.text.size()) {
    size_t nl = lines.text.find('\n', lines.pos);
    size_t end = nl == std::string_view::npos ? lines.text.size() : nl;
    std::string_view line = lines.text.substr(lines.pos, end - lines.pos);
    lines.pos = nl == std::string_view::npos ? lines.text.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank means empty after trimming Unicode white space; the JSON itself is read as
    // it stands, so a line wrapped in, say, U+00A0 stays unparsable.
    if (trim_white_space(line).empty()) continue;
    if (auto value = parse_json(line)) return std::move(*value);
  }
  return std::nullopt;
}

std::vector<Json> read_activity_entries_since(const std::string& file, const std::optional<std::string>& cutoff) {
  auto collect = [&file]() {
    std::vector<Json> all;
    auto text = platform::read_file(file);
    if (!text || !platform::is_valid_utf8(*text)) return all;
    JsonlLines lines{*text};
    while (auto value = next_jsonl_record(lines)) all.push_back(std::move(*value));
    return all;
  };
  if (!platform::path_exists(file)) return {};
  if (!cutoff) return collect();

  auto keep_newer = [&](std::vector<Json> all) {
    std::vector<Json> kept;
    for (Json& entry : all) {
      if (is_entry_newer_than(*cutoff, entry)) kept.push_back(std::move(entry));
    }
    return kept;
  };
  std::vector<Json> kept;
  auto pruned = with_activity_log_lock(folder_of(file), [&] {
    std::vector<Json> all = collect();
    size_t before = all.size();
    kept = keep_newer(std::move(all));
    if (kept.size() == before) return;
    std::string text;
    for (const Json& entry : kept) text += to_compact_json(entry) + "\n";
    (void)platform::replace_file_atomically(file, text);
  });
  // Without the lock the file is left as it is; the listing still honours the cutoff.
  if (!pruned) return keep_newer(collect());
  return kept;
}

Result<void> with_activity_log_lock(const std::string& folder, const std::function<void()>& fn) {
  auto lock = platform::ExclusiveFileLock::acquire(lock_path(folder));
  if (!lock) return Error(lock.error());
  fn();
  return {};
}

}  // namespace tarvo::core
