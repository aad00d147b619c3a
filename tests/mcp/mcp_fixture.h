// A temporary app-data folder for the server's tests, with the process-wide pieces the
// server reads put back around each test: the AI id, the snapshot cache, the policy
// source of the gates, the registered tool operations, the running apps and the app
// tool switch. `policy(text)` makes a team policy document the policy in force.
#pragma once

#include <fstream>
#include <string>
#include <variant>

#include "core/process_identity.h"
#include "core/state_snapshot.h"
#include "core/team_policy_fetch.h"
#include "mcp/app_registry.h"
#include "mcp/handshake.h"
#include "mcp/request_gates.h"
#include "mcp/tool_list.h"
#include "mcp/tool_registry.h"
#include "mcp/tool_rows.h"
#include "mcp/tool_result.h"
#include "tests/support/app_data_fixture.h"

namespace tarvo::testing {

// "code message" for an error, else the first text item ("<no content>" without one).
inline std::string outcome_text(const mcp::ToolOutcome& outcome) {
  if (auto* error = std::get_if<mcp::JsonRpcError>(&outcome)) return std::to_string(error->code) + " " + error->message;
  const auto& content = std::get<mcp::ToolResult>(outcome).content;
  return content.empty() ? "<no content>" : content[0].text;
}

class McpTest : public AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    reset();
  }
  void TearDown() override {
    reset();
    AppDataTest::TearDown();
  }
  static void reset() {
    core::set_current_ki_id_for_testing(std::nullopt);
    core::reset_state_for_testing();
    core::forget_policy_fetch_failure_for_testing();
    mcp::set_allowed_ki_source_for_testing({});
    mcp::reset_tool_registry_for_testing();
    mcp::reset_handshake_throttle_for_testing();
    mcp::install_app_registry({});
    mcp::install_app_tool_switch_for_testing({});
  }
  // Writes the state (pretty, as the program does) and forgets the cached snapshot.
  void state(const core::Json& value) {
    write_state(value);
    core::invalidate_state_cache();
  }
  // The level stored for `path` itself in the state file now.
  static std::string stored_level(const std::string& path) {
    core::invalidate_state_cache();
    auto snapshot = core::cached_state_snapshot();
    auto it = snapshot->permissions.find(path);
    return it == snapshot->permissions.end() ? "<none>" : std::string(it->second.text());
  }
  // A policy file; merge its "policy_source" into the state to put it in force.
  std::string policy(const std::string& text) {
    std::string path = make_temp_dir("policy") + "/policy.json";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // A folder shared with the AI (kiActive true) and a file in it.
  std::string shared_folder() {
    if (shared_.empty()) shared_ = make_temp_dir("shared");
    return shared_;
  }
  std::string shared_file(const std::string& name, const std::string& bytes) {
    std::string path = shared_folder() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  core::Json items_state(core::Json extra = core::Json::object()) {
    extra["items"] = core::Json::array(
        {{{"type", "folder"}, {"name", "Geteilt"}, {"path", shared_folder()}, {"kiActive", true}}});
    return extra;
  }

 private:
  std::string shared_;
};

}  // namespace tarvo::testing
