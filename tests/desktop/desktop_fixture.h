// The state fixture of core's tests, with the desktop's process-wide seams put back too:
// no team-policy edit rights installed, no shell hooks, no app registry.
#pragma once

#include "desktop/desktop_hooks.h"
#include "desktop/policy_access.h"
#include "mcp/app_registry.h"
#include "tests/core/state_fixture.h"

namespace tarvo::testing {

class DesktopStateTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    clear_desktop();
  }
  void TearDown() override {
    clear_desktop();
    StateTest::TearDown();
  }

  static void clear_desktop() {
    desktop::set_policy_edit_rights_source(nullptr);
    desktop::install_desktop_shell_hooks({});
    mcp::install_app_registry({});
  }
};

}  // namespace tarvo::testing
