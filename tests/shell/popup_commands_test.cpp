// The delete popup's command handler: its page reaches the four delete commands with the
// main window's arguments and answers, and nothing else of the table.
#include "shell/popup_commands.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/app_data_fixture.h"

namespace tarvo::shell {
namespace {

using core::Json;

class PopupCommandsTest : public testing::AppDataTest {
 protected:
  // The answer of an inline command, or nothing when the popup does not handle it.
  std::optional<Result<Json>> call(const std::string& name, const Json& args) {
    std::optional<Result<Json>> answer;
    Call call{name, args, Reply(name, [&answer](Result<Json> given) { answer = std::move(given); })};
    if (!popup_invoke_handler(call, env_)) {
      EXPECT_FALSE(call.reply.answered()) << name;
      return std::nullopt;
    }
    EXPECT_TRUE(answer.has_value()) << name;
    return answer;
  }
  CommandEnv env_;
};

TEST_F(PopupCommandsTest, OnlyTheFourDeleteCommandsAreHandled) {
  struct Case {
    const char* name;
    Json args;
    bool handled;
    std::optional<Json> value;     // a success
    const char* error_part;        // else a text the error holds
  };
  const Case cases[] = {
      {"get_pending_deletes", Json::object(), true, Json("[]"), nullptr},
      {"get_popup_lang", Json::object(), true, Json("de"), nullptr},
      {"confirm_delete", Json{{"id", "del_nope"}}, true, std::nullopt, "Loesch-Antrag nicht gefunden"},
      {"reject_delete", Json{{"id", "del_nope"}}, true, std::nullopt, "Loesch-Antrag nicht gefunden"},
      // The shell's argument errors, as in the main window.
      {"confirm_delete", Json::object(), true, std::nullopt, "id"},
      {"reject_delete", Json{{"id", 5}}, true, std::nullopt, "id"},
      // The main window's own commands are not the popup's.
      {"open_delete_popup", Json::object(), false, std::nullopt, nullptr},
      {"load_state", Json::object(), false, std::nullopt, nullptr},
      {"delete_from_disk", Json{{"path", "/tmp/x"}}, false, std::nullopt, nullptr},
      {"Get_popup_lang", Json::object(), false, std::nullopt, nullptr},
      {"no_such_command", Json::object(), false, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = call(c.name, c.args);
    ASSERT_EQ(answer.has_value(), c.handled);
    if (!answer) continue;
    if (c.value) {
      ASSERT_TRUE(answer->ok()) << answer->error();
      EXPECT_EQ(**answer, *c.value);
    } else {
      ASSERT_FALSE(answer->ok());
      EXPECT_NE(answer->error().find(c.error_part), std::string::npos) << answer->error();
    }
  }
}

TEST_F(PopupCommandsTest, ThePopupLanguageFollowsTheProfile) {
  write_state(Json{{"profile", {{"sprache", "Français"}}}});
  auto answer = call("get_popup_lang", Json::object());
  ASSERT_TRUE(answer && answer->ok());
  EXPECT_EQ(**answer, Json("fr"));
}

}  // namespace
}  // namespace tarvo::shell
