// The requests every cloud operation sends: one address, the bearer token, a few headers
// and an optional body, through the one HTTP client. Whole files travel in these bodies,
// so they get longer time limits than the client's defaults.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "accounts/internal/cloud_providers.h"
#include "core/json.h"
#include "platform/http_client.h"
#include "platform/result.h"

namespace tarvo::accounts::internal {

// The most bytes a cloud file read may bring: as much as read_file hands out of a local
// file (16 MiB). A longer download is refused, never kept whole.
inline constexpr size_t kCloudReadLimit = size_t{16} * 1024 * 1024;

struct CloudCall {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  size_t max_body_bytes = kCloudReadLimit;
};

// Sends `call` with "Authorization: Bearer <token>" first; the client's errors unchanged.
Result<platform::HttpResponse> send_with_token(const std::string& token, CloudCall call);

// A JSON body for `call`: "Content-Type: application/json" and the compact text.
CloudCall json_call(std::string method, std::string url, const core::Json& body);

// `value` as compact JSON that an HTTP header can carry: every character above U+007E
// written as a "\\u" escape of four lower-case hex digits (a surrogate pair above U+FFFF),
// so only ASCII from 0x20 to 0x7E is sent. Dropbox takes its content endpoints' argument
// in the "Dropbox-API-Arg" header and refuses raw UTF-8 or DEL there with 400 ("could not
// decode input as JSON"). The same JSON value as to_compact_json's, only spelt so.
std::string header_safe_json(const core::Json& value);

// True for a status from 200 to 299.
bool status_ok(long status);

// The rest without leading and trailing "/".
std::string trim_slashes(std::string_view rest);

// The error text of the client when a body was longer than kCloudReadLimit.
bool is_body_too_long(const std::string& client_error);

// Graph's refusal text: "error"."message" when it is a text, else "Unbekannt".
std::string graph_error_message(const core::Json& body);

// Dropbox's refusal text: the answer's "error_summary" when it is a text.
const std::string* dropbox_error_summary(const core::Json& body);

// A cloud path split as it will be sent: (provider word, rest). Errors: "Ungültiger
// Cloud-Pfad: {path}"; core::cloud_dot_segment_refusal's text for a path with a "." or
// ".." segment, which no operation ever sends, whoever asks (a tool, a page, a confirmed
// delete).
Result<std::pair<std::string, std::string>> split_for_sending(const std::string& path);

// A cloud path split, its provider's row found and the provider's access token fetched:
// what every operation starts with. Errors: split_for_sending's; "Unbekannter Provider:
// {word}" (before any token or request); cloud_access_token's text.
struct CloudTarget {
  const CloudProviderRow* provider;
  std::string rest;  // after the scheme, as given
  std::string token;
};
Result<CloudTarget> open_cloud_target(const std::string& path);

// open_cloud_target for a word and rest already split (and judged).
Result<CloudTarget> open_provider(std::string_view word, std::string rest);

}  // namespace tarvo::accounts::internal
