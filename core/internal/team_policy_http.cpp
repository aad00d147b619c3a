#include "core/internal/team_policy_http.h"

#include <curl/curl.h>

#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/system_library.h"

namespace tarvo::core::internal {
namespace {

// libcurl is loaded when the first policy document is fetched, not by every start of
// the program: its dependent libraries (TLS, Kerberos, LDAP, …) would otherwise cost each
// server process their loading time, and most runs never fetch. Its header gives the
// types and constants; the functions come from the loaded library.
struct CurlApi {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* curl);
  CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...);
  const char* (*easy_strerror)(CURLcode code);
  void (*easy_cleanup)(CURL* curl);
};

template <class Function>
bool bind(const platform::SystemLibrary& library, const char* name, Function& out) {
  out = reinterpret_cast<Function>(library.symbol(name));
  return out != nullptr;
}

// The API once loaded and initialised, or the reason it cannot be.
const Result<CurlApi>& curl_api() {
  static const Result<CurlApi> api = []() -> Result<CurlApi> {
    auto library = platform::load_system_library("libcurl.so.4");
    if (!library) return Error(library.error());
    CurlApi a{};
    if (!bind(*library, "curl_global_init", a.global_init) || !bind(*library, "curl_easy_init", a.easy_init) ||
        !bind(*library, "curl_easy_setopt", a.easy_setopt) || !bind(*library, "curl_easy_perform", a.easy_perform) ||
        !bind(*library, "curl_easy_getinfo", a.easy_getinfo) || !bind(*library, "curl_easy_strerror", a.easy_strerror) ||
        !bind(*library, "curl_easy_cleanup", a.easy_cleanup))
      return Error("libcurl.so.4 ist unvollstaendig");
    a.global_init(CURL_GLOBAL_DEFAULT);
    return a;
  }();
  return api;
}

using Clock = std::chrono::steady_clock;

struct Transfer {
  Clock::time_point started;
  std::optional<Clock::time_point> answered;  // end of the headers of a final answer
  bool interim = false;  // the headers being read belong to a 1xx answer
  bool timed_out = false;
  std::string body;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->body.append(data, size * count);
  return size * count;
}

// The empty line that ends a block of headers; an interim 1xx answer does not count as
// the answer, a redirect does (what follows it falls under the body's limit).
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    const size_t space = line.find(' ');
    transfer->interim = space != std::string_view::npos && line.substr(space + 1).starts_with('1');
  } else if ((line == "\r\n" || line == "\n") && !transfer->interim && !transfer->answered) {
    transfer->answered = platform::monotonic_now();
  }
  return size * count;
}

// Called by libcurl at least about once a second, also while nothing arrives; a non-zero
// answer ends the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  const Clock::time_point now = platform::monotonic_now();
  const bool late = transfer->answered ? now - *transfer->answered > kPolicyBodyLimit
                                       : now - transfer->started > kPolicyAnswerLimit;
  if (late) transfer->timed_out = true;
  return late ? 1 : 0;
}

struct EasyCleanup {
  void operator()(CURL* curl) const { curl_api()->easy_cleanup(curl); }
};

}  // namespace

Result<HttpAnswer> http_get_policy_document(const std::string& url) {
  const Result<CurlApi>& loaded = curl_api();
  if (!loaded) return Error("HTTP-Client konnte nicht erstellt werden: " + loaded.error());
  const CurlApi& api = *loaded;
  std::unique_ptr<CURL, EasyCleanup> curl(api.easy_init());
  if (!curl) return Error("HTTP-Client konnte nicht erstellt werden");

  Transfer transfer;
  transfer.started = platform::monotonic_now();
  char message[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  api.easy_setopt(c, CURLOPT_URL, url.c_str());
  api.easy_setopt(c, CURLOPT_HTTPGET, 1L);
  api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  api.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Threads of a server call this; signals would reach the wrong one.
  api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(c, CURLOPT_ERRORBUFFER, message);
  api.easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  api.easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  api.easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  api.easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  api.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  api.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  api.easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  // A backstop in real time in case the progress callback is not reached at all.
  api.easy_setopt(c, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(std::chrono::milliseconds(kPolicyAnswerLimit + kPolicyBodyLimit).count()));

  const CURLcode code = api.easy_perform(c);
  if (transfer.timed_out || code == CURLE_OPERATION_TIMEDOUT) return Error("Zeitlimit ueberschritten");
  if (code != CURLE_OK) return Error(message[0] != '\0' ? message : api.easy_strerror(code));

  HttpAnswer answer;
  api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
  char* content_type = nullptr;
  if (api.easy_getinfo(c, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type != nullptr) {
    answer.content_type = content_type;
  }
  answer.body = std::move(transfer.body);
  return answer;
}

}  // namespace tarvo::core::internal
