// Starting the delete popup, at most one at a time: its heartbeat file tarvo-popup.lock
// (Unix seconds, renewed every 10 s by the popup, alive while younger than 30 s), the
// debug log popup-debug.log that starters and popup share, and the start itself. The
// popup is this same executable with "--delete-popup --lang=<code>", started detached
// from the starter: an MCP server's standard output is the AI client's pipe, which the
// popup must neither write to nor hold open, and the server must not be left with a
// zombie when the popup ends.
//
// A starter writes the heartbeat itself right after a start, so that a second delete
// request a moment later (before the popup's own first heartbeat) starts no second
// popup. Lock and debug log never fail an operation: their errors are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tarvo::tools_change {

inline constexpr int64_t kPopupAliveSeconds = 30;
inline constexpr int64_t kPopupHeartbeatSeconds = 10;
inline constexpr uint64_t kPopupDebugLogLimit = 262144;

// The app-data folder joined with "tarvo-popup.lock"; its error passed on.
Result<std::string> popup_lock_path();

// Replaces the lock's content with the current Unix seconds (decimal, nothing else).
void write_popup_lock();
// Deletes the lock file.
void remove_popup_lock();
// The popup's heartbeat thread: every 10 s write_popup_lock, until it is stopped. A
// second start while one runs does nothing.
void start_popup_lock_heartbeat();
// Ends the heartbeat thread and waits for it (nothing when none runs): before the popup
// removes its lock at its end, so no late beat writes it again, and before the process
// ends, so the thread never meets the exit handlers.
void stop_popup_lock_heartbeat();

// The alive rule: `lock_text` (nothing for a missing or unreadable lock), trimmed of
// white space, is an unsigned 64-bit decimal t, and `now` - t is below 30 seconds; a t
// in the future counts as 0 seconds old. Anything else is no popup.
bool popup_counts_as_alive(std::optional<std::string_view> lock_text, int64_t now);

// Appends "[<local %Y-%m-%d %H:%M:%S.mmm>] pid=<pid> <message>" and a line feed to
// popup-debug.log, control characters of the message escaped (platform/log_line.h) so it
// stays one line. A log of more than 262,144 bytes is first moved to popup-debug.log.old
// (replacing an older one), so the line starts a new file.
void popup_debug_log(std::string_view message);

// Starts the popup unless the lock says one is alive (then "[TARVO] Popup process
// already running" on stderr and success). Errors: "EXE-Pfad: <system text>" when the
// executable's path cannot be found; "Popup starten: <system text>" when it cannot be
// started. Writes the starter's debug lines and "[TARVO] Starting popup process: <exe>"
// to stderr; nothing to stdout.
Result<void> launch_popup_process();

// Test seam: run `program` instead of the executable itself (with the same arguments);
// nothing puts the executable back.
void set_popup_program_for_testing(std::optional<std::string> program);

}  // namespace tarvo::tools_change
