// Which team policy is in force: the document named by the state's "policy_source" (an
// http(s) address or a file), fetched and kept in the state as "policy_cache" with its
// Unix-seconds "policy_cache_time". The stored text serves for seven days; after that,
// or when it does not parse, the source is asked again, and when the source fails the
// stored text of any age is used. Nothing is kept in memory and no failure is reported:
// a policy that cannot be had restricts nothing. The rules that act on the record are
// policy_checks.h's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/state_records.h"
#include "core/team_policy.h"

namespace tarvo::core {

// How long a stored document serves without asking the source: seven days.
inline constexpr int64_t kPolicyCacheSeconds = 604'800;

// How long a failed fetch is remembered in this process: while it is, the source is not
// asked again and the stored text (of any age) serves, as after the failure itself.
inline constexpr int64_t kPolicyFailureMemorySeconds = 60;

// A policy document longer than this is a failed fetch.
inline constexpr size_t kPolicyMaxBytes = 16 * 1024 * 1024;

// The document at `source`, or nothing.
//   - "http://" or "https://" (exact prefix, case counts): a GET through
//     platform/http_client.h with 8 seconds for the answer and 8 more for the body
//     (redirects followed; https anywhere, plain http only to 127.0.0.1). An
//     answer whose status lies outside 200-299 is a failed fetch: an error page must not
//     become the policy. The body is decoded as browsers do (byte-order mark, then the
//     Content-Type charset, else UTF-8; see internal/team_policy_charset.h).
//   - anything else: a file path, read as UTF-8 exactly as stored (a byte-order mark
//     makes it unreadable); a missing or non-UTF-8 file gives nothing.
// A text that parse_team_policy reads is stored exactly as obtained (after the decoding,
// never re-serialised) in "policy_cache", together with "policy_cache_time" (now in decimal Unix seconds), in one
// write of the state file, and only while the state's "policy_source" still names
// `source`: a fetch that ends after the user switched to another source must not make
// the old document serve for seven days. A failed write is ignored.
std::optional<TeamPolicy> fetch_team_policy(const std::string& source);

// The policy in force now, or nothing (then nothing is restricted). From the cached
// state snapshot: no snapshot, or a missing or empty "policy_source", gives nothing
// whatever is stored. A stored text whose time (an optional "+" and decimal digits, at
// most 2^64-1) lies less than kPolicyCacheSeconds back, or in the future, is used without
// asking the source, when it parses. Otherwise fetch_team_policy(source); when that gives
// nothing, the stored text of any age, when it parses.
// A fetch that failed is remembered for kPolicyFailureMemorySeconds for its source:
// meanwhile the source is not asked again (each ask may wait 8 + 8 seconds) and the
// stored text serves. A successful fetch, or another source, ends the memory.
std::optional<TeamPolicy> effective_team_policy();

// The same on a snapshot the caller already holds (one request reads the state once).
std::optional<TeamPolicy> effective_team_policy(const StateSnapshot& snapshot);

// Test seam: forgets a remembered failure.
void forget_policy_fetch_failure_for_testing();

}  // namespace tarvo::core
