#include "accounts/internal/cloud_http.h"

#include <chrono>

namespace tarvo::accounts::internal {

Result<platform::HttpResponse> send_with_token(const std::string& token, CloudCall call) {
  platform::HttpRequest request;
  request.method = std::move(call.method);
  request.url = std::move(call.url);
  request.headers.emplace_back("Authorization", "Bearer " + token);
  for (auto& header : call.headers) request.headers.push_back(std::move(header));
  request.body = std::move(call.body);
  request.answer_limit = std::chrono::seconds(60);
  request.body_limit = std::chrono::seconds(300);
  request.max_body_bytes = call.max_body_bytes;
  return platform::http_request(request);
}

CloudCall json_call(std::string method, std::string url, const core::Json& body) {
  CloudCall call;
  call.method = std::move(method);
  call.url = std::move(url);
  call.headers.emplace_back("Content-Type", "application/json");
  call.body = core::to_compact_json(body);
  return call;
}

bool status_ok(long status) { return status >= 200 && status <= 299; }

std::string trim_slashes(std::string_view rest) {
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  return std::string(rest);
}

std::string last_segment(std::string_view rest) {
  size_t slash = rest.rfind('/');
  return std::string(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
}

bool is_body_too_long(const std::string& client_error) { return client_error.starts_with("Antwort groesser als "); }

}  // namespace tarvo::accounts::internal
