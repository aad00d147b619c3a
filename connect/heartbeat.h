// chatgpt-heartbeat.json: the small call statistic of the remote MCP server, which the
// desktop app shows as ChatGPT's handshake status. Every remote server process writes
// it for each message it received (whatever its AI id), and the desktop app resets it
// when it starts or stops its local server; no lock spans the processes, the last
// writer wins. The file is compact JSON with exactly the four members below, in this
// order, possibly followed by blanks (a remote server rewrites it in place, see
// record_heartbeat); reading never fails (anything unreadable counts as an empty record).
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::connect {

struct Heartbeat {
  uint64_t call_count = 0;         // JSON-RPC messages received
  uint64_t last_call_ts = 0;       // Unix milliseconds of the latest message
  uint64_t last_handshake_ts = 0;  // Unix milliseconds of the latest "initialize", 0: none
  std::string last_method;         // method of the latest message
};

// {"call_count":..,"last_call_ts":..,"last_handshake_ts":..,"last_method":..}.
core::Json to_json(const Heartbeat& heartbeat);

// <app-data folder>/chatgpt-heartbeat.json. Errors: those of core::app_data_dir (no
// per-user data folder, or one the start refused); no other folder stands in for it, so
// nothing is written then and an empty record is read.
Result<std::string> chatgpt_heartbeat_path();

// The file as a record: each member taken when it has the right kind (an unsigned
// integer, a text for last_method), else 0 or "". A missing file, bytes that are not
// UTF-8 or text that is not JSON count as an empty record.
Heartbeat read_heartbeat();

// Counts one received message: call_count + 1 (1 when the old one is missing or of
// another kind), last_call_ts = now, last_handshake_ts = now for exactly "initialize"
// (else the old value), last_method = `method`. Members of other names are dropped.
// Creates the folder when missing; every failure is ignored. The process keeps the
// counters in memory and the file open: the record is written over the old one with one
// positioned write (padded with blanks to the old length, never truncated), and the file
// is read again only when another process wrote or replaced it since our last write.
void record_heartbeat(const std::string& method);

// Replaces the file with the all-zero record; creates the folder when missing; every
// failure is ignored.
void reset_heartbeat();

}  // namespace tarvo::connect
