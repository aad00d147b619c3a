// What the changing tools' tests share: a shared folder with levels, a call through the
// call record as the dispatcher builds it, the reading side's file types, and a fake
// backup step that records what it was asked to copy.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/backup_hook.h"
#include "core/state_snapshot.h"
#include "mcp/call_record.h"
#include "platform/files.h"
#include "tests/mcp/mcp_fixture.h"
#include "tools_change/save_file.h"
#include "tools_change/write_file.h"

namespace tarvo::testing {

class ChangeTest : public McpTest {
 protected:
  void SetUp() override {
    McpTest::SetUp();
    dir_ = shared_folder();
    core::install_backup_before_change([this](const std::string& path, const platform::OpenedFile&, const core::StateSnapshot&) -> Result<std::optional<std::string>> {
      backups_asked_.push_back(path);
      if (backup_error_) return Error(*backup_error_);
      return std::optional<std::string>("/sicherung/" + std::filesystem::path(path).filename().string());
    });
  }
  void TearDown() override {
    core::install_backup_before_change(nullptr);
    platform::set_io_fault_for_testing(nullptr);
    McpTest::TearDown();
  }
  // The state with the shared folder (or `items`) and these levels (keys are joined to
  // the folder unless they begin with "/"; "" is the folder itself).
  void levels(const std::vector<std::pair<std::string, std::string>>& entries,
              core::Json items = core::Json()) {
    core::Json permissions = core::Json::object();
    for (const auto& [key, level] : entries) {
      permissions[key.empty() ? dir_ : key.starts_with("/") ? key : dir_ + "/" + key] = level;
    }
    core::Json value = items_state({{"permissions", permissions}});
    if (!items.is_null()) value["items"] = std::move(items);
    state(value);
  }
  static mcp::ToolOutcome call(const char* tool, core::Json arguments) {
    return handler_for(tool)(mcp::build_call_record({{"name", tool}, {"arguments", std::move(arguments)}}));
  }
  static std::string call_text(const char* tool, core::Json arguments) { return outcome_text(call(tool, std::move(arguments))); }
  std::string file(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(dir_ + "/" + name).parent_path());
    return shared_file(name, bytes);
  }

  using Handler = mcp::ToolOutcome (*)(const mcp::CallRecord&);
  static Handler handler_for(std::string_view tool) {
    return tool == "save_file" ? tools_change::handle_save_file : tools_change::handle_write_file;
  }

  std::string dir_;
  std::vector<std::string> backups_asked_;
  std::optional<std::string> backup_error_;
};

}  // namespace tarvo::testing
