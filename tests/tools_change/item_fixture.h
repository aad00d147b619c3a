// What the tests of the moving, copying, creating and chunk-saving tools share: the MCP fixture with
// one active shared folder, calling a tool through a call record as the dispatcher does,
// and reading back the levels stored in the state file.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "core/json.h"
#include "core/state_snapshot.h"
#include "mcp/call_record.h"
#include "tests/mcp/mcp_fixture.h"

namespace tarvo::testing {

class ItemTest : public McpTest {
 protected:
  void SetUp() override {
    McpTest::SetUp();
    dir_ = shared_folder();
  }
  // The state with the shared folder (active) and the given levels, plus more items.
  void levels(core::Json permissions, core::Json more_items = core::Json::array(), core::Json extra = core::Json::object()) {
    core::Json value = items_state(std::move(extra));
    for (auto& item : more_items) value["items"].push_back(item);
    value["permissions"] = std::move(permissions);
    state(value);
  }
  // Runs `handler` on a record built from `arguments` as the dispatcher would.
  template <class Handler>
  static std::string run(Handler handler, const std::string& tool, core::Json arguments) {
    core::Json params = {{"name", tool}, {"arguments", std::move(arguments)}};
    return outcome_text(handler(mcp::build_call_record(params)));
  }
  // The "permissions" member of the state file now.
  core::Json stored_levels() const {
    return core::Json::parse(read_text(state_path())).value("permissions", core::Json::object());
  }
  // A file with content below the shared folder, its folders created.
  std::string put(const std::string& relative, const std::string& bytes = "x") {
    const std::string path = dir_ + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string dir_;
};

}  // namespace tarvo::testing
