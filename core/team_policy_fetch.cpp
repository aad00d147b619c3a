/*
 * Decides whether the policy in force comes from the text stored in the state or from its source,
 * and fetches, parses and stores it when needed. effective_team_policy tries the snapshot's stored
 * text while it is fresh, then the source unless that failed a short while ago, then the stored
 * text whatever its age. A successful fetch writes to the state file, not to the snapshot the
 * caller holds. The failure record is the one thing kept in the process, behind its own mutex.
 */
#include "core/team_policy_fetch.h"

#include <charconv>
#include <mutex>
#include <string_view>

#include "core/app_paths.h"
#include "core/internal/team_policy_charset.h"
#include "core/json.h"
#include "core/state_file.h"
#include "core/state_snapshot.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/http_client.h"
#include "platform/utf8.h"

namespace tarvo::core {
namespace {

std::optional<std::string> fetch_text(const std::string& source) {
  if (source.starts_with("http://") || source.starts_with("https://")) {
    platform::HttpRequest request;
    request.url = source;
    request.max_body_bytes = kPolicyMaxBytes;
    auto answer = platform::http_request(request);
    if (!answer) return std::nullopt;
    if (answer->status < 200 || answer->status > 299) return std::nullopt;
    return internal::decode_http_body(answer->body, answer->content_type);
  }
  auto bytes = platform::read_file(source);
  if (!bytes || !platform::is_valid_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

// Both keys in one write: a reader never sees a new document with the old time.
void store_in_cache(const std::string& source, const std::string& text) {
  auto path = state_file_path();
  if (!path) return;
  const std::string now = std::to_string(platform::unix_seconds());
  StateEditTexts texts;
  texts.missing = "tarvo-state.json nicht gefunden";
  auto stored = edit_state_file(
      *path,
      [&](Json& state) -> Result<void> {
        // Compared inside the edit, against the state about to be changed, because the source may
        // have been switched while the fetch was running. The error ends the edit before either
        // key is set.
        const std::string* current = json_text(state, "policy_source");
        if (current == nullptr || *current != source) {
          return Error("Policy-Quelle wurde inzwischen geaendert");
        }
        state["policy_cache"] = text;
        state["policy_cache_time"] = now;
        return {};
      },
      texts);
  (void)stored;  // a cache that could not be written only means asking the source again
}

// Unix seconds as stored: an optional "+", then at least one digit, nothing else.
std::optional<uint64_t> stored_seconds(std::string_view text) {
  // from_chars takes no plus sign, so one is removed here; the next test then turns down a second
  // sign, as in "++5". Trailing characters and values beyond 64 bits fail below.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool is_fresh(const std::string& stored_time) {
  auto stored = stored_seconds(stored_time);
  if (!stored) return false;
  const int64_t now = platform::unix_seconds();
  // The platform clock reads 0 for any time before 1970; such a clock cannot age anything.
  if (now <= 0) return true;
  // A stored time in the future counts as age 0, which also keeps the unsigned subtraction from
  // wrapping. Stored 1000000 is fresh at 1604799 (age 604799) and stale at 1604800.
  const uint64_t age = *stored >= static_cast<uint64_t>(now) ? 0 : static_cast<uint64_t>(now) - *stored;
  return age < static_cast<uint64_t>(kPolicyCacheSeconds);
}

// The last failed fetch of this process: its source and when it failed.
struct FetchFailure {
  std::mutex mutex;
  std::optional<std::string> source;
  int64_t at = 0;
};
FetchFailure& fetch_failure() {
  static FetchFailure failure;
  return failure;
}

bool failed_recently(const std::string& source) {
  FetchFailure& f = fetch_failure();
  std::lock_guard lock(f.mutex);
  if (!f.source || *f.source != source) return false;
  const int64_t now = platform::unix_seconds();
  // A clock set back to before the failure ends the memory at once instead of prolonging it. With
  // a failure at 1000, the source is left alone up to 1059 and asked again at 1060.
  return now >= f.at && now - f.at < kPolicyFailureMemorySeconds;
}

void remember_fetch(const std::string& source, bool failed) {
  FetchFailure& f = fetch_failure();
  std::lock_guard lock(f.mutex);
  if (failed) {
    f.source = source;
    f.at = platform::unix_seconds();
  } else {
    // Clears the record whichever source it names; a failure above overwrites it, so one source at
    // most is remembered.
    f.source.reset();
  }
}

std::optional<TeamPolicy> parsed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto policy = parse_team_policy(*text);
  if (!policy) return std::nullopt;
  return std::move(*policy);
}

}  // namespace

std::optional<TeamPolicy> fetch_team_policy(const std::string& source) {
  auto text = fetch_text(source);
  if (!text) return std::nullopt;
  auto policy = parse_team_policy(*text);
  if (!policy) return std::nullopt;
  // Stored only after parsing succeeded, so an unreadable document never replaces the stored text.
  store_in_cache(source, *text);
  return std::move(*policy);
}

std::optional<TeamPolicy> effective_team_policy() {
  auto shared = shared_state_snapshot();
  if (!shared) return std::nullopt;
  return effective_team_policy(**shared);
}

std::optional<TeamPolicy> effective_team_policy(const StateSnapshot& snapshot) {
  if (!snapshot.policy_source || snapshot.policy_source->empty()) return std::nullopt;
  const std::optional<std::string>& cache = snapshot.policy_cache;
  if (cache && snapshot.policy_cache_time && is_fresh(*snapshot.policy_cache_time)) {
    // Fresh text that does not parse falls through to the source.
    if (auto policy = parsed(cache)) return policy;
  }
  const std::string& source = *snapshot.policy_source;
  if (!failed_recently(source)) {
    auto policy = fetch_team_policy(source);
    // The record's mutex is not held during the fetch, so a slow source does not block other
    // callers at the lock.
    remember_fetch(source, !policy);
    if (policy) return policy;
  }
  return parsed(cache);
}

// Takes the success branch, which does not look at the source passed.
void forget_policy_fetch_failure_for_testing() { remember_fetch("", false); }

}  // namespace tarvo::core
