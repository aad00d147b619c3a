// The records of tarvo-state.json that follow a moved or renamed file or folder: its
// levels, its exclusions and its backup records, carried in a state tree that a writer
// holds. The AI's move and rename (tools_change/level_keys.h) and the window's rename
// (desktop/disk_commands.h) carry them alike, each writing the records of the new place
// before anything moves there and letting the old ones go once it has
// (core::edit_state_around). A key moves only when it is the moved
// item's own key or lies below it as the resolver reads keys here, where names are
// case-sensitive: a key stored in another case is another file's (S/red.txt is not
// S/RED.TXT), and moving it would carry that file's level away. Shared items and projects
// keep the old path text. Nothing here reads or writes the file; the real places of paths
// are looked up on disk (core/stored_keys.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/level.h"

namespace tarvo::core {

// Where a moved or renamed item was and now is: as the caller names it and where it
// really lies (its opened folder's real path and its name; the item itself is not followed
// when it is a link). Either real place may be empty, and is then looked up from the
// written one.
struct MovedItem {
  std::string from;
  std::string from_real;
  std::string to;
  std::string to_real;
};

// Carries the item's levels and exclusions from where it was to where it is now. The old
// place F is known in up to four spellings (without trailing "/"): its stored-key form
// (core/stored_keys.h, of the real place when one is given), the written one and the real
// one in normal form, and the real one (the written one when none is given) as the disk
// spells it, in its own Unicode form; a key is handled by the first spelling it belongs
// to. Every key written goes under the new place's stored-key form T (of `to_real` when
// given, else of `to`), the one the judge looks up, whatever spelling the destination was
// given in ("S//b", "S/./b", "S/x/../b", "S/b/", through a link); the shared items that
// form needs are read from the state itself.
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
//   - a local key in none of these that the judge counts for F or below it in another
//     spelling (its NFC form, as the loader reads keys, or, where it holds a "\", its normal
//     form; F likewise in NFC and, where it holds a "\", in normal form) may be another
//     item's on this disk: it stays, and its level goes to T + rest as well;
//   - when no key of the item itself moved and `level_without_own_entry` is given, T gets
//     it (the level the item had), so a move or rename never raises it.
// Moved keys are set after the lower-case copies and win over any key already there; moved
// keys and the levels of other spellings that land on one key give it the stricter of their
// levels, as the judge gave the item before (such a level landing alone never replaces a
// stricter one already there). A key merely beginning with the same text (F2 beside F) stays.
// "excluded" (compared in lower case, as the resolver does): an entry that is F or lies
// below it (as written, or by the place it names when it is roundabout) gets a
// counterpart T + rest unless an equal one is listed. The old entry goes when it names F or
// a place below it in the case and Unicode form kept (as one of F's spellings above); one
// that belongs to F only in lower case or in another Unicode form stays, as it may have been
// meant for a place the move did not take (S/rd/x when S/RD moved).
// A state without a "permissions" object or an "excluded" array is left so in that part.
void carry_levels(Json& state, const MovedItem& moved, const std::optional<StoredLevel>& level_without_own_entry);

// The backup records that follow a moved or renamed file or folder: every "backups" key
// and value and every "backup_marks" key that is the old place or lies below it ("/"
// right after it) now names the same place below the new one, compared in recorded form
// (core/path_forms.h) and exactly (a sibling that merely begins with the same text
// stays). The old place is known as `from`, as `real_from` (the same move in real paths,
// for records written under those) and in its stored-key form (core/stored_keys.h); the
// new keys and values are below the stored-key form of `real_to` (of `to` when it is
// empty), whatever spelling the destination was given in, the shared items read from the
// state itself. True when something moved.
bool carry_backups(Json& state, std::string_view from, std::string_view to, std::string_view real_from,
                   std::string_view real_to);

// Everything that follows the item: carry_levels, then carry_backups.
void carry_moved_records(Json& state, const MovedItem& moved,
                         const std::optional<StoredLevel>& level_without_own_entry);

}  // namespace tarvo::core
