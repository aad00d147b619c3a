// What a window does when the web process behind its page ends without being asked to: a
// crash, or WebKit's memory limit. The page is loaded again (it takes its shares, levels
// and open folder back from the backend and its own session storage), each end is said on
// stderr, and an end that keeps coming back within a minute is put to the person instead
// of being reloaded for ever. The GTK side (internal/web_process_ends.cpp) draws the
// question; the rule, the line and the texts are here, testable without a display.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace tarvo::shell {

// Why a web process ended, as WebKit says it.
enum class WebProcessEnd {
  kCrashed,
  kMemoryLimit,
  kByProgram,  // this program ended it (a window closed, the app quitting)
};

// What the window does about one end.
enum class WebProcessStep {
  kNothing,  // the program's own doing
  kReload,   // load the page again at once
  kAsk,      // ask the person: load again, or quit
};

// The ends that count towards asking: the third within a minute is put to the person.
inline constexpr int kWebProcessEndsBeforeAsking = 3;
inline constexpr std::chrono::seconds kWebProcessEndSpan{60};

// One window's record of its page's ends. Time comes from `now` (a test's own clock).
class WebProcessEnds {
 public:
  using Now = std::function<std::chrono::steady_clock::time_point()>;
  explicit WebProcessEnds(Now now = [] { return std::chrono::steady_clock::now(); });

  // Notes one end and says what to do: kNothing for kByProgram (not counted); kAsk when
  // this end is the kWebProcessEndsBeforeAsking-th counted within kWebProcessEndSpan (an
  // end exactly 60 s after the first still counts); otherwise kReload. A kAsk forgets the ends before it: what the person answers starts a
  // new count, so a reload they asked for is not questioned again at its first end.
  WebProcessStep note(WebProcessEnd end);

 private:
  Now now_;
  std::deque<std::chrono::steady_clock::time_point> ends_;
};

// The stderr line for one end of the web process of window `label` (newline included):
//   kReload: "[TARVO] Web-Prozess des Fensters 'main' beendet (abgestürzt) - Seite wird neu geladen."
//   kAsk:    "[TARVO] Web-Prozess des Fensters 'main' beendet (abgestürzt), 3-mal in einer Minute -
//             Nachfrage: neu laden oder beenden."
// The reason reads "abgestürzt" or "Speichergrenze überschritten". Empty for kNothing.
std::string web_process_end_line(std::string_view label, WebProcessEnd end, WebProcessStep step);

// The question after repeated ends: one sentence and the two buttons.
struct WebProcessEndTexts {
  std::string message;
  std::string reload;  // "Neu laden" in German
  std::string quit;    // the tray's quit item: "Beenden" in German
  bool operator==(const WebProcessEndTexts&) const = default;
};

// The row of `code` (en, es, fr, it, nl, pt, pl, ru, tr, ja, zh, ko, hi, ar); any other
// code, "de" and "" included, gives the German row.
WebProcessEndTexts web_process_end_texts(std::string_view code);

}  // namespace tarvo::shell
