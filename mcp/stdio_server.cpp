#include "mcp/stdio_server.h"

#include <unistd.h>

#include <cerrno>
#include <fmt/format.h>
#include <iostream>
#include <mutex>

#include "core/unicode.h"
#include "mcp/app_registry.h"
#include "mcp/request_handler.h"
#include "platform/utf8.h"

namespace tarvo::mcp {
namespace {

std::mutex g_stdout_mutex;
int g_response_fd = 1;

constexpr size_t kReadBuffer = 8 * 1024 * 1024;

// Reads "\n"-terminated lines through one fixed buffer; a line may be longer than the
// buffer and is then assembled from several reads.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd), buf_(kReadBuffer) {}

  // False at end of input or on a read error.
  bool next(std::string& line) {
    line.clear();
    for (;;) {
      for (size_t i = pos_; i < len_; ++i) {
        if (buf_[i] == '\n') {
          line.append(&buf_[pos_], i + 1 - pos_);
          pos_ = i + 1;
          return true;
        }
      }
      line.append(buf_.data() + pos_, len_ - pos_);
      pos_ = len_ = 0;
      ssize_t n;
      do {
        n = ::read(fd_, buf_.data(), buf_.size());
      } while (n < 0 && errno == EINTR);
      if (n <= 0) return n == 0 && !line.empty();
      len_ = static_cast<size_t>(n);
    }
  }

 private:
  int fd_;
  std::vector<char> buf_;
  size_t pos_ = 0, len_ = 0;
};

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void set_response_fd_for_testing(int fd) {
  std::lock_guard lock(g_stdout_mutex);
  g_response_fd = fd;
}

void write_response_line(const JsonRpcResponse& response) {
  auto text = serialize_jsonrpc_response(response);
  if (!text) return;
  text->push_back('\n');
  std::lock_guard lock(g_stdout_mutex);
  write_all(g_response_fd, *text);
}

void run_stdio_server(int input_fd) {
  LineReader reader(input_fd);
  std::string line;
  while (reader.next(line)) {
    if (!platform::is_valid_utf8(line)) break;
    std::string_view trimmed = core::trim_white_space(line);
    if (trimmed.empty()) continue;
    auto request = parse_jsonrpc_request(trimmed);
    if (!request) {
      write_response_line(error_response(std::nullopt, RpcCode::kParseError, fmt::format("Parse-Fehler: {}", request.error())));
      continue;
    }
    if (auto answer = handle_request_guarded(*request)) write_response_line(*answer);
  }
  stop_all_app_processes();
  std::cerr << "[TARVO MCP] Server stopped.\n";
}

}  // namespace tarvo::mcp
