// The popup process's frame around its window: the lock while it runs, the debug log in
// its order, the stderr lines, and what a window application that cannot start leaves.
#include "tools_change/popup_mode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "platform/clock.h"
#include "tests/support/app_data_fixture.h"
#include "tools_change/popup_launch.h"

namespace tarvo::tools_change {
namespace {

namespace fs = std::filesystem;

class PopupModeTest : public testing::AppDataTest {
 protected:
  std::string lock() const { return app_dir() + "/tarvo-popup.lock"; }
  // The debug log's messages, without time and process id.
  std::vector<std::string> debug_messages() const {
    std::vector<std::string> messages;
    std::string text = read_text(app_dir() + "/popup-debug.log");
    std::regex line(R"(\[[^\]]*\] pid=\d+ (.*))");
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      std::smatch match;
      std::string one = text.substr(at, end - at);
      if (std::regex_match(one, match, line)) messages.push_back(match[1]);
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return messages;
  }
};

TEST_F(PopupModeTest, TheLockLivesWhileTheWindowRunsAndTheLogKeepsItsOrder) {
  // A stale lock of a popup that died is replaced at the start.
  write_app_file("tarvo-popup.lock", "17");
  std::string lock_while_running;
  ::testing::internal::CaptureStderr();
  int code = run_popup_mode("fr", [&]() -> Result<void> {
    lock_while_running = read_text(lock());
    popup_debug_log("window ran");
    return {};
  });
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(err, "[TARVO] Popup mode started\n[TARVO] Popup language: fr\n");
  EXPECT_TRUE(popup_counts_as_alive(lock_while_running, platform::unix_seconds())) << lock_while_running;
  EXPECT_FALSE(fs::exists(lock()));
  EXPECT_EQ(debug_messages(), (std::vector<std::string>{"===== POPUP-MODUS Start =====", "Popup-Lang CLI-Fallback: fr",
                                                        "Popup-Seite: delete-popup.html", "window ran",
                                                        "===== POPUP-MODUS Ende ====="}));
}

TEST_F(PopupModeTest, AWindowThatCannotStartEndsWith101AndLeavesTheLockToAgeOut) {
  ::testing::internal::CaptureStderr();
  int code = run_popup_mode("de", [] { return Result<void>(Error("GTK konnte nicht starten (keine Anzeige?)")); });
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 101);
  EXPECT_NE(err.find("Popup-App Fehler: GTK konnte nicht starten (keine Anzeige?)\n"), std::string::npos) << err;
  ASSERT_TRUE(fs::exists(lock()));
  EXPECT_TRUE(popup_counts_as_alive(read_text(lock()), platform::unix_seconds()));
  std::vector<std::string> messages = debug_messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Popup-Seite: delete-popup.html");
}

}  // namespace
}  // namespace tarvo::tools_change
