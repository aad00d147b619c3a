// Process-wide facts set once at start: the AI client id of an MCP server process
// ("--ki=") and whether the stdio server has finished starting its apps and bridges.
#pragma once

#include <atomic>
#include <optional>
#include <string>

namespace tarvo::core {

// Sets the id; only the first call has an effect. Called by the entry before any other
// thread starts, so later reads need no lock.
void set_current_ki_id(const std::string& id);

// The id, or nothing when it was never set (the handshake note and the per-client gates
// treat nothing and the empty text alike).
const std::optional<std::string>& current_ki_id();

// Test seam: replaces the id (nothing: unset) regardless of earlier calls.
void set_current_ki_id_for_testing(std::optional<std::string> id);

// False at start; set true by the stdio server once app processes and bridges are
// started. The app watcher waits for it before its first pass.
std::atomic<bool>& apps_started();

}  // namespace tarvo::core
