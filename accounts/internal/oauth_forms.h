// The pieces the sign-in and the token renewal share: a form body with its fields in the
// given order, its POST, and the lifetime an answer gives.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "platform/http_client.h"
#include "platform/result.h"

namespace tarvo::accounts::internal {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// "k1=v1&k2=v2" with keys and values url_encode'd, in the given order.
std::string form_body(const FormFields& fields);

// POSTs the form ("Content-Type: application/x-www-form-urlencoded") to `url`.
Result<platform::HttpResponse> post_form(const std::string& url, const FormFields& fields);

// The answer's "expires_in" when it is an integer that fits 64 signed bits, else
// `fallback`.
int64_t expires_in_or(const core::Json& answer, int64_t fallback);

}  // namespace tarvo::accounts::internal
