// The stdio transport of "--mcp": one request per line on standard input, one answer
// per line on standard output, strictly one after the other on the calling thread.
// Standard output carries nothing but JSON-RPC lines; every writer of it (the request
// loop and the app watcher) goes through write_response_line and its process-wide lock,
// so lines never interleave.
#pragma once

#include "mcp/jsonrpc.h"

namespace tarvo::mcp {

// Writes the response as one compact line followed by "\n" and flushes, under the
// standard-output lock. A response that cannot be serialised writes nothing; write
// errors are ignored.
void write_response_line(const JsonRpcResponse& response);

// Reads lines (of any length) from `input_fd` until end of input, a read error or a line
// that is not valid UTF-8; trims each line, skips blank ones, answers unreadable ones
// with -32700 "Parse-Fehler: {}" (no id) and hands the rest to request handling. At the
// end stops the app processes and writes "[TARVO MCP] Server stopped." to stderr.
void run_stdio_server(int input_fd = 0);

// Test seam: where write_response_line writes (standard output by default).
void set_response_fd_for_testing(int fd);

}  // namespace tarvo::mcp
