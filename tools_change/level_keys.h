// The level entries that follow a moved or renamed file or folder in tarvo-state.json.
// Keys are compared and written in one canonical form, the normal form lower-cased, so
// every spelling of a moved path moves with it. Only "permissions" changes: backups,
// shared items and projects keep the old path text.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace tarvo::tools_change {

// normalize_path(path), lower-cased.
std::string canonical_level_key(std::string_view path);

// Moves the entries of "permissions" whose canonical key is that of `from` (to the
// canonical key of `to`) or lies below it ("/" right after it: to the new key followed by
// the rest), keeping their values; every moved old key goes first, then the new ones are
// set (the later of two equal keys wins). A sibling whose key merely begins with the same
// text stays. When no entry of `from` itself moved, `to` gets `level_without_own_entry`,
// the level the item had by inheritance, so a move or rename never raises it. A state
// without a "permissions" object is left as it is. The state file is rewritten whole and
// the snapshot cache emptied.
// Errors (the file is then unchanged): the error of state_file_path; "State lesen: {}"
// (also "State lesen: tarvo-state.json nicht gefunden"); "JSON: {}"; "State speichern: {}".
Result<void> carry_levels(std::string_view from, std::string_view to, std::string_view level_without_own_entry);

}  // namespace tarvo::tools_change
