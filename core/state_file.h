// Writing tarvo-state.json, and the two small operations on the whole file: the
// single-key writer set_state_value and the pages' reader load_state. Every writer of the
// file, in every process, goes through write_state_file or edit_state_file: the new text
// goes to a scratch file in the same folder, is flushed to disk and renamed over the
// state file, so no reader ever sees a torn or truncated file. Writers take turns from
// their read to their write (hold_state_writes): the threads of one process through a
// mutex, the processes (the desktop app, every MCP server) through an advisory lock on
// tarvo-state.lock beside the file, so a change made by one is never written over by
// another that read the file before it. Readers that only read take nothing. Byte form:
// state_file_bytes. Every tree read whole or written here is kept as the process's last
// whole state (state_snapshot.h).
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/json.h"
#include "platform/result.h"
#include "platform/shared_log.h"

namespace tarvo::core {

// The bytes every writer produces for a state tree: pretty-printed with two-space
// indentation, members of every object in ascending byte order of their names, empty
// containers as {} and [], non-ASCII characters unescaped, and no line end after the
// closing brace (the same bytes as the start-up credential sealing writes).
std::string state_file_bytes(const Json& tree);

// The lock file every process takes before it writes the state file, in the state file's
// own folder (made like the folder's other files: 0600 in the app-data folder).
inline constexpr const char* kStateLockFile = "tarvo-state.lock";

// Held by a writer from its read of the state file to its write, so two writers (the
// pages' save and an MCP server's backup record, or two threads of one process) never
// lose each other's change: the one that comes second reads what the first wrote. It
// holds this process's mutex and the lock on kStateLockFile beside the state file; the
// same thread may take it again (for the same file or another), so a writer that holds
// it may call the writers here, which take it too. Released when destroyed or unlocked;
// a process that dies holding it frees it.
class StateWriteHold {
 public:
  StateWriteHold(StateWriteHold&& other) noexcept;
  StateWriteHold& operator=(StateWriteHold&&) = delete;
  ~StateWriteHold();
  // Lets the other writers go on before the holder's work is done.
  void unlock();

 private:
  friend Result<StateWriteHold> hold_state_writes(const std::string& state_path);
  explicit StateWriteHold(std::unique_lock<std::recursive_mutex> process) : process_(std::move(process)) {}
  std::unique_lock<std::recursive_mutex> process_;
  std::optional<platform::ExclusiveFileLock> file_;  // only where this thread did not hold it yet
  std::string lock_path_;
};

// Takes the hold for the state file at `state_path`. Waits for another process's hold at
// most 10 seconds (state writes take milliseconds: a hold that long belongs to a process
// that hangs); then, and when the lock file cannot be opened, it fails and the caller
// writes nothing: "Konnte {file name} nicht sperren: ein anderer Tarvo-Prozess hält
// tarvo-state.lock seit {n} ms; nichts wurde geschrieben", or "Konnte {file name} nicht
// sperren: {system text}".
[[nodiscard]] Result<StateWriteHold> hold_state_writes(const std::string& state_path);

// Test seam: how long hold_state_writes waits for another process; std::nullopt restores
// the 10 seconds.
void set_state_lock_wait_for_testing(std::optional<std::chrono::milliseconds> limit);

// Writes the tree over `path` atomically (scratch file beside it, flush, rename), holding
// hold_state_writes, then empties this process's snapshot cache and keeps the tree as its
// last whole state. Error: the system's text, unchanged, or the hold's; the old file is
// then untouched.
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
// holding hold_state_writes throughout; when the hold cannot be had, fails with `write`
// around its text (nothing read, nothing written).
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

// What became of the change of the disk that edit_state_around runs between its writes.
enum class DiskStep {
  kDone,    // done whole: the records of the old places go
  kUndone,  // nothing of it happened: the records added for it are taken back
  kPartly,  // stopped part-way: the new places and the old ones both keep their records
};

// How edit_state_around ended once its step ran. `after_step_error`: the failure of the
// write that follows the step (letting the old records go, or taking the added ones back),
// worded with the `write` text; the file then holds the old and the new records both.
struct AroundStepEnd {
  DiskStep step = DiskStep::kDone;
  std::optional<std::string> after_step_error;
};

// For a change of the disk that the state must protect from its first moment on, such as a
// move whose levels must stand at the new place before anything arrives there. Holds
// hold_state_writes throughout, so no other writer comes between its writes:
//   1. reads the file as update_state_file does (the same texts and errors) and applies
//      `change` to a copy: the state as it is to be after the step;
//   2. writes the changed state with everything the change took out of it still in: a
//      top-level member it removed, a member of a top-level object it removed or an
//      element of a top-level array it removed is put back as it was read; a member of a
//      top-level object whose value it changed holds the stricter of two levels, and any
//      other value as it was read. So the old places and the new ones are both recorded;
//   3. runs `step`;
//   4. by its answer writes the changed state (kDone), or the file as it was read
//      (kUndone), or leaves the file as step 2 wrote it (kPartly).
// A write that would change nothing is left out. An error of steps 1 and 2 (the hold, the
// read, `change`'s own, the write) is returned as update_state_file returns it, and then
// nothing is written and `step` does not run.
Result<AroundStepEnd> edit_state_around(const std::string& path, const StateChange& change,
                                        const std::function<DiskStep()>& step, const StateEditTexts& texts = {});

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
