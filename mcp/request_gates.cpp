#include "mcp/request_gates.h"

#include "core/gate_switches.h"
#include "core/policy_checks.h"
#include "core/team_policy_fetch.h"

namespace tarvo::mcp {
namespace {

std::function<std::optional<std::vector<std::string>>()> g_allowed_source;

std::optional<core::TeamPolicy> policy_for_gate() {
  if (!g_allowed_source) return core::effective_team_policy();
  auto allowed = g_allowed_source();
  if (!allowed) return std::nullopt;
  core::TeamPolicy policy;
  policy.allowed_ki = *allowed;
  return policy;
}

}  // namespace

void set_allowed_ki_source_for_testing(std::function<std::optional<std::vector<std::string>>()> source) {
  g_allowed_source = std::move(source);
}

GateDecision evaluate_request_gates(std::string_view ki_id) {
  const core::GateSwitches switches = core::current_gate_switches();
  if (switches.switched_off) return {GateDecision::kSwitchedOff, {}};
  if (!ki_id.empty() && switches.is_paused(ki_id)) return {GateDecision::kKiPaused, {}};
  const std::optional<core::TeamPolicy> policy = policy_for_gate();
  if (core::is_ki_allowed(policy, ki_id)) return {GateDecision::kOpen, {}};
  std::string joined;
  for (const auto& id : *policy->allowed_ki) joined += (joined.empty() ? "" : ", ") + id;
  return {GateDecision::kKiNotAllowed, joined};
}

}  // namespace tarvo::mcp
