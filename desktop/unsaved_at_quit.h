// A change the window could not save, when the app is asked to quit. The window tells the
// program each time the save it owes changes (report_unsaved); while one is owed, the
// tray's "quit" asks the window first (ask_window_before_quit), which tries the save once
// more and, when that fails too, asks the user whether to wait or to quit without it, and
// answers (answer_quit). A quit that leaves the change unwritten is recorded: one
// "[TARVO SAVE]" line on standard error and an entry in the activity log, which the window
// shows. A quit with nothing owed asks nobody and ends as fast as before.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace tarvo::desktop {

// What the window owes: the parts of its state that are not written, as the window names
// them ("levels", "shares", "projects", "ki", "settings"; others are passed over), and why,
// as the program answered the failed save.
struct UnsavedChange {
  std::vector<std::string> parts;
  std::string reason;
};

// The window's report: without `owed` nothing is owed (any earlier report is forgotten).
// Callable from any thread.
void report_unsaved(bool owed, std::vector<std::string> parts, std::string reason);

// The change the window reported as owed, if any.
std::optional<UnsavedChange> unsaved_change();

// Whether the tray's "quit" is to ask the window first:
//   - nothing owed: false (quit at once);
//   - owed, the window not asked yet: true, and the window counts as asked until it answers;
//   - owed, the window asked and not answered (a second "quit": its page may be gone):
//     false, after the change was recorded as lost (record_unsaved_at_quit).
bool ask_window_before_quit();

// The window's answer to the question: with `quit` the shell's quit hook ends the app, after
// the change it reported was recorded as lost when `unsaved` says the window still owes it
// (its last try wrote it: nothing is recorded). Without `quit` the question is over and the
// app goes on (the next "quit" asks again).
void answer_quit(bool quit, bool unsaved);

// Records `change` as lost by a quit: standard error gets
//   "[TARVO SAVE] Beim Beenden nicht gespeichert: {parts}. KI-Apps sehen den vorigen Stand. Grund: {reason}"
// and, where the activity log is kept (switched on, or forced by the team policy), it gets
// an entry of Tarvo's own: ki "Tarvo", tool "-", art "nicht-gespeichert", status "fehler",
// "ausgang" "fehlgeschlagen", path "", level "-", and the same sentence as "detail".
// The parts are named in German as the notice names them, in the order the window gave.
void record_unsaved_at_quit(const UnsavedChange& change);

// The sentence of record_unsaved_at_quit, without the "[TARVO SAVE] " lead.
std::string unsaved_at_quit_text(const UnsavedChange& change);

}  // namespace tarvo::desktop
