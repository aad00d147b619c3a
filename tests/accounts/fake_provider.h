// One small HTTP server on 127.0.0.1 that stands in for every provider host (sign-in,
// token, account, Drive, Graph): all host settings point at it for the test. It records
// each request (method, path and query as sent, headers, body) and answers from a table
// of canned answers by path, or from a handler the test sets for a path.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "accounts/cloud_connectors.h"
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

class FakeProvider {
 public:
  FakeProvider() {
    std::signal(SIGPIPE, SIG_IGN);
    auto serve = [this](const httplib::Request& req, httplib::Response& res) {
      RecordedRequest seen{req.method, req.path, req.target, {}, req.body};
      for (const auto& [name, value] : req.headers) seen.headers[name] = value;
      std::function<CannedAnswer(const RecordedRequest&)> handler;
      CannedAnswer answer{404, "{}"};
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(seen);
        if (auto it = handlers_.find(req.path); it != handlers_.end()) handler = it->second;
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
