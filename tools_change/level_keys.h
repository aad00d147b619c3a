// The level entries and excluded paths that follow a moved or renamed file or folder in
// tarvo-state.json. A key moves only when it is the moved item's own key or lies below it
// as the resolver reads keys here, where names are case-sensitive: a key stored in
// another case is another file's (S/red.txt is not S/RED.TXT), and moving it would carry
// that file's level away. Only "permissions" and "excluded" change here; the backup
// records follow through carry_backups (backups.h); shared items and projects keep the old
// path text. The records that protect the new place are written before anything moves
// there (carry_around_move), so no moment and no failure leaves the moved item less
// protected than it was.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/level.h"
#include "core/state_file.h"
#include "mcp/tool_result.h"
#include "platform/result.h"

namespace tarvo::tools_change {

// Where a moved or renamed item was and now is: as the tool's argument names it and where
// it really lies (its opened folder's real path and its name; the item itself is not
// followed when it is a link). Either real place may equal the written one or be empty.
struct MovedItem {
  std::string from;
  std::string from_real;
  std::string to;
  std::string to_real;
};

// Carries the item's levels and exclusions from where it was to where it is now. The old
// place F is known in up to three spellings (normal forms without trailing "/"): its
// stored-key form (core/stored_keys.h, of the real place when one is given), the written
// one and the real one; a key is handled by the first spelling it belongs to. Every key
// written goes under the new place's stored-key form T (of `to_real` when given, else of
// `to`), the one the judge looks up, whatever spelling the destination was given in
// ("S//b", "S/./b", "S/x/../b", "S/b/", through a link); the shared items that form
// needs are read from the state itself.
//
// "permissions" (rest the text after F):
//   - a key that is F or F's backslash form, or begins with either followed by its
//     separator, is the item's own or lies below it: it moves to T + rest (rest with "/");
//     so does a key in a roundabout spelling (core::is_roundabout_key) whose place is F or
//     lies below it;
//   - a key that the resolver reaches only through its lower-case lookup (lower(F) or its
//     backslash form, or either followed by a separator and a rest in lower case, F not in
//     lower case itself) may be another file's: it stays and a copy goes to lower(T) +
//     rest, so the moved item keeps the level it had; the copy never replaces a stricter
//     level already stored there;
//   - when no key of the item itself moved, T gets `level_without_own_entry` (the level
//     the item had), so a move or rename never raises it.
// Moved keys are set after the copies and win over any key already there; moved keys that
// land on one key give it the stricter of their levels. A key merely beginning with the
// same text (F2 beside F) stays.
// "excluded" (compared in lower case, as the resolver does): an entry that is F or lies
// below it (as written, or by the place it names when it is roundabout) gets a
// counterpart T + rest unless an equal one is listed. The old entry stays: it excludes
// every spelling of the old place, and may have been meant for one the move did not take
// (S/rd/x when S/RD moved).
// A state without a "permissions" object or an "excluded" array is left so in that part.
void carry_levels(core::Json& state, const MovedItem& moved, const core::StoredLevel& level_without_own_entry);

// Moves the item with `move` between the writes of its records, under one hold of the
// state lock (core::edit_state_around): the levels, exclusions (carry_levels) and backup
// records (carry_backups) of the new place are written first, beside those of the old
// place; then `move` runs and says what it did: kDone lets the old records go, kUndone
// (nothing moved, nothing of the item reached the new place) takes the new ones back,
// kPartly (part of the item reached the new place, or part of it is left at the old one)
// keeps both. Errors before `move` runs (nothing written, nothing moved): the error of
// state_file_path; "State lesen: {}" (also "State lesen: tarvo-state.json nicht
// gefunden"); "JSON: {}"; "State speichern: {}", among them "State speichern: Konnte
// tarvo-state.json nicht sperren: …" when another Tarvo process holds the lock. A write
// after `move` that fails is the end's `after_step_error` ("State speichern: {}"); the
// old and the new records then both stay.
Result<core::AroundStepEnd> carry_around_move(const MovedItem& moved, const core::StoredLevel& level_without_own_entry,
                                              const std::function<core::DiskStep()>& move);

// `answer` (the tool's, as the move ended) with a line saying which records stayed when
// the write after the move failed (`end.after_step_error`), and unchanged otherwise, with
// `from` and `to` as the tool names the places:
//   moved: "\nDie Eintraege fuer {from} konnten nicht entfernt werden und bleiben stehen:
//     {error}";
//   not moved: "\nDie vorab fuer {to} geschriebenen Eintraege konnten nicht
//     zurueckgenommen werden und bleiben stehen: {error}".
mcp::ToolOutcome with_records_left(mcp::ToolOutcome answer, const core::AroundStepEnd& end, std::string_view from,
                                   std::string_view to);

}  // namespace tarvo::tools_change
