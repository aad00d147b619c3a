// A change the window could not save, when the app is asked to quit or ended. The window
// tells the program each time the save it owes changes (report_unsaved), the state it would
// send included, which the program keeps while it runs: a page loaded again (a reload, a
// web process that ended and came back) takes it back (owed_save). While one is owed, the
// tray's "quit" asks the window first (ask_window_before_quit), which says at once that it
// heard (window_heard_quit), tries the save once more and, when that fails too, asks the
// user whether to wait or to quit without it, and answers (answer_quit). A window that does
// not say it heard (its web process stopped or gone) and a SIGTERM (a logout, a shutdown)
// leave it to the program: it sends the kept state once more, within a short bound, and
// records the change as lost when that fails. A quit that leaves the change unwritten is
// recorded: one "[TARVO SAVE]" line on standard error and an entry in the activity log,
// which the window shows. A quit with nothing owed asks nobody and ends as fast as before.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace tarvo::desktop {

// What the window owes: the parts of its state that are not written, as the window names
// them ("levels", "shares", "projects", "ki", "settings"; others are passed over), why, as
// the program answered the failed save, the kind the page read in that answer ("busy",
// "no_space", "given_up", or "" for another cause), and the state the failed save sent
// (the text of "save_state"'s stateJson, "lastRead" included; "" when not given).
struct UnsavedChange {
  std::vector<std::string> parts;
  std::string reason;
  std::string kind;
  std::string state_json;
};

// The window's report: without `owed` nothing is owed (any earlier report is forgotten).
// Callable from any thread.
void report_unsaved(bool owed, UnsavedChange change);

// The change the window reported as owed, if any: the page command "owed_save" answers it
// as {parts, reason, kind, stateJson}, or null.
std::optional<UnsavedChange> unsaved_change();
core::Json owed_save_answer();

// How long the program waits for the window to say it heard the quit request, and how long
// its own last try of the owed save may take.
inline constexpr std::chrono::milliseconds kQuitHeardWait{2000};
inline constexpr std::chrono::milliseconds kLastSaveBound{2000};

// Whether the tray's "quit" is to ask the window first:
//   - nothing owed: false (quit at once);
//   - owed, the window not asked yet: true, and the window counts as asked until it answers;
//   - owed, the window asked and not answered (a second "quit": its page may be gone):
//     false, after the program's own last try (save_or_record_at_quit).
bool ask_window_before_quit(std::chrono::milliseconds bound = kLastSaveBound);

// The window heard the question (the page command "quit_heard"); it answers when the user did.
void window_heard_quit();

// kQuitHeardWait after ask_window_before_quit said true: while that question is still open
// and the window did not say it heard it, the program decides itself, as a second "quit"
// does: save_or_record_at_quit, then the shell's quit hook ends the app. Otherwise nothing.
void end_unheard_quit(std::chrono::milliseconds bound = kLastSaveBound);

// The app is ended from outside (SIGTERM): save_or_record_at_quit, then the quit hook.
void end_on_signal(std::chrono::milliseconds bound = kLastSaveBound);

// The program's own last try at quitting: the owed change, if any, is taken out and its kept
// state sent once more as "save_state" sends it, waited for at most `bound`. Written (a team
// policy's refusal of a part counts as written, as it does for the page), nothing is
// recorded; failed, the failure's text and kind become the reason; not over within the bound
// (a save that waits for the lock), the reason the window gave stands. Then the loss is
// recorded (record_unsaved_at_quit). Without a kept state the loss is recorded at once.
// True when nothing was lost.
bool save_or_record_at_quit(std::chrono::milliseconds bound);

// The window's answer to the question: with `quit` the shell's quit hook ends the app, after
// the change it reported was recorded as lost when `unsaved` says the window still owes it
// (its last try wrote it: nothing is recorded). Without `quit` the question is over and the
// app goes on (the next "quit" asks again).
void answer_quit(bool quit, bool unsaved);

// Records `change` as lost by a quit: standard error gets
//   "[TARVO SAVE] Beim Beenden nicht gespeichert: {what}. KI-Apps sehen den vorigen Stand. Grund: {reason}"
// and, where the activity log is kept (switched on, or forced by the team policy), it gets
// an entry of Tarvo's own: ki "Tarvo", tool "-", art "nicht-gespeichert", status "fehler",
// "ausgang" "fehlgeschlagen", path "", level "-", and the same sentence as "detail".
void record_unsaved_at_quit(const UnsavedChange& change);

// The sentence of record_unsaved_at_quit, without the "[TARVO SAVE] " lead. {what} names
// the parts in German as the notice names them, in the order the window gave, "die letzte
// Änderung" when none is known; where the kept state holds what the page last saw of the
// file ("lastRead"."held"), the levels part names each place whose level the page changed
// ("{path}: {level as the level menu names it}", "{path}: ausgeschlossen", "{path}: nicht
// mehr ausgeschlossen", "{path}: eigene Stufe entfernt") and the shares part each share
// added or taken out ("{path} hinzugefügt", "{path} entfernt"), at most
// kNamedPlaces each, then "und {n} weitere"; a control character of a path is written as
// %XX (upper-case hex), so the sentence stays one line. {reason} is the notice's sentence for the kind
// ("busy", "no_space", "given_up"), else the program's text, else "unbekannt".
inline constexpr std::size_t kNamedPlaces = 5;
std::string unsaved_at_quit_text(const UnsavedChange& change);

}  // namespace tarvo::desktop
