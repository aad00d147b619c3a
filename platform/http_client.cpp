#include "platform/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "platform/clock.h"
#include "platform/system_library.h"

namespace tarvo::platform {
namespace {

// libcurl's functions, taken from the library when the first request is made. Its header
// gives the types and constants.
struct CurlApi {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  void (*easy_reset)(CURL* curl);
  CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* curl);
  CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...);
  const char* (*easy_strerror)(CURLcode code);
  void (*easy_cleanup)(CURL* curl);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
  CURLU* (*url)();
  CURLUcode (*url_set)(CURLU* url, CURLUPart part, const char* content, unsigned int flags);
  CURLUcode (*url_get)(const CURLU* url, CURLUPart part, char** content, unsigned int flags);
  void (*url_cleanup)(CURLU* url);
  void (*free)(void* p);
};

template <class Function>
bool bind(const SystemLibrary& library, const char* name, Function& out) {
  out = reinterpret_cast<Function>(library.symbol(name));
  return out != nullptr;
}

// The API once loaded and initialised, or the reason it cannot be.
const Result<CurlApi>& curl_api() {
  static const Result<CurlApi> api = []() -> Result<CurlApi> {
    auto library = load_system_library("libcurl.so.4");
    if (!library) return Error(library.error());
    CurlApi a{};
    const bool complete =
        bind(*library, "curl_global_init", a.global_init) && bind(*library, "curl_easy_init", a.easy_init) &&
        bind(*library, "curl_easy_reset", a.easy_reset) && bind(*library, "curl_easy_setopt", a.easy_setopt) &&
        bind(*library, "curl_easy_perform", a.easy_perform) && bind(*library, "curl_easy_getinfo", a.easy_getinfo) &&
        bind(*library, "curl_easy_strerror", a.easy_strerror) && bind(*library, "curl_easy_cleanup", a.easy_cleanup) &&
        bind(*library, "curl_slist_append", a.slist_append) && bind(*library, "curl_slist_free_all", a.slist_free_all) &&
        bind(*library, "curl_url", a.url) && bind(*library, "curl_url_set", a.url_set) &&
        bind(*library, "curl_url_get", a.url_get) && bind(*library, "curl_url_cleanup", a.url_cleanup) &&
        bind(*library, "curl_free", a.free);
    if (!complete) return Error("libcurl.so.4 ist unvollstaendig");
    a.global_init(CURL_GLOBAL_DEFAULT);
    return a;
  }();
  return api;
}

struct EasyCleanup {
  void operator()(CURL* curl) const { curl_api()->easy_cleanup(curl); }
};
struct UrlCleanup {
  void operator()(CURLU* url) const { curl_api()->url_cleanup(url); }
};
struct ListCleanup {
  void operator()(curl_slist* list) const { curl_api()->slist_free_all(list); }
};
using Url = std::unique_ptr<CURLU, UrlCleanup>;

// One part of a parsed address, or "".
std::string url_part(const CurlApi& api, const CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (api.url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string copy(text);
  api.free(text);
  return copy;
}

// The address parsed by the parser that makes the connection, when it may be asked:
// https anywhere, http only to 127.0.0.1. Its path is kept as written: "." and ".."
// segments folded here would send a request for another item than the caller named.
Result<Url> allowed_address(const CurlApi& api, const std::string& address) {
  Url url(api.url());
  if (!url || api.url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK) {
    return Error("Nicht unterstuetzte Adresse: " + address);
  }
  const std::string scheme = url_part(api, url.get(), CURLUPART_SCHEME);
  if (scheme == "https") return url;
  if (scheme != "http") return Error("Nicht unterstuetzte Adresse: " + address);
  if (url_part(api, url.get(), CURLUPART_HOST) != "127.0.0.1") {
    return Error("Unverschluesselte Verbindung nur zu 127.0.0.1 erlaubt: " + address);
  }
  return url;
}

using Clock = std::chrono::steady_clock;

struct Transfer {
  Clock::time_point started;
  std::optional<Clock::time_point> answered;  // end of the headers of the first answer
  bool interim = false;  // the headers being read belong to a 1xx answer
  bool timed_out = false;
  bool too_large = false;
  bool too_slow = false;
  size_t max_body_bytes = 0;
  std::chrono::milliseconds answer_limit{0};
  std::chrono::milliseconds body_limit{0};
  size_t low_speed_bytes = 0;
  std::chrono::milliseconds low_speed_window{0};
  // The stretch the low-speed rule looks at: since when, and the bytes received before.
  std::optional<Clock::time_point> window_start;
  size_t window_base = 0;
  size_t received = 0;  // body bytes of every hop
  std::string body;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (n > transfer->max_body_bytes - transfer->body.size()) {
    transfer->too_large = true;
    return 0;  // ends the transfer
  }
  transfer->body.append(data, n);
  transfer->received += n;
  return n;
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
    transfer->answered = monotonic_now();
  }
  return size * count;
}

bool late(const Transfer& transfer) {
  const Clock::time_point now = monotonic_now();
  return transfer.answered ? now - *transfer.answered > transfer.body_limit
                           : now - transfer.started > transfer.answer_limit;
}

// The low-speed rule: each stretch of the window, from the first answer on, must bring
// its bytes; a stretch that did starts the next one.
bool stalled(Transfer& transfer) {
  if (transfer.low_speed_bytes == 0 || !transfer.answered) return false;
  const Clock::time_point now = monotonic_now();
  if (!transfer.window_start) {
    transfer.window_start = *transfer.answered;
    transfer.window_base = 0;
  }
  if (now - *transfer.window_start < transfer.low_speed_window) return false;
  if (transfer.received - transfer.window_base < transfer.low_speed_bytes) return true;
  transfer.window_start = now;
  transfer.window_base = transfer.received;
  return false;
}

// Called by libcurl at least about once a second, also while nothing arrives; a non-zero
// answer ends the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (late(*transfer)) transfer->timed_out = true;
  if (stalled(*transfer)) transfer->too_slow = true;
  return transfer->timed_out || transfer->too_slow ? 1 : 0;
}

std::string window_text(std::chrono::milliseconds window) {
  if (window.count() % 1000 == 0) return std::to_string(window.count() / 1000) + " s";
  return std::to_string(window.count()) + " ms";
}

using HeaderList = std::unique_ptr<curl_slist, ListCleanup>;

bool is_credential(std::string_view name) {
  const auto equals = [&](std::string_view word) {
    return name.size() == word.size() && std::equal(name.begin(), name.end(), word.begin(), [](char a, char b) {
             return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
           });
  };
  return equals("authorization") || equals("cookie");
}

// libcurl's list of the headers; without the credentials once a redirect led to another
// server, which must not receive them.
Result<HeaderList> header_list(const CurlApi& api, const std::vector<std::pair<std::string, std::string>>& headers,
                               bool without_credentials) {
  HeaderList list;
  for (const auto& [name, value] : headers) {
    if (without_credentials && is_credential(name)) continue;
    // "Name;" is libcurl's way to send a header with the empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* longer = api.slist_append(list.get(), line.c_str());
    if (longer == nullptr) return Error("HTTP-Client konnte nicht erstellt werden");
    (void)list.release();
    list.reset(longer);
  }
  return list;
}

// Scheme, host and port: where a request goes.
std::string origin_of(const CurlApi& api, const CURLU* url) {
  char* port = nullptr;
  std::string text = url_part(api, url, CURLUPART_SCHEME) + "://" + url_part(api, url, CURLUPART_HOST);
  if (api.url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && port != nullptr) {
    text += ":" + std::string(port);
    api.free(port);
  }
  return text;
}

bool is_redirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

constexpr int kMaxRedirects = 10;

}  // namespace

Result<HttpResponse> http_request(const HttpRequest& request) {
  const Result<CurlApi>& loaded = curl_api();
  if (!loaded) return Error("HTTP-Client konnte nicht erstellt werden: " + loaded.error());
  const CurlApi& api = *loaded;
  std::unique_ptr<CURL, EasyCleanup> curl(api.easy_init());
  if (!curl) return Error("HTTP-Client konnte nicht erstellt werden");

  auto headers = header_list(api, request.headers, false);
  if (!headers) return Error(headers.error());

  Transfer transfer;
  transfer.started = monotonic_now();
  transfer.max_body_bytes = request.max_body_bytes;
  transfer.answer_limit = request.answer_limit;
  transfer.body_limit = request.body_limit;
  transfer.low_speed_bytes = request.low_speed_bytes;
  transfer.low_speed_window = request.low_speed_window;
  std::string method = request.method;
  std::optional<std::string> body = request.body;
  std::string address = request.url;
  std::string first_origin;
  bool credentials_dropped = false;

  for (int redirects = 0;; ++redirects) {
    auto url = allowed_address(api, address);
    if (!url) return Error(url.error());
    const std::string origin = origin_of(api, url->get());
    if (redirects == 0) {
      first_origin = origin;
    } else if (origin != first_origin && !credentials_dropped) {
      headers = header_list(api, request.headers, true);
      if (!headers) return Error(headers.error());
      credentials_dropped = true;
    }
    if (late(transfer)) return Error("Zeitlimit ueberschritten");

    CURL* c = curl.get();
    api.easy_reset(c);
    char message[CURL_ERROR_SIZE] = {};
    api.easy_setopt(c, CURLOPT_CURLU, url->get());
    api.easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
    api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    api.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    api.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // each hop is judged here
    if (method == "GET") {
      api.easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
      if (method == "POST") {
        api.easy_setopt(c, CURLOPT_POST, 1L);
      } else {
        api.easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
      }
      if (body || method == "POST") {
        // Both branches lvalues: a temporary here would be gone before the transfer runs.
        static const std::string kNoBody;
        const std::string& bytes = body ? *body : kNoBody;
        api.easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
        api.easy_setopt(c, CURLOPT_POSTFIELDS, bytes.data());
      }
    }
    if (*headers) api.easy_setopt(c, CURLOPT_HTTPHEADER, headers->get());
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
    api.easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>((request.answer_limit + request.body_limit).count()));

    transfer.body.clear();
    const CURLcode code = api.easy_perform(c);
    if (transfer.too_slow) {
      return Error("Verbindung stockt: weniger als " + std::to_string(request.low_speed_bytes) + " Bytes in " +
                   window_text(request.low_speed_window));
    }
    if (transfer.timed_out || code == CURLE_OPERATION_TIMEDOUT) return Error("Zeitlimit ueberschritten");
    if (transfer.too_large) return Error("Antwort groesser als " + std::to_string(request.max_body_bytes) + " Bytes");
    if (code != CURLE_OK) return Error(message[0] != '\0' ? message : api.easy_strerror(code));

    HttpResponse answer;
    api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
    char* next = nullptr;
    if (is_redirect(answer.status) && api.easy_getinfo(c, CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next != nullptr) {
      if (redirects == kMaxRedirects) return Error("Zu viele Weiterleitungen");
      address = next;
      if (answer.status != 307 && answer.status != 308 && method != "GET" && method != "HEAD") {
        method = "GET";
        body.reset();
      }
      continue;
    }
    char* content_type = nullptr;
    if (api.easy_getinfo(c, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type != nullptr) {
      answer.content_type = content_type;
    }
    answer.body = std::move(transfer.body);
    return answer;
  }
}

}  // namespace tarvo::platform
