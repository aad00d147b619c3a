// What a window does when its page's web process ends, without a display: when it reloads
// and when it asks (on the test's own clock), the stderr line, and the question's texts in
// the fifteen languages. The real ends under Xvfb are in gui/window_tests.cpp and
// gui/desktop_app_tests.cpp.
#include "shell/web_process_ends.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace tarvo::shell {
namespace {

using std::chrono::seconds;
using Step = WebProcessStep;
using End = WebProcessEnd;

TEST(WebProcessEndsTest, TheThirdEndWithinAMinuteAsksTheRestReload) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, End>> ends;  // seconds after the start, and why
    std::vector<Step> steps;
  } cases[] = {
      {"one crash", {{0, End::kCrashed}}, {Step::kReload}},
      {"three quick crashes", {{0, End::kCrashed}, {1, End::kCrashed}, {2, End::kCrashed}},
       {Step::kReload, Step::kReload, Step::kAsk}},
      // The span's edge: 60 s after the first still counts, 61 s no longer.
      {"third at 60 s", {{0, End::kCrashed}, {30, End::kCrashed}, {60, End::kCrashed}},
       {Step::kReload, Step::kReload, Step::kAsk}},
      {"third at 61 s", {{0, End::kCrashed}, {30, End::kCrashed}, {61, End::kCrashed}},
       {Step::kReload, Step::kReload, Step::kReload}},
      // A slow trickle never asks: only the last minute counts.
      {"one every 40 s", {{0, End::kCrashed}, {40, End::kCrashed}, {80, End::kCrashed}, {120, End::kCrashed}},
       {Step::kReload, Step::kReload, Step::kReload, Step::kReload}},
      // The memory limit counts like a crash.
      {"memory limit", {{0, End::kMemoryLimit}, {5, End::kCrashed}, {9, End::kMemoryLimit}},
       {Step::kReload, Step::kReload, Step::kAsk}},
      // The program's own ends (a closed window, quitting) are neither reloaded nor counted.
      {"by the program", {{0, End::kCrashed}, {1, End::kByProgram}, {2, End::kByProgram}, {3, End::kCrashed}},
       {Step::kReload, Step::kNothing, Step::kNothing, Step::kReload}},
      // After asking the count starts anew: the reload the person chose is not questioned at
      // its first end, only at the third again.
      {"after asking",
       {{0, End::kCrashed}, {1, End::kCrashed}, {2, End::kCrashed}, {3, End::kCrashed}, {4, End::kCrashed},
        {5, End::kCrashed}},
       {Step::kReload, Step::kReload, Step::kAsk, Step::kReload, Step::kReload, Step::kAsk}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    auto now = start;
    WebProcessEnds ends([&now] { return now; });
    std::vector<Step> steps;
    for (const auto& [at, end] : c.ends) {
      now = start + seconds(at);
      steps.push_back(ends.note(end));
    }
    EXPECT_EQ(steps, c.steps);
  }
}

TEST(WebProcessEndsTest, OneLinePerEndSaysWhyAndWhatFollows) {
  EXPECT_EQ(web_process_end_line("main", End::kCrashed, Step::kReload),
            "[TARVO] Web-Prozess des Fensters 'main' beendet (abgestürzt) - Seite wird neu geladen.\n");
  EXPECT_EQ(web_process_end_line("main", End::kMemoryLimit, Step::kReload),
            "[TARVO] Web-Prozess des Fensters 'main' beendet (Speichergrenze überschritten) - Seite wird neu geladen.\n");
  EXPECT_EQ(web_process_end_line("delete-popup", End::kCrashed, Step::kAsk),
            "[TARVO] Web-Prozess des Fensters 'delete-popup' beendet (abgestürzt), 3-mal in einer Minute - "
            "Nachfrage: neu laden oder beenden.\n");
  EXPECT_EQ(web_process_end_line("main", End::kByProgram, Step::kNothing), "");
}

TEST(WebProcessEndsTest, TheQuestionIsWrittenInEveryPageLanguage) {
  const WebProcessEndTexts german{"Der Inhalt des Tarvo-Fensters ist innerhalb einer Minute mehrmals abgestürzt.",
                                  "Neu laden", "Beenden"};
  for (const char* code : {"de", "", "xx", "EN", "en "}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(web_process_end_texts(code), german);
  }
  EXPECT_EQ(web_process_end_texts("en"),
            (WebProcessEndTexts{"The Tarvo window's content crashed several times within a minute.", "Reload", "Quit"}));
  // Each language its own sentence and buttons, none empty, the two buttons told apart.
  std::set<std::string> messages, reloads;
  for (const char* code : {"de", "en", "es", "fr", "it", "nl", "pt", "pl", "ru", "tr", "ja", "zh", "ko", "hi", "ar"}) {
    SCOPED_TRACE(code);
    const WebProcessEndTexts texts = web_process_end_texts(code);
    EXPECT_FALSE(texts.message.empty() || texts.reload.empty() || texts.quit.empty());
    EXPECT_NE(texts.reload, texts.quit);
    EXPECT_NE(texts.message.find("Tarvo"), std::string::npos);
    messages.insert(texts.message);
    reloads.insert(texts.reload);
  }
  EXPECT_EQ(messages.size(), 15u);
  EXPECT_EQ(reloads.size(), 15u);
}

}  // namespace
}  // namespace tarvo::shell
