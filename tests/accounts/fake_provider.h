// One small HTTP server on 127.0.0.1 that stands in for every provider host (sign-in,
// token, account, Drive, Graph): all host settings point at it for the test. It records
// each request (method, path and query as sent, headers, body) and answers from a table
// of canned answers by path, or from a handler the test sets for a path.
// Before any answer it refuses what the services refuse, as they document it, so a
// request only a lenient server would take fails here: a "Dropbox-API-Arg" header with a
// byte outside 0x20-0x7E or that is no JSON (400, Dropbox's text), and a Graph drive
// address whose item path holds a character RFC 3986 does not allow in a path segment
// unencoded, or (for an upload or a new folder) a name OneDrive does not take (400).
// This cpp-httplib percent-decodes every header value it receives ("%41" arrives as "A"),
// which no service does: a test that compares a header's text says so (header_as_seen).
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "accounts/cloud_connectors.h"
#include "core/json.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::testing {

struct RecordedRequest {
  std::string method;
  std::string path;    // without the query
  std::string target;  // path and query as sent
  std::map<std::string, std::string> headers;
  std::string body;
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

struct CannedAnswer {
  int status = 200;
  std::string body;
};

// The names of a Graph drive address's item path (between "root:/" and the next ":"),
// each percent-decoded as Graph decodes a path segment, or nullopt when Graph cannot read
// it: a byte outside RFC 3986's path characters (unreserved, sub-delims, ":" and "@")
// left unencoded, or a "%" without two hex digits. An address without an item path has
// no names.
inline std::optional<std::vector<std::string>> graph_item_names(const std::string& target) {
  static constexpr std::string_view kRoot = "/v1.0/me/drive/root:/";
  const std::string path = target.substr(0, target.find('?'));
  if (!path.starts_with(kRoot)) return std::vector<std::string>{};
  const std::string item = path.substr(kRoot.size(), path.find(':', kRoot.size()) - kRoot.size());
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  std::vector<std::string> names;
  std::string name;
  for (size_t i = 0; i <= item.size(); ++i) {
    if (i == item.size() || item[i] == '/') {
      if (!name.empty()) names.push_back(name);
      name.clear();
      continue;
    }
    const char c = item[i];
    if (c == '%') {
      if (i + 2 >= item.size() || !hex(item[i + 1]) || !hex(item[i + 2])) return std::nullopt;
      name += static_cast<char>(std::stoi(item.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-._~!$&'()*+,;=:@").find(c) != std::string_view::npos) {
      name += c;
    } else {
      return std::nullopt;
    }
  }
  return names;
}

// A cloud listing's filter that names every child (accounts/cloud_tools.h).
inline bool every_entry(const std::string&) { return true; }

// `sent` as a header value reaches the fake: percent-decoded by cpp-httplib.
inline std::string header_as_seen(const std::string& sent) { return httplib::detail::decode_url(sent, false); }

// A name OneDrive takes: none of " * : < > ? / \ |, no blank at either end, not empty.
inline bool onedrive_name_ok(std::string_view name) {
  return !name.empty() && name.find_first_of("\"*:<>?/\\|") == std::string_view::npos && name.front() != ' ' &&
         name.back() != ' ';
}

// The service's refusal of `seen`, or nullopt when the service would read it.
inline std::optional<CannedAnswer> service_refusal(const RecordedRequest& seen) {
  for (const auto& [header, value] : seen.headers) {
    std::string lower;
    for (unsigned char c : header) lower += static_cast<char>(std::tolower(c));
    if (lower != "dropbox-api-arg") continue;
    bool ascii = true;
    for (unsigned char c : value) ascii = ascii && c >= 0x20 && c <= 0x7E;
    if (!ascii || !core::parse_json(value)) {
      return CannedAnswer{400, "Error in call to API function \"" + seen.path.substr(seen.path.find('/', 1) + 1) +
                                   "\": HTTP header \"Dropbox-API-Arg\": could not decode input as JSON"};
    }
  }
  if (seen.path.starts_with("/v1.0/me/drive/")) {
    auto names = graph_item_names(seen.target);
    if (!names) return CannedAnswer{400, R"({"error": {"code": "invalidRequest", "message": "Invalid path"}})"};
    const bool writing = seen.method == "PUT" || seen.method == "POST";
    if (writing && seen.method == "POST" && seen.path.ends_with(":/children")) {
      auto body = core::parse_json(seen.body);
      if (body && body->is_object() && body->contains("name") && (*body)["name"].is_string())
        names->push_back((*body)["name"].get<std::string>());
    }
    for (const std::string& name : *names) {
      if (writing && !onedrive_name_ok(name))
        return CannedAnswer{400, R"({"error": {"code": "invalidRequest", "message": "Invalid name"}})"};
    }
  }
  return std::nullopt;
}

class FakeProvider {
 public:
  FakeProvider() {
    std::signal(SIGPIPE, SIG_IGN);
    auto serve = [this](const httplib::Request& req, httplib::Response& res) {
      RecordedRequest seen{req.method, req.path, req.target, {}, req.body};
      for (const auto& [name, value] : req.headers) seen.headers[name] = value;
      std::function<CannedAnswer(const RecordedRequest&)> handler;
      CannedAnswer answer{404, "{}"};
      const std::optional<CannedAnswer> refusal = service_refusal(seen);
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(seen);
        if (refusal) answer = *refusal;
        else if (auto it = handlers_.find(req.path); it != handlers_.end()) handler = it->second;
        else if (auto at = answers_.find(req.path); at != answers_.end()) answer = at->second;
        else handler = prefix_handler(req.path);
      }
      if (handler) answer = handler(seen);
      res.status = answer.status;
      res.set_content(answer.body, "application/json");
    };
    server_.Get(".*", serve);
    server_.Post(".*", serve);
    server_.Put(".*", serve);
    server_.Patch(".*", serve);
    server_.Delete(".*", serve);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeProvider() {
    server_.stop();
    thread_.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void answer(const std::string& path, int status, const std::string& body) {
    std::lock_guard lock(mutex_);
    answers_[path] = {status, body};
  }
  void handle(const std::string& path, std::function<CannedAnswer(const RecordedRequest&)> handler) {
    std::lock_guard lock(mutex_);
    if (handler) handlers_[path] = std::move(handler);
    else handlers_.erase(path);
  }
  // A handler for every path that begins with `prefix` and has no handler or answer of
  // its own; the longest prefix wins.
  void handle_prefix(const std::string& prefix, std::function<CannedAnswer(const RecordedRequest&)> handler) {
    std::lock_guard lock(mutex_);
    prefix_handlers_[prefix] = std::move(handler);
  }
  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
  }

 private:
  std::function<CannedAnswer(const RecordedRequest&)> prefix_handler(const std::string& path) const {
    std::function<CannedAnswer(const RecordedRequest&)> found;
    size_t longest = 0;
    for (const auto& [prefix, handler] : prefix_handlers_) {
      if (path.starts_with(prefix) && prefix.size() >= longest) {
        found = handler;
        longest = prefix.size();
      }
    }
    return found;
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, CannedAnswer> answers_;
  std::map<std::string, std::function<CannedAnswer(const RecordedRequest&)>> handlers_;
  std::map<std::string, std::function<CannedAnswer(const RecordedRequest&)>> prefix_handlers_;
  std::vector<RecordedRequest> requests_;
};

// An app-data folder, a fake provider, and every host setting pointing at the fake.
class AccountsTest : public AppDataTest {
 protected:
  static constexpr const char* kHostSettings[] = {
      "TARVO_GOOGLE_ACCOUNTS_HOST", "TARVO_GOOGLE_OAUTH_HOST", "TARVO_GOOGLE_API_HOST", "TARVO_DROPBOX_WWW_HOST",
      "TARVO_DROPBOX_API_HOST",     "TARVO_MICROSOFT_LOGIN_HOST", "TARVO_GRAPH_HOST",
      "TARVO_DROPBOX_CONTENT_HOST", "TARVO_GOOGLE_DRIVE_WEB_HOST"};
  static constexpr const char* kClientSettings[] = {"TARVO_GOOGLE_CLIENT_ID", "TARVO_GOOGLE_CLIENT_SECRET",
                                                    "TARVO_DROPBOX_APP_KEY", "TARVO_ONEDRIVE_CLIENT_ID"};

  void SetUp() override {
    AppDataTest::SetUp();
    for (const char* name : kHostSettings) setenv(name, fake.base().c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : kHostSettings) unsetenv(name);
    for (const char* name : kClientSettings) unsetenv(name);
    AppDataTest::TearDown();
  }
  // Registered clients for every provider ("g-id"/"g-secret", "dbkey", "ms-id").
  void use_clients() {
    setenv("TARVO_GOOGLE_CLIENT_ID", "g-id", 1);
    setenv("TARVO_GOOGLE_CLIENT_SECRET", "g-secret", 1);
    setenv("TARVO_DROPBOX_APP_KEY", "dbkey", 1);
    setenv("TARVO_ONEDRIVE_CLIENT_ID", "ms-id", 1);
  }

  // Every provider connected with the access token "tok", valid for an hour.
  void connect_all_providers() {
    const int64_t later = accounts::unix_now() + 3600;
    for (auto provider : {accounts::CloudProvider::kGoogleDrive, accounts::CloudProvider::kOneDrive,
                          accounts::CloudProvider::kDropbox})
      ASSERT_OK(accounts::save_cloud_connector({provider, "id", "tok", "r", later, "u@x"}));
  }

  FakeProvider fake;
};

// The query parameter `key` of a recorded target, percent-decoded ("" when absent).
inline std::string query_param(const std::string& target, const std::string& key) {
  httplib::Params params;
  auto q = target.find('?');
  if (q == std::string::npos) return "";
  httplib::detail::parse_query_text(target.substr(q + 1), params);
  auto it = params.find(key);
  return it == params.end() ? "" : it->second;
}

}  // namespace tarvo::testing
