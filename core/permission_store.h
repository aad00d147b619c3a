// The MCP side's writer of levels: stores one path's level in tarvo-state.json (a copy a
// tool made becomes "green", a backup copy gets its level) and, when a path is closed,
// drops the levels stored below it. The pages store levels through their own save
// (desktop/state_merge.h). The write goes through core/state_file.h like every other.
#pragma once

#include <string_view>

#include "core/json.h"
#include "core/level.h"
#include "platform/result.h"

namespace tarvo::core {

// Stores `level` (its text) under the path's stored-key form F (core/stored_keys.h: where
// it really lies, every "//", "." and ".." resolved, spelled through the shared item that
// holds it where that item is reached through a link; the items are read from the state
// itself) in the state's "permissions", after removing the other forms of the same key:
// F's backslash form and, where the path as written ("\" turned into "/", NFC) differs
// from F, that spelling and its backslash form; the lower-case forms of all of them as
// well where that cannot lower another file's level (below). For "red" and "yellow" every
// level stored below the path is removed as well: each key whose lower-case form begins
// with one of those lower-case forms followed by "\" or "/".
// Levels below stay for "orange", "teal" and "green". A missing or null "permissions"
// becomes an object with this one member. After the write the snapshot cache is empty.
// Errors (the file is then unchanged):
//   - the error of state_file_path;
//   - "tarvo-state.json nicht gefunden" (nothing is created);
//   - "Lesefehler: {}", "JSON-Fehler: {}" (also for a top level that is neither an object
//     nor null: "oberste Ebene ist kein JSON-Objekt"), "Schreibfehler: {}";
//   - "Stufe nicht gespeichert: \"permissions\" in tarvo-state.json ist kein JSON-Objekt"
//     when "permissions" holds another kind of value.
Result<void> set_path_permission(std::string_view path, Level level);

// The change set_path_permission makes, on a state tree the caller holds (a writer that
// records a level with other members in one write): the same keys, and the same error
// for a "permissions" of another kind (the tree is then unchanged).
Result<void> store_path_level(Json& state, std::string_view path, Level level);

}  // namespace tarvo::core
