// The popup process around its window: what "tarvo --delete-popup" does before the
// window application is built and after it has ended. The window itself (GTK, WebKit)
// lives in the shell module; this frame only keeps the heartbeat file and the shared
// debug log in their order, so that starters see a live popup for exactly as long as it
// runs. Nothing here writes to standard output: a popup started by an MCP server may
// still have that server's output as its own.
#pragma once

#include <functional>
#include <string>

#include "platform/result.h"

namespace tarvo::tools_change {

// The page the popup window shows, a path of the embedded page set.
inline constexpr const char* kDeletePopupPage = "delete-popup.html";

// Runs the popup mode with the language code of the command line ("de" when none was
// given):
//   1. removes and rewrites tarvo-popup.lock; "[TARVO] Popup mode started" on stderr and
//      "===== POPUP-MODUS Start =====" in popup-debug.log;
//   2. "Popup-Lang CLI-Fallback: <lang>" in the debug log and "[TARVO] Popup language:
//      <lang>" on stderr (the page asks the program for its language itself);
//   3. a debug line naming the page;
//   4. `run_window_app` builds the window and runs it until its last window closed; the
//      heartbeat its window started is then stopped and joined, whatever the outcome.
// Its error ends the mode at once: "Popup-App Fehler: <error>" on stderr and 101; the
// lock then stays behind and ages out. Otherwise the lock is removed, "===== POPUP-MODUS
// Ende =====" is written, and the answer is 0.
int run_popup_mode(const std::string& lang, const std::function<Result<void>()>& run_window_app);

}  // namespace tarvo::tools_change
