// What the delete tests share: a shared folder (its real path, so that the texts compare
// with what the tools resolve), an outside folder, the state with levels, delete_file
// called through the dispatcher, and a popup start that runs /bin/true instead of the
// test binary itself.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "mcp/tool_dispatch.h"
#include "tests/mcp/mcp_fixture.h"
#include "tools_change/pending_deletes.h"
#include "tools_change/popup_launch.h"
#include "tools_change/registration.h"

namespace tarvo::tools_change {

namespace fs = std::filesystem;

class DeleteTest : public testing::McpTest {
 protected:
  void SetUp() override {
    McpTest::SetUp();
    register_change_tools();
    set_popup_program_for_testing("/bin/true");
    share_ = fs::canonical(shared_folder()).string();
    outside_ = fs::canonical(make_temp_dir("outside")).string();
  }
  void TearDown() override {
    set_popup_program_for_testing(std::nullopt);
    McpTest::TearDown();
  }

  // The share with the given levels (relative paths below it; "" is the share itself,
  // green unless given) and further state members.
  void levels(const std::map<std::string, std::string>& by_relative, core::Json extra = core::Json::object()) {
    core::Json permissions = {{share_, "green"}};
    for (const auto& [relative, level] : by_relative) permissions[relative.empty() ? share_ : at(relative)] = level;
    extra["permissions"] = permissions;
    state(items_state(extra));
  }
  std::string at(const std::string& relative) const { return share_ + "/" + relative; }
  void file(const std::string& path, const std::string& bytes = "inhalt") {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // The answer of delete_file to these arguments.
  static std::string request(core::Json arguments) {
    return testing::outcome_text(mcp::handle_tool_call({{"name", "tarvo_delete_file"}, {"arguments", std::move(arguments)}}));
  }
  static std::vector<PendingDeleteRequest> pending() {
    auto list = load_pending_deletes();
    return list.ok() ? *list : std::vector<PendingDeleteRequest>{};
  }

  std::string share_, outside_;
};

}  // namespace tarvo::tools_change
