#include "core/internal/team_policy_http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <optional>

#include "platform/clock.h"

namespace tarvo::core::internal {
namespace {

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
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

}  // namespace

Result<HttpAnswer> http_get_policy_document(const std::string& url) {
  static std::once_flag global_init;
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, EasyCleanup> curl(curl_easy_init());
  if (!curl) return Error("HTTP-Client konnte nicht erstellt werden");

  Transfer transfer;
  transfer.started = platform::monotonic_now();
  char message[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Threads of a server call this; signals would reach the wrong one.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  // A backstop in real time in case the progress callback is not reached at all.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(std::chrono::milliseconds(kPolicyAnswerLimit + kPolicyBodyLimit).count()));

  const CURLcode code = curl_easy_perform(c);
  if (transfer.timed_out || code == CURLE_OPERATION_TIMEDOUT) return Error("Zeitlimit ueberschritten");
  if (code != CURLE_OK) return Error(message[0] != '\0' ? message : curl_easy_strerror(code));

  HttpAnswer answer;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
  char* content_type = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type != nullptr) {
    answer.content_type = content_type;
  }
  answer.body = std::move(transfer.body);
  return answer;
}

}  // namespace tarvo::core::internal
