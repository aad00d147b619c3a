// The stdio transport of "--mcp": one request per line on standard input, one answer
// per line on standard output, strictly one after the other on the calling thread.
// Standard output carries nothing but JSON-RPC lines; every writer of it (the request
// loop and the app watcher) goes through write_response_line and its process-wide lock,
// so lines never interleave.
#pragma once

#include <cstddef>
#include <string_view>

#include "mcp/jsonrpc.h"

namespace tarvo::mcp {

// The longest request line the server reads (64 MiB, its "\n" not counted). A longer
// line is never held: it is read past to its "\n" and answered with -32700 and the
// message below (no id, since the line was not read), and the loop goes on. The reader
// holds a request several times over while it parses it, so without a cap one line could
// take the machine's memory.
inline constexpr size_t kMaxRequestLineBytes = size_t{64} * 1024 * 1024;
inline constexpr std::string_view kRequestTooLongMessage =
    "Parse-Fehler: Anfrage laenger als 64 MiB (67108864 Bytes) und deshalb uebersprungen";

// Writes the response as one compact line followed by "\n", under the standard-output
// lock. A response that cannot be serialised writes nothing; write errors (a closed
// reader among them, with SIGPIPE ignored) are ignored.
void write_response_line(const JsonRpcResponse& response);

// Writes the notification {"jsonrpc":"2.0","method":`method`} as one line under the same
// lock, so it never splits an answer. Write errors are ignored.
void write_notification_line(std::string_view method);

// Reads lines (up to kMaxRequestLineBytes) from `input_fd` until end of input, a read
// error or a line that is not valid UTF-8; trims each line, skips blank ones, answers
// unreadable ones with -32700 "Parse-Fehler: {}" (no id), over-long ones with -32700
// kRequestTooLongMessage, and hands the rest to request handling. An answer that cannot
// be written (the client closed its end) is dropped and reading goes on. At the end
// ends the apps (end_apps, app_registry.h: their threads joined, their processes ended)
// and writes "[TARVO MCP] Server stopped." to stderr.
void run_stdio_server(int input_fd = 0);

// Test seam: where write_response_line writes (standard output by default).
void set_response_fd_for_testing(int fd);

}  // namespace tarvo::mcp
