// The team policy's edit rights as the save merge takes them: from the policy in force,
// read from a policy file the test writes.
#include "desktop/policy_access.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/desktop/desktop_fixture.h"

namespace tarvo::desktop {
namespace {

using core::Json;

class PolicyAccessTest : public testing::DesktopStateTest {
 protected:
  void put_state(const Json& state) {
    write_state(state);
    core::invalidate_state_cache();
  }
  std::string policy_file(const std::string& bytes) {
    std::string path = make_temp_dir("policy") + "/policy.json";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(PolicyAccessTest, EditRightsComeFromThePolicyInForce) {
  const std::string source = policy_file(R"({"user_can_add_folders": false})");
  put_state(Json{{"policy_source", source}});
  auto rights = effective_policy_edit_rights();
  ASSERT_TRUE(rights.has_value());
  EXPECT_EQ(rights->user_can_add_folders, false);
  EXPECT_EQ(rights->user_can_change_permissions, std::nullopt);

  put_state(Json::object());
  EXPECT_EQ(effective_policy_edit_rights(), std::nullopt);
}

}  // namespace
}  // namespace tarvo::desktop
