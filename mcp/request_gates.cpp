#include "mcp/request_gates.h"

#include "core/policy_checks.h"

namespace tarvo::mcp {

GateDecision evaluate_request_gates(std::string_view ki_id, const RequestState& state) {
  // The switches come with the request's snapshot; without one they fail open.
  const core::GateSwitches switches = state.snapshot() ? state.snapshot()->switches : core::GateSwitches{};
  if (switches.switched_off) return {GateDecision::kSwitchedOff, {}};
  if (!ki_id.empty() && switches.is_paused(ki_id)) return {GateDecision::kKiPaused, {}};
  const std::optional<core::TeamPolicy>& policy = state.policy();
  if (core::is_ki_allowed(policy, ki_id)) return {GateDecision::kOpen, {}};
  std::string joined;
  for (const auto& id : *policy->allowed_ki) joined += (joined.empty() ? "" : ", ") + id;
  return {GateDecision::kKiNotAllowed, joined};
}

}  // namespace tarvo::mcp
