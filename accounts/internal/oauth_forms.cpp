#include "accounts/internal/oauth_forms.h"

#include <cstdint>

#include "accounts/cloud_paths.h"

namespace tarvo::accounts::internal {

std::string form_body(const FormFields& fields) {
  std::string body;
  for (const auto& [key, value] : fields) {
    if (!body.empty()) body += '&';
    body += url_encode(key) + "=" + url_encode(value);
  }
  return body;
}

Result<platform::HttpResponse> post_form(const std::string& url, const FormFields& fields) {
  platform::HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  request.body = form_body(fields);
  return platform::http_request(request);
}

int64_t expires_in_or(const core::Json& answer, int64_t fallback) {
  const core::Json* value = core::json_member(answer, "expires_in");
  if (!value || !value->is_number_integer()) return fallback;
  if (value->is_number_unsigned() && value->get<uint64_t>() > uint64_t(INT64_MAX)) return fallback;
  return value->get<int64_t>();
}

}  // namespace tarvo::accounts::internal
