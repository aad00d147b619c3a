// The level entries and excluded paths that follow a moved or renamed file or folder in
// tarvo-state.json. A key moves only when it is the moved item's own key or lies below it
// as the resolver reads keys here, where names are case-sensitive: a key stored in
// another case is another file's (S/red.txt is not S/RED.TXT), and moving it would carry
// that file's level away. Only "permissions" and "excluded" change: backups, shared items
// and projects keep the old path text.
#pragma once

#include <string>
#include <string_view>

#include "core/level.h"
#include "platform/result.h"

namespace tarvo::tools_change {

// Where a moved or renamed item was and now is: as the tool's argument names it and where
// it really lies (its opened folder's real path and its name; the item itself is not
// followed when it is a link). Either real place may equal the written one.
struct MovedItem {
  std::string from;
  std::string from_real;
  std::string to;
  std::string to_real;
};

// Carries the item's levels and exclusions from where it was to where it is now, for each
// of two pairs of places: the written ones (normal forms without trailing "/") and the
// real ones; a key is handled by the first pair it belongs to.
//
// "permissions" (F the old place, T the new one, rest the text after F):
//   - a key that is F or F's backslash form, or begins with either followed by its
//     separator, is the item's own or lies below it: it moves to T + rest (rest with "/");
//   - a key that the resolver reaches only through its lower-case lookup (lower(F) or its
//     backslash form, or either followed by a separator and a rest in lower case, F not in
//     lower case itself) may be another file's: it stays and a copy goes to lower(T) +
//     rest, so the moved item keeps the level it had; the copy never replaces a stricter
//     level already stored there;
//   - when no key of the item itself moved, the written T gets `level_without_own_entry`
//     (the level the item had), so a move or rename never raises it.
// Moved keys are set after the copies and win over any key already there. A key merely
// beginning with the same text (F2 beside F) stays.
// "excluded" (compared in lower case, as the resolver does): an entry that is F or lies
// below it gets a counterpart T + rest unless an equal one is listed. The old entry stays:
// it excludes every spelling of the old place, and may have been meant for one the move
// did not take (S/rd/x when S/RD moved).
// A state without a "permissions" object or an "excluded" array is left so in that part.
// The state file is rewritten whole and the snapshot cache emptied.
// Errors (the file is then unchanged): the error of state_file_path; "State lesen: {}"
// (also "State lesen: tarvo-state.json nicht gefunden"); "JSON: {}"; "State speichern: {}".
Result<void> carry_levels(const MovedItem& moved, const core::StoredLevel& level_without_own_entry);

}  // namespace tarvo::tools_change
