// What the desktop app decides at start-up and on tray clicks, apart from drawing it:
// opening the knowledge store for the commands, the background switch, and what each
// tray item does to the state and to this process's children. The GTK side
// (internal/desktop_app.cpp) shows windows and ends the process as these answers say,
// so these rules are testable without a display.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/knowledge_store.h"

namespace tarvo::shell {

// Opens knowledge.db (knowledge_db_path) into `db`. A failure leaves `db` without a
// connection and is not reported: the knowledge commands then answer "Datenbank nicht
// initialisiert" until the next start.
void open_knowledge_silently(core::KnowledgeDb& db, const std::string& path);

// True when one of `args` (the program path included) is exactly "--hintergrund" or
// "--background": case counts, and "--hintergrund=1" is no background start.
bool is_background_start(std::span<const std::string> args);

// What the GTK side does after a tray item.
enum class TrayOutcome {
  kNothing,     // "toggle", or an unknown id
  kShowWindow,  // "open": show the main window and give it the focus
  kQuit,        // "quit": the stop calls have run; end the process at once with 0
  kAskWindow,   // "quit" while the window owes a save: show the main window and send its
                // pages kQuitRequestedEvent; the window answers through "answer_quit", and
                // desktop::end_unheard_quit runs desktop::kQuitHeardWait later
};

// The event the window's pages hear when "quit" asks them first.
inline constexpr const char* kQuitRequestedEvent = "tarvo://quit-requested";

// The tray menu's items by exact id:
//   "open"   -> kShowWindow.
//   "toggle" -> reads "tarvo_enabled" from the state file at this moment (fails open:
//               anything but the JSON false counts as on), calls toggle_tarvo_enabled
//               with the opposite (its result is ignored: a failure is not shown, the
//               tray line still names the value asked for) and writes
//               "[TARVO TRAY] Toggle → <true|false>" to stderr. -> kNothing.
//   "quit"   -> while the window owes a save and was not asked yet
//               (desktop::ask_window_before_quit) -> kAskWindow; otherwise stop_children
//               -> kQuit (a second "quit" while the window has not answered sends the
//               change the window reported once more, and records it as lost when that
//               fails: desktop::save_or_record_at_quit).
//   other    -> kNothing.
TrayOutcome on_tray_menu_event(std::string_view id);

// Stops the public tunnel, then the local mode (their children ended and reaped), then this
// process's app processes: what runs before the desktop app ends.
void stop_children();

}  // namespace tarvo::shell
