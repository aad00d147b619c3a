/*
 * Settles the token, allowed host and request deadline, then passes them as one config to an HTTP
 * server kept in a separately loaded module. Without a token it stops before that module is
 * loaded.
 */
#include "connect/remote_server.h"

#include <fmt/format.h>

#include <string_view>

#include "connect/remote_http.h"
#include "platform/environment.h"
#include "platform/log_line.h"
#include "platform/module_loader.h"

namespace tarvo::connect {

namespace {

bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

}  // namespace

int run_remote_mode(uint16_t port, std::optional<std::string> token_option, std::optional<std::string> allowed_host) {
  std::string token = token_option.value_or("");
  if (blank(token)) token = platform::env_text(kRemoteTokenEnv).value_or("");
  if (blank(token)) {
    platform::write_log_line(fmt::format(
        "[TARVO MCP] Remote server not started: an access token is required (--token= or {}).\n", kRemoteTokenEnv));
    return 2;
  }
  if (allowed_host && allowed_host->empty()) allowed_host.reset();
  run_remote_mcp_server(RemoteServerConfig{port, RemoteAccess{std::move(token), std::move(allowed_host)},
                                           remote_request_seconds(platform::env_text(kRemoteTestRequestSecondsEnv))});
  return 0;
}

int remote_request_seconds(const std::optional<std::string>& test_value) {
  // Two characters at most keep the sum below at 99 or less, so it cannot overflow.
  if (!test_value || test_value->empty() || test_value->size() > 2) return kRemoteRequestSeconds;
  int seconds = 0;
  for (char c : *test_value) {
    if (c < '0' || c > '9') return kRemoteRequestSeconds;
    seconds = seconds * 10 + (c - '0');
  }
  // "29" gives 2 * 10 + 9 = 29 and is kept, "07" gives 7; "00" and "30" fall back to the default.
  return seconds >= 1 && seconds < kRemoteRequestSeconds ? seconds : kRemoteRequestSeconds;
}

void run_remote_mcp_server(const RemoteServerConfig& config) {
  platform::write_log_line(fmt::format("[TARVO MCP] Remote HTTP server starting on port {}...\n", config.port));
  auto module = platform::load_module(platform::module_path_beside_executable(kRemoteHttpModuleFile));
  // A load error is carried into the same result type, so one test below covers a missing module
  // and a missing entry.
  auto entry = module ? module->function(kRemoteHttpModuleEntry) : Result<void*>(Error(module.error()));
  if (!entry) {
    platform::write_log_line(fmt::format("[TARVO MCP] Failed to start HTTP server: {}\n", entry.error()));
    return;
  }
  // The compiler cannot check this cast: the module's entry must have exactly the RemoteHttpServe
  // signature.
  reinterpret_cast<RemoteHttpServe>(*entry)(config);
}

}  // namespace tarvo::connect
