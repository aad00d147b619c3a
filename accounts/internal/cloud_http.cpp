#include "accounts/internal/cloud_http.h"

#include <fmt/format.h>

#include <chrono>

#include "accounts/cloud_paths.h"
#include "accounts/cloud_tokens.h"
#include "core/cloud_paths.h"
#include "core/path_text.h"
#include "core/unicode.h"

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

std::string header_safe_json(const core::Json& value) {
  // A byte above 0x7E of the compact form can only stand inside a string (names and
  // values), where an escape means the same character; the writer has already made the
  // text well-formed UTF-8.
  const std::string compact = core::to_compact_json(value);
  std::string out;
  out.reserve(compact.size());
  auto escape = [&out](char32_t unit) { out += fmt::format("\\u{:04x}", static_cast<uint32_t>(unit)); };
  for (size_t pos = 0; pos < compact.size();) {
    if (static_cast<unsigned char>(compact[pos]) < 0x7F) {
      out += compact[pos++];
      continue;
    }
    const char32_t cp = core::next_code_point(compact, pos);
    if (cp > 0xFFFF) {
      escape(0xD800 + ((cp - 0x10000) >> 10));
      escape(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      escape(cp);
    }
  }
  return out;
}

bool status_ok(long status) { return status >= 200 && status <= 299; }

std::string trim_slashes(std::string_view rest) {
  // The leading "/"s go first, so a rest of "/"s only ends as "", not as the one "/" that
  // without_trailing_slashes keeps.
  const size_t first = rest.find_first_not_of('/');
  return std::string(core::without_trailing_slashes(first == std::string_view::npos ? std::string_view() : rest.substr(first)));
}

bool is_body_too_long(const std::string& client_error) { return client_error.starts_with("Antwort groesser als "); }

std::string graph_error_message(const core::Json& body) {
  const core::Json* error = body.is_object() ? core::json_member(body, "error") : nullptr;
  if (error && error->is_object()) {
    if (const std::string* message = core::json_text(*error, "message")) return *message;
  }
  return "Unbekannt";
}

const std::string* dropbox_error_summary(const core::Json& body) {
  return body.is_object() ? core::json_text(body, "error_summary") : nullptr;
}

Result<std::pair<std::string, std::string>> split_for_sending(const std::string& path) {
  auto split = split_cloud_path(path);
  if (!split) return Error(fmt::format("Ungültiger Cloud-Pfad: {}", path));
  if (core::cloud_path_has_dot_segment(path)) return Error(core::cloud_dot_segment_refusal(path));
  return std::move(*split);
}

Result<CloudTarget> open_cloud_target(const std::string& path) {
  auto split = split_for_sending(path);
  if (!split) return Error(split.error());
  return open_provider(split->first, std::move(split->second));
}

Result<CloudTarget> open_provider(std::string_view word, std::string rest) {
  auto provider = known_provider(word);
  if (!provider) return Error(provider.error());
  auto token = cloud_access_token((*provider)->word);
  if (!token) return Error(token.error());
  return CloudTarget{*provider, std::move(rest), std::move(*token)};
}

}  // namespace tarvo::accounts::internal
