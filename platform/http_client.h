// The program's one HTTP client: every request to a web server (the team policy's
// document, and the downloads, sign-ins, cloud and relay calls built on it) goes through
// http_request. libcurl does the work and is loaded by the first request, not by every
// start: its dependent libraries (TLS, Kerberos, LDAP, …) would otherwise cost each server
// process their loading time, and most runs never ask the web.
//
// What it guarantees for every request:
//   - https with the peer's certificate and host name verified against the system's
//     certificates; plain http only to the host 127.0.0.1 (a server of this machine);
//     any other scheme is refused. The rule holds for every redirect as well;
//   - redirects followed, at most 10 (a 301, 302 or 303 turns a POST into a GET without
//     body, as browsers do; 307 and 308 repeat the request);
//   - two time limits, measured on platform::monotonic_now so that tests can move time
//     on: one until the first answer's headers have arrived (a redirect counts as the
//     answer), one for everything after, the body and further redirects included; and,
//     for long downloads, a low-speed rule after the first answer that ends a transfer
//     that stalls, however long the download may take while it moves;
//   - a cap on the body's bytes: a longer body is an error, never kept whole;
//   - the address's path sent exactly as given: "." and ".." segments are not folded
//     (a caller that judged "a/../b" must not reach "b" unseen).
// The status is the caller's to judge: any answer that arrived whole is a success.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace tarvo::platform {

struct HttpRequest {
  std::string method = "GET";  // "GET", "POST", or another method word
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // sent as given, in order
  std::optional<std::string> body;  // sent as given (a POST without one sends no body)
  std::chrono::milliseconds answer_limit{8'000};
  std::chrono::milliseconds body_limit{8'000};
  size_t max_body_bytes = 16 * 1024 * 1024;
  // After the first answer's headers: the transfer ends when fewer than low_speed_bytes
  // arrive within any stretch of low_speed_window. 0 bytes: no such rule.
  size_t low_speed_bytes = 0;
  std::chrono::milliseconds low_speed_window{0};
};

struct HttpResponse {
  long status = 0;
  std::string content_type;  // the final answer's Content-Type value, or ""
  std::string body;          // the bytes as received (transfer codings removed)
};

// The answer to `request`, whatever its status. Errors:
//   "HTTP-Client konnte nicht erstellt werden" (followed by ": {reason}" when libcurl
//     cannot be loaded);
//   "Unverschluesselte Verbindung nur zu 127.0.0.1 erlaubt: {url}" for an http address
//     of another host, "Nicht unterstuetzte Adresse: {url}" for any other scheme or an
//     address that cannot be read (also for a redirect's target);
//   "Zu viele Weiterleitungen" after the tenth redirect;
//   "Antwort groesser als {max_body_bytes} Bytes";
//   "Zeitlimit ueberschritten" when either time limit passed;
//   "Verbindung stockt: weniger als {low_speed_bytes} Bytes in {window}" (the window in
//     whole seconds "{} s", else "{} ms") when the low-speed rule ended it;
//   libcurl's text of a failed connection, TLS handshake, send or read.
Result<HttpResponse> http_request(const HttpRequest& request);

}  // namespace tarvo::platform
