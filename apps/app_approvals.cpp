/*
 * Moves an app tool call from the user's question to its outcome as a JSON entry whose status
 * walks pending, approved, running, then done or failed. Filing signs the entry, the page's
 * decision adds a second signature, and claiming checks both before it hands the call out. Every
 * change passes through one edit step that locks, loads, alters and saves, while the page's
 * listing only loads. Besides the file, the process keeps two things in memory: its own random id
 * and the set of ids it has claimed. Finishing a batch also prunes old entries, so it must come
 * after the claim.
 */
#include "apps/app_approvals.h"

#include <fmt/format.h>

#include <mutex>
#include <set>

#include "core/app_paths.h"
#include "core/unicode.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/shared_log.h"
#include "platform/user_seal.h"
#include "platform/utf8.h"

namespace tarvo::apps {
namespace {

using core::Json;

// The two purposes keep the keyed digests apart, so a filing digest cannot pass as an approval
// mark. Changing either text makes the matching digests already stored in the file fail.
constexpr std::string_view kDigestPurpose = "app-approval-v1";
constexpr std::string_view kMarkPurpose = "app-approval-decision-v1";

// The bytes are read as unsigned, otherwise a byte from 0x80 up could shift to a negative index.
// Byte 0xAF gives "af": 175 >> 4 is 10 and 175 & 15 is 15.
std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

// Reverses hex() and accepts lowercase digits only: "4f" gives 4 * 16 + 15 = 79. Empty text yields
// an empty string rather than nullopt, which is why the callers also test for empty.
std::optional<std::string> unhex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

// A member as text; missing or of another kind: "".
std::string text_of(const Json& entry, const char* key) {
  const Json* value = entry.is_object() ? core::json_member(entry, key) : nullptr;
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

// What the digest covers, in one unambiguous text (a JSON array).
std::string digest_message(const Json& entry) {
  const Json* args = entry.is_object() ? core::json_member(entry, "args") : nullptr;
  // Status and ts stay out of the digest, so an entry can move through its states without losing
  // it. The array's quoting keeps neighbouring members apart: "ab","c" and "a","bc" give different
  // texts. Changing the order or the set of members invalidates entries already filed.
  Json covered = Json::array({text_of(entry, "id"), text_of(entry, "kind"), text_of(entry, "app"),
                              text_of(entry, "tool"), text_of(entry, "server"), args != nullptr ? *args : Json()});
  return core::to_compact_json(covered);
}

// What the approval mark covers: the id and the decision.
std::string mark_message(const Json& entry) {
  return core::to_compact_json(Json::array({text_of(entry, "id"), "approved"}));
}

// The ids this process has claimed for running. An id is claimed at most once, however
// the file is rewritten meanwhile: a finished entry set back to "approved", or copies of
// one approved entry, never run again. Only entries that name this process as their
// server are claimed (and "server" is covered by the digest), so after a restart no entry
// of the earlier process runs either; the set therefore lives in memory only, and it
// grows by one id per approved call of this process.
struct ClaimedIds {
  // Guards the set between threads. Claiming takes it inside the file lock, and the rollback takes
  // it after that lock is released, so the two are never taken in opposite order.
  std::mutex mutex;
  std::set<std::string> ids;
};

ClaimedIds& claimed_ids() {
  static ClaimedIds instance;
  return instance;
}

// The lock has a file of its own because each save renames a new file over the list; a lock held
// on the list itself would stay with the replaced file.
Result<std::string> lock_path() {
  auto path = app_approvals_path();
  if (!path) return path;
  return *path + ".lock";
}

}  // namespace

Result<std::string> app_approvals_path() { return core::app_data_file("tarvo-app-approvals.json"); }

Result<std::vector<Json>> load_app_approvals() {
  auto path = app_approvals_path();
  if (!path) return Error(path.error());
  // One open decides: a missing file is told by the open's own error.
  auto bytes = platform::read_file(*path);
  if (!bytes) {
    if (bytes.error_kind() == ErrorKind::kNotFound) return std::vector<Json>();
    return Error(fmt::format("App-Approvals lesen: {}", bytes.error()));
  }
  if (!platform::is_valid_utf8(*bytes)) return Error("App-Approvals lesen: stream did not contain valid UTF-8");
  if (core::trim_white_space(*bytes).empty()) return std::vector<Json>();
  auto parsed = core::parse_json(*bytes);
  if (!parsed || !parsed->is_array()) return std::vector<Json>();
  return std::vector<Json>(parsed->begin(), parsed->end());
}

Result<void> save_app_approvals(const std::vector<Json>& entries) {
  auto path = app_approvals_path();
  if (!path) return Error(path.error());
  const std::string text = core::to_pretty_json(Json(entries));
  if (auto written = platform::replace_private_file(*path, text); !written) {
    return Error(fmt::format("App-Approvals speichern: {}", written.error()));
  }
  return {};
}

Result<void> edit_app_approvals(const std::function<bool(std::vector<Json>&)>& change) {
  auto lock_file = lock_path();
  if (!lock_file) return Error(lock_file.error());
  // Held by this local until the function returns, so loading, changing and saving form one step
  // for every process that edits this way.
  auto lock = platform::ExclusiveFileLock::acquire(*lock_file);
  if (!lock) return Error(fmt::format("App-Approvals speichern: {}", lock.error()));
  auto entries = load_app_approvals();
  if (!entries) return Error(entries.error());
  // On false, whatever the callback altered in the loaded list is dropped.
  if (!change(*entries)) return {};
  return save_app_approvals(*entries);
}

const std::string& approval_server_id() {
  static const std::string id = hex(platform::random_bytes(16));
  return id;
}

Result<std::string> request_app_approval(const std::string& kind, const std::string& app, const std::string& tool,
                                         const Json& args) {
  const int64_t ts = platform::unix_millis();
  Json entry = {{"id", fmt::format("{}-{}-{}", ts, tool, hex(platform::random_bytes(8)))},
                {"kind", kind},
                {"app", app},
                {"tool", tool},
                {"args", args},
                {"ts", ts},
                {"server", approval_server_id()},
                {"status", kind == "ask" ? "pending" : "unseen"}};
  if (kind == "ask") {
    // Computed only after all covered members are set, since any later change to them would break
    // the match. Stored as hex because raw digest bytes need not be valid UTF-8 for JSON.
    auto digest = platform::user_keyed_digest(kDigestPurpose, digest_message(entry), true);
    if (!digest) return Error("App-Approvals: kein Benutzerschluessel, Antrag nicht gestellt");
    entry["digest"] = hex(*digest);
  }
  // Copied out first, because the callback below moves the entry away.
  std::string id = entry["id"].get<std::string>();
  auto edited = edit_app_approvals([&entry](std::vector<Json>& entries) {
    entries.push_back(std::move(entry));
    if (entries.size() > kMaxApprovalEntries) {
      // Drops from the front whatever the status, pending included: with 101 entries, 101 - 100 =
      // 1 is erased.
      entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(entries.size() - kMaxApprovalEntries));
    }
    return true;
  });
  if (!edited) return Error(edited.error());
  return id;
}

// An unsigned ts above INT64_MAX is clamped, as a plain conversion could turn it negative and make
// the entry look old. Approved and running entries get no exemption from the age limit.
bool keep_approval_entry(int64_t cutoff, const Json& entry) {
  int64_t ts = 0;
  if (const Json* value = entry.is_object() ? core::json_member(entry, "ts") : nullptr;
      value != nullptr && value->is_number_integer() && (value->is_number_unsigned() || value->get<int64_t>() >= 0)) {
    ts = value->is_number_unsigned() && value->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)
             ? INT64_MAX
             : value->get<int64_t>();
  }
  const std::string status = text_of(entry, "status");
  return ts >= cutoff || status == "pending" || status == "unseen";
}

bool approval_entry_is_genuine(const Json& entry) {
  auto digest = unhex(text_of(entry, "digest"));
  // A missing or non-text digest arrives here as an empty string and is refused before any
  // matching.
  if (!digest || digest->empty()) return false;
  return platform::user_keyed_digest_matches(kDigestPurpose, digest_message(entry), *digest);
}

bool approval_decision_is_genuine(const Json& entry) {
  // The mark covers only the id and the decision, so the digest has to hold first: it ties that id
  // to the app, tool and arguments.
  if (!approval_entry_is_genuine(entry)) return false;
  auto mark = unhex(text_of(entry, "approved_mark"));
  if (!mark || mark->empty()) return false;
  return platform::user_keyed_digest_matches(kMarkPurpose, mark_message(entry), *mark);
}

Result<Json> get_app_approvals() {
  auto entries = load_app_approvals();
  if (!entries) return Error(entries.error());
  Json out = Json::array();
  for (const Json& entry : *entries) {
    const std::string status = text_of(entry, "status");
    if (status != "pending" && status != "unseen") continue;
    // Entries of other kinds are filed without a digest, so only "ask" is checked.
    if (text_of(entry, "kind") == "ask" && !approval_entry_is_genuine(entry)) continue;
    out.push_back(entry);
  }
  return out;
}

Result<void> set_app_approval(const std::string& id, const std::string& decision) {
  return edit_app_approvals([&](std::vector<Json>& entries) {
    for (Json& entry : entries) {
      if (!entry.is_object() || text_of(entry, "id") != id) continue;
      // Copied before any change, so one call moves an entry by at most one step.
      const std::string status = text_of(entry, "status");
      if (status == "pending" && decision == "approve") {
        if (!approval_entry_is_genuine(entry)) continue;
        // The key exists (it made the digest); without a mark the entry could never run.
        auto mark = platform::user_keyed_digest(kMarkPurpose, mark_message(entry), false);
        if (!mark) continue;
        entry["approved_mark"] = hex(*mark);
        entry["status"] = "approved";
      } else if (status == "pending" && decision == "reject") {
        entry["status"] = "rejected";
      } else if (status == "unseen" && decision == "seen") {
        entry["status"] = "seen";
      }
    }
    return true;  // saved also when nothing matched
  });
}

Result<std::vector<ClaimedApprovalCall>> claim_approved_calls() {
  std::vector<ClaimedApprovalCall> claimed;
  auto edited = edit_app_approvals([&claimed](std::vector<Json>& entries) {
    ClaimedIds& once = claimed_ids();
    std::lock_guard lock(once.mutex);
    for (Json& entry : entries) {
      if (text_of(entry, "kind") != "ask" || text_of(entry, "status") != "approved") continue;
      if (text_of(entry, "server") != approval_server_id() || !approval_decision_is_genuine(entry)) continue;
      // A second entry of an id (a copy), or an id that ran before, is left as it is.
      if (!once.ids.insert(text_of(entry, "id")).second) continue;
      entry["status"] = "running";
      const Json* args = core::json_member(entry, "args");
      claimed.push_back({text_of(entry, "id"), text_of(entry, "app"), text_of(entry, "tool"),
                         args != nullptr ? *args : Json::object()});
    }
    return !claimed.empty();
  });
  if (!edited) {
    // Not marked "running" in the file, so not run: a later pass may claim them.
    ClaimedIds& once = claimed_ids();
    std::lock_guard lock(once.mutex);
    // The list holds only ids newly inserted in this pass, so ids claimed earlier stay blocked.
    for (const ClaimedApprovalCall& call : claimed) once.ids.erase(call.id);
    return Error(edited.error());
  }
  return claimed;
}

Result<void> finish_approved_calls(const std::vector<FinishedApprovalCall>& finished, int64_t now_millis) {
  // With now at 100,000,000 the cutoff is 13,600,000; with now at 50,000,000 it is 0, and nothing
  // is pruned because a missing ts counts as 0.
  const int64_t cutoff = now_millis > kApprovalRetentionMillis ? now_millis - kApprovalRetentionMillis : 0;
  return edit_app_approvals([&](std::vector<Json>& entries) {
    bool changed = false;
    for (const FinishedApprovalCall& call : finished) {
      for (Json& entry : entries) {
        // Requiring "running" makes a repeated report of the same call change nothing.
        if (text_of(entry, "id") != call.id || text_of(entry, "server") != approval_server_id() ||
            text_of(entry, "status") != "running") {
          continue;
        }
        entry["status"] = call.error ? "failed" : "done";
        if (call.error) entry["error"] = *call.error;
        changed = true;
      }
    }
    const size_t before = entries.size();
    // Runs after the outcomes are set and also when the batch is empty. A call that finished just
    // now is removed at once if it was filed before the cutoff, because age counts from ts.
    std::erase_if(entries, [cutoff](const Json& entry) { return !keep_approval_entry(cutoff, entry); });
    return changed || entries.size() != before;
  });
}

}  // namespace tarvo::apps
