#include "mcp/stdio_server.h"

#include <fmt/format.h>
#include <mutex>

#include "core/unicode.h"
#include "mcp/app_registry.h"
#include "mcp/request_handler.h"
#include "platform/log_line.h"
#include "platform/streams.h"
#include "platform/utf8.h"

namespace tarvo::mcp {
namespace {

std::mutex g_stdout_mutex;
int g_response_fd = 1;

constexpr size_t kReadBuffer = 8 * 1024 * 1024;
constexpr size_t kKeptAnswerBuffer = 64 * 1024 * 1024;

}  // namespace

void set_response_fd_for_testing(int fd) {
  std::lock_guard lock(g_stdout_mutex);
  g_response_fd = fd;
}

void write_notification_line(std::string_view method) {
  std::string line = "{\"jsonrpc\":\"2.0\",\"method\":";
  core::append_json_string(line, method);
  line += "}\n";
  std::lock_guard lock(g_stdout_mutex);
  (void)platform::write_to_stream(g_response_fd, line);
}

void write_response_line(const JsonRpcResponse& response) {
  std::lock_guard lock(g_stdout_mutex);
  // One buffer for every answer of the connection: after the first answers no line needs
  // fresh memory (large answers are escaped straight into it). Only the room of an
  // unusually large answer is given back after it is written.
  static std::string buffer;
  buffer.clear();
  append_jsonrpc_response(buffer, response);
  buffer.push_back('\n');
  // A client that stopped reading loses its answers; the loop still reads to the end.
  (void)platform::write_to_stream(g_response_fd, buffer);
  if (buffer.capacity() > kKeptAnswerBuffer) std::string().swap(buffer);
}

void run_stdio_server(int input_fd) {
  platform::LineReader reader(input_fd, kReadBuffer, kMaxRequestLineBytes);
  std::string line;
  for (;;) {
    auto status = reader.next(line);
    if (status == platform::LineReader::Status::kTooLong) {
      write_response_line(error_response(std::nullopt, RpcCode::kParseError, std::string(kRequestTooLongMessage)));
      continue;
    }
    if (status != platform::LineReader::Status::kLine) break;
    if (!platform::is_valid_utf8(line)) break;
    std::string_view trimmed = core::trim_white_space(line);
    if (trimmed.empty()) continue;
    auto request = parse_jsonrpc_request(trimmed);
    // A long line is let go before its request is handled: only the parsed values stay.
    if (line.capacity() > kReadBuffer) std::string().swap(line);
    if (!request) {
      write_response_line(error_response(std::nullopt, RpcCode::kParseError, fmt::format("Parse-Fehler: {}", request.error())));
      continue;
    }
    if (auto answer = handle_request_guarded(*request)) write_response_line(*answer);
  }
  // The apps' threads are joined here too, so none of them runs on while main returns.
  end_apps();
  platform::write_log_line("[TARVO MCP] Server stopped.\n");
}

}  // namespace tarvo::mcp
