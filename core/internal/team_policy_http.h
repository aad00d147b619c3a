// The one HTTP request of the team policy: a GET of the document's address through
// libcurl, with two limits of 8 seconds each, one until the answer arrives and one for
// reading its body, both measured on platform::monotonic_now so that tests can move time
// on. Redirects are followed (at most 10), and only to http and https addresses.
#pragma once

#include <chrono>
#include <string>

#include "platform/result.h"

namespace tarvo::core::internal {

inline constexpr std::chrono::seconds kPolicyAnswerLimit{8};
inline constexpr std::chrono::seconds kPolicyBodyLimit{8};

struct HttpAnswer {
  long status = 0;
  std::string content_type;  // the final answer's Content-Type value, or ""
  std::string body;          // the bytes as received (transfer codings removed)
};

// The answer to a GET of `url`, whatever its status. libcurl is loaded by the first call.
// Errors: "HTTP-Client konnte nicht erstellt werden" (followed by ": {reason}" when
// libcurl cannot be loaded); libcurl's text of a failed connection, send or read; "Zeitlimit
// ueberschritten" when no answer came within kPolicyAnswerLimit or the body took longer
// than kPolicyBodyLimit from the answer on.
Result<HttpAnswer> http_get_policy_document(const std::string& url);

}  // namespace tarvo::core::internal
