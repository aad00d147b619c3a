// The three gates every request passes, in this order: Tarvo switched off, this AI
// client paused, this AI client not among the team policy's allowed clients. The first
// closed gate decides. Request handling answers by it, and the tool list the watcher
// fingerprints repeats it, so both read the gates here. The gates fail open: only the
// explicit values close them (an unreadable state or no obtainable policy never does).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mcp/call_record.h"

namespace tarvo::mcp {

struct GateDecision {
  enum Kind { kOpen, kSwitchedOff, kKiPaused, kKiNotAllowed };
  Kind kind = kOpen;
  std::string allowed_ki;  // kKiNotAllowed: the allowed ids joined with ", "
};

// The gates for a process whose AI id is `ki_id` ("" when none was given). The pause
// applies only to a non-empty id; the policy's client list applies to every id, so an
// empty id is refused when the list is not empty. The switches are those of the
// request's snapshot (all open without one); the policy is the request's
// (`state.policy()`), asked only when the first two gates are open.
GateDecision evaluate_request_gates(std::string_view ki_id, const RequestState& state);

// Test seam: a request's team policy becomes one with only this client list (nothing: no
// policy in force) instead of the policy in force. Pass an empty function to go back to
// the real policy.
void set_allowed_ki_source_for_testing(std::function<std::optional<std::vector<std::string>>()> source);

}  // namespace tarvo::mcp
