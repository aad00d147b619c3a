// Writing tarvo-state.json, and the two small operations on the whole file: the
// single-key writer set_state_value and the pages' reader load_state. Every writer of the
// file, in every process, goes through write_state_file or edit_state_file: the new text
// goes to a scratch file in the same folder, is flushed to disk and renamed over the
// state file, so no reader ever sees a torn or truncated file. Within one process the
// writers take turns (hold_state_writes); there is no lock between processes, where the
// last writer wins. Byte form: state_file_bytes. Every tree read whole or written here is
// kept as the process's last whole state (state_snapshot.h).
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::core {

// The bytes every writer produces for a state tree: pretty-printed with two-space
// indentation, members of every object in ascending byte order of their names, empty
// containers as {} and [], non-ASCII characters unescaped, and no line end after the
// closing brace (the same bytes as the start-up credential sealing writes).
std::string state_file_bytes(const Json& tree);

// Held by a writer of this process from its read of the state file to its write, so two
// writers (the pages' save and the tray's switch, on threads of their own) never lose
// each other's change: the one that comes second reads what the first wrote. Every
// writer here takes it; a writer that reads the file itself and writes it with
// write_state_file holds it across both. It may be taken again on the same thread, so
// such a writer may call the writers here.
[[nodiscard]] std::unique_lock<std::recursive_mutex> hold_state_writes();

// Writes the tree over `path` atomically (scratch file beside it, flush, rename), then
// empties this process's snapshot cache and keeps the tree as its last whole state.
// Error: the system's text, unchanged; the old file is then untouched.
Result<void> write_state_file(const std::string& path, const Json& tree);

// The error texts of one writer, each with one "{}" for the system's or the reader's
// text. `missing` set: a missing file fails with that text (no placeholder) and nothing
// is created; unset: a missing file is read as "{}" and created by the write.
struct StateEditTexts {
  std::optional<std::string> missing;
  std::string read = "Lesefehler: {}";
  std::string parse = "JSON-Fehler: {}";
  std::string write = "Schreibfehler: {}";
};

// The change applied to the whole tree, whose top level is always an object when it
// runs. An error it returns is returned as is and nothing is written.
using StateChange = std::function<Result<void>(Json& state)>;

// Reads the whole file, applies `change` and writes the tree back with write_state_file,
// holding hold_state_writes throughout.
// A file that is not UTF-8 fails with `read` ("kein gültiges UTF-8"); one that is not
// JSON with `parse`. A top level of null becomes an empty object; any other top level
// that is not an object fails with `parse` ("oberste Ebene ist kein JSON-Objekt") and the
// file stays as it was.
Result<void> edit_state_file(const std::string& path, const StateChange& change,
                             const StateEditTexts& texts = {});

// What an update found: kChanged writes the tree back, kUnchanged leaves the file as it is
// (nothing needed changing).
enum class StateEdit { kChanged, kUnchanged };
using StateUpdate = std::function<Result<StateEdit>(Json& state)>;

// edit_state_file for a change that may find nothing to do: the same reading, texts and
// errors; the file is written only when `update` answers kChanged, and the answer is
// returned.
Result<StateEdit> update_state_file(const std::string& path, const StateUpdate& update,
                                    const StateEditTexts& texts = {});

// Sets the top-level member `key` of the state file to the JSON text `text`, replacing
// any earlier value, and empties the snapshot cache. Errors: the error of
// state_file_path; "tarvo-state.json nicht gefunden" (the file is not created);
// "Lesefehler: {}"; "JSON-Fehler: {}"; "Schreibfehler: {}" (file and cache unchanged).
Result<void> set_state_value(const std::string& key, const std::string& text);

// The pages' command "load_state": the state file's text exactly as stored, or "null"
// when there is none (then "[TARVO] No saved state found" goes to standard error).
// Errors: the error of state_file_path_for_app (which creates the app-data folder when
// missing); "Konnte State nicht laden: {}" when it cannot be
// read or is not UTF-8; "State-Datei beschädigt: {}" when it is not JSON.
Result<std::string> load_state();

}  // namespace tarvo::core
