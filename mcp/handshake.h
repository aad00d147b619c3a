// The handshake note ki-handshake.json: per AI client id, the Unix seconds at which an
// MCP server process of that client last wrote it. Every process writes at most once in
// 30 s (its first call always writes). Processes read, change and write the note under
// an exclusive lock on ki-handshake.lock beside it, and the note is replaced whole
// (scratch file, flushed, renamed over it), so clients starting at once all keep their
// entry and a process killed mid-write leaves the old note.
#pragma once

#include <future>
#include <string>

#include "platform/result.h"

namespace tarvo::mcp {

inline constexpr const char* kHandshakeLockFile = "ki-handshake.lock";

// ki-handshake.json in the app-data folder (core::app_data_dir, so the folder is marked
// private). Errors: those of core::app_data_dir, "APPDATA nicht gefunden" with no per-user
// data folder (the working folder is no stand-in) and the refusal (kind kNotOwn) when this
// process's start found the folder not fit for use: no note is written then, and none is
// read.
Result<std::string> handshake_file_path();

// Sets this process's id (current_ki_id) to now in the note, unless the id is unset or
// empty or the last attempt of this process was under 30 s ago. Creates the folder when
// needed; a damaged file is replaced by an object holding only this id; a file holding
// other valid JSON than an object is left as it is; without the lock, or without a path
// (no or a refused app-data folder), nothing is written.
// Reports nothing, never fails.
void record_ki_handshake();

// The note of a stdio server's start. The 30 s period is taken now, on the caller's
// thread, so the first request does not write again; the file itself is written on a
// thread of its own, because replacing it waits for the disk and the answer to the first
// request does not depend on it. Returns that write's future (its destructor waits for
// the write), or an invalid future when no note is due or when no thread could be
// started (the note is then written before returning).
std::future<void> start_ki_handshake();

// Test seam: forgets this process's last attempt, so the next call writes.
void reset_handshake_throttle_for_testing();

}  // namespace tarvo::mcp
