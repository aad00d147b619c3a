// The one HTTP client against a small server on 127.0.0.1 that the test starts: what is
// sent (method, headers, the body), the status handed
// back whatever it is, redirects (POST turned into GET, credentials kept from another
// server, the rule for plain http on every hop), the path sent as written ("." and ".."
// not folded), the body's cap, the time limits and the low-speed rule, and the addresses
// refused before any connection.
#include "platform/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/clock.h"
#include "tests/support/result_matchers.h"

namespace tarvo::platform {
namespace {

using namespace std::chrono_literals;

// Runs an HTTP server on a thread of its own for as long as the object lives. The handlers either
// report back what arrived, so a test can compare the whole request as text, or misbehave in one
// fixed way. The slow ones move the test clock themselves, so seconds of a limit pass in tenths of
// a real second. The server's threads hold `this`, so the object has to stay where it was built.
class LoopbackServer {
 public:
  // Registers every route before the thread starts, and returns only once the server is running,
  // so a test may send requests right after construction. Ignoring SIGPIPE applies to the whole
  // process and stays in force after the object is gone.
  LoopbackServer() {
    // The server writes to connections that the client may already have dropped.
    std::signal(SIGPIPE, SIG_IGN);
    // A header that is missing shows as "-" and one that is present stands in brackets, so an
    // empty value ("[]") can't be mistaken for an absent one.
    const auto echo = [](const httplib::Request& req, httplib::Response& res) {
      std::string seen = req.method + " " + req.path + "\n";
      for (const char* name : {"Authorization", "X-Eins", "Content-Type", "Cookie"}) {
        seen += std::string(name) + "=" + (req.has_header(name) ? "[" + req.get_header_value(name) + "]" : "-") + "\n";
      }
      seen += "body=" + req.body;
      res.set_content(seen, "text/plain");
    };
    server_.Get("/echo", echo);
    server_.Post("/echo", echo);
    server_.Put("/echo", echo);
    server_.Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("Status " + std::string(req.matches[1]), "application/json");
    });
    // /echo answers GET as well as POST, so after either redirect the first line of the echo shows
    // which method the client used for the second request.
    server_.Post("/see-other", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo", 303); });
    server_.Post("/temporary", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo", 307); });
    // The target comes from the query, because the second server's port is only known while the
    // test runs.
    server_.Get("/elsewhere", [](const httplib::Request& req, httplib::Response& res) {
      res.set_redirect(req.get_param_value("to"), 302);
    });
    server_.Get("/plain-outside", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://example.org/", 302);
    });
    // Redirects to itself without end, so only the client's own limit on redirects can finish the
    // request.
    server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop", 302); });
    // The request line's target as it arrived.
    server_.Get("/as-sent/.*", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.target, "text/plain");
    });
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) { res.set_content(std::string(1000, 'x'), "text/plain"); });
    // At most 30 steps: about 3 real seconds, but 30 seconds on the test clock. The stop flag is
    // checked at each step so that the destructor needn't wait for the rest.
    server_.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
      // No answer while the test clock moves past the answer's limit.
      for (int i = 0; i < 30 && !server_stopping_; ++i) {
        std::this_thread::sleep_for(100ms);
        advance_clock_for_testing(1s);
      }
      res.set_content("spaet", "text/plain");
    });
    // A download that sends 200 bytes per second of the test clock for 8 seconds, or
    // stops after its first 10 bytes.
    server_.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
      // The provider is called again until the announced 1600 bytes are written: 8 calls of 200
      // bytes, each followed by one second of test clock.
      res.set_content_provider(1600, "application/octet-stream",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 // The temporary string lives until the end of the full
                                 // expression, so its data is still valid during the write.
                                 if (server_stopping_ || !sink.write(std::string(200, 't').data(), 200)) return false;
                                 std::this_thread::sleep_for(100ms);
                                 advance_clock_for_testing(1s);
                                 return true;
                               });
    });
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "application/octet-stream",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 // The first call sends 10 of the announced 1000 bytes. The next
                                 // call comes with offset 10 and falls into the loop, where the
                                 // clock runs on without another byte.
                                 if (offset == 0) return sink.write("0123456789", 10);
                                 for (int i = 0; i < 30 && !server_stopping_; ++i) {
                                   std::this_thread::sleep_for(100ms);
                                   advance_clock_for_testing(1s);
                                 }
                                 // Gives the transfer up short of its announced length, in case
                                 // the client is still waiting after 30 seconds of test clock.
                                 return false;
                               });
    });
    // Binding happens here and not on the thread, so port_ is set before anyone can call url().
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~LoopbackServer() {
    // The flag goes first, so that handlers still looping end early; then the server stops
    // listening, and the join waits for the thread. Destroying a std::thread that is still
    // joinable would terminate the process.
    server_stopping_ = true;
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }

 private:
  httplib::Server server_;
  // Written by the destructor while handlers read it on the server's threads, hence atomic.
  std::atomic<bool> server_stopping_ = false;
  int port_ = 0;
  std::thread thread_;
};

// GoogleTest builds a new fixture for each test, so each one has its own server and port.
class HttpClientTest : public ::testing::Test {
 protected:
  LoopbackServer server_;
};

TEST_F(HttpClientTest, SendsMethodHeadersAndBodyAndHandsBackAnyStatus) {
  struct Case {
    const char* name;
    HttpRequest request;
    long status;
    std::string body;
  };
  HttpRequest post{"POST", server_.url("/echo"), {{"Authorization", "Bearer abc"}, {"X-Eins", "1"}, {"Content-Type", "text/plain"}}, "a=1&b=2"};
  HttpRequest get{"GET", server_.url("/echo"), {{"X-Eins", "zwei"}}, std::nullopt};
  // The explicit length keeps the NUL byte; built from the bare literal, the string would end
  // before it and be empty.
  HttpRequest put{"PUT", server_.url("/echo"), {{"Content-Type", "application/octet-stream"}}, std::string("\0\1", 2)};
  const Case cases[] = {
      {"post with headers", post, 200,
       "POST /echo\nAuthorization=[Bearer abc]\nX-Eins=[1]\nContent-Type=[text/plain]\nCookie=-\nbody=a=1&b=2"},
      {"get", get, 200, "GET /echo\nAuthorization=-\nX-Eins=[zwei]\nContent-Type=-\nCookie=-\nbody="},
      {"other method with body", put, 200,
       "PUT /echo\nAuthorization=-\nX-Eins=-\nContent-Type=[application/octet-stream]\nCookie=-\nbody=" + std::string("\0\1", 2)},
      // A body longer than a short string's inline buffer must outlive the transfer.
      {"long form body", {"POST", server_.url("/echo"), {}, std::string(300, 'x')}, 200,
       "POST /echo\nAuthorization=-\nX-Eins=-\nContent-Type=[application/x-www-form-urlencoded]\nCookie=-\nbody=" +
           std::string(300, 'x')},
      {"status 400 is an answer", {"GET", server_.url("/status/400")}, 400, "Status 400"},
      {"status 500 is an answer", {"GET", server_.url("/status/500")}, 500, "Status 500"},
      {"404", {"GET", server_.url("/nirgends")}, 404, ""},
      {"303 turns a POST into a GET without body",
       {"POST", server_.url("/see-other"), {}, "weg"}, 200, "GET /echo\nAuthorization=-\nX-Eins=-\nContent-Type=-\nCookie=-\nbody="},
      {"307 repeats the POST (a POST without a type is sent as a form)", {"POST", server_.url("/temporary"), {}, "bleibt"}, 200,
       "POST /echo\nAuthorization=-\nX-Eins=-\nContent-Type=[application/x-www-form-urlencoded]\nCookie=-\nbody=bleibt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = http_request(c.request);
    // ok() says only that an answer arrived. The rows with 400, 404 and 500 pass here too, and
    // their status is compared afterwards.
    ASSERT_OK(answer);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_EQ(answer->body, c.body);
  }
  auto typed = http_request({"GET", server_.url("/status/201")});
  ASSERT_OK(typed);
  EXPECT_EQ(typed->content_type, "application/json");
}

TEST_F(HttpClientTest, SendsThePathAsWrittenWithoutFoldingDots) {
  for (const char* path : {"/as-sent/a/../b", "/as-sent/./b", "/as-sent/a/b/..", "/as-sent/a//../b:/content",
                           "/as-sent/root:/A/./S:/content?x=1"}) {
    auto answer = http_request({"GET", server_.url(path)});
    ASSERT_OK(answer) << path;
    // The server returns the raw target, query included. A client that folded dots would send
    // "/as-sent/a/../b" as "/as-sent/b", which still matches the route but fails this comparison.
    EXPECT_EQ(answer->body, path);
  }
}

TEST_F(HttpClientTest, RefusesPlainHttpToAnyOtherHostAndOtherSchemes) {
  const std::string port = std::to_string(server_.port());
  struct Case {
    std::string url;
    std::string error;
  };
  const Case cases[] = {
      {"http://localhost:" + port + "/echo", "Unverschluesselte Verbindung nur zu 127.0.0.1 erlaubt: http://localhost:" + port + "/echo"},
      {"http://example.org/", "Unverschluesselte Verbindung nur zu 127.0.0.1 erlaubt: http://example.org/"},
      {"http://127.0.0.1@example.org/", "Unverschluesselte Verbindung nur zu 127.0.0.1 erlaubt: http://127.0.0.1@example.org/"},
      {"http://127.0.0.1.example.org/", "Unverschluesselte Verbindung nur zu 127.0.0.1 erlaubt: http://127.0.0.1.example.org/"},
      {"ftp://127.0.0.1/x", "Nicht unterstuetzte Adresse: ftp://127.0.0.1/x"},
      {"file:///etc/passwd", "Nicht unterstuetzte Adresse: file:///etc/passwd"},
      {"kein Link", "Nicht unterstuetzte Adresse: kein Link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto answer = http_request({"GET", c.url});
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), c.error);
  }
  // The rule holds for a redirect's target as well.
  auto redirected = http_request({"GET", server_.url("/plain-outside")});
  ASSERT_FALSE(redirected.ok());
  // The error names the redirect's target, not the permitted address the request began with.
  EXPECT_EQ(redirected.error(), "Unverschluesselte Verbindung nur zu 127.0.0.1 erlaubt: http://example.org/");
  // Another server (another port) never receives the credentials.
  LoopbackServer other;
  auto moved = http_request({"GET", server_.url("/elsewhere?to=" + other.url("/echo")),
                             {{"Authorization", "Bearer abc"}, {"Cookie", "a=b"}, {"X-Eins", "1"}}});
  ASSERT_OK(moved);
  // Authorization and Cookie are dropped on the way to the other port, while the ordinary header
  // X-Eins still goes along.
  EXPECT_EQ(moved->body, "GET /echo\nAuthorization=-\nX-Eins=[1]\nContent-Type=-\nCookie=-\nbody=");
  auto looping = http_request({"GET", server_.url("/loop")});
  ASSERT_FALSE(looping.ok());
  EXPECT_EQ(looping.error(), "Zu viele Weiterleitungen");
}

TEST_F(HttpClientTest, CapsTheBodyAndKeepsBothTimeLimits) {
  HttpRequest capped{"GET", server_.url("/big")};
  // /big sends exactly 1000 bytes, so 999 and 1000 test both sides of the cap: a body of just the
  // permitted size is still accepted.
  capped.max_body_bytes = 999;
  auto refused = http_request(capped);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Antwort groesser als 999 Bytes");
  capped.max_body_bytes = 1000;
  auto whole = http_request(capped);
  ASSERT_OK(whole);
  EXPECT_EQ(whole->body.size(), 1000u);

  // No limit is set here, so the request's defaults apply. They have to run out within the
  // handler's 30 seconds of test clock, or "spaet" would come back as a successful answer.
  auto silent = http_request({"GET", server_.url("/silent")});
  ASSERT_FALSE(silent.ok());
  EXPECT_EQ(silent.error(), "Zeitlimit ueberschritten");
}

TEST_F(HttpClientTest, LowSpeedRuleEndsAStallButNotASlowDownload) {
  // 200 bytes a second against a rule of 100 bytes in 4 seconds: slow, but it moves.
  HttpRequest slow{"GET", server_.url("/trickle")};
  // An hour for the body keeps that limit out of play, so only the low-speed rule could end the
  // transfer. Any 4 seconds bring about 800 bytes, well above the 100 required, and the 8 seconds
  // of the download are longer than one window.
  slow.body_limit = std::chrono::hours(1);
  slow.low_speed_bytes = 100;
  slow.low_speed_window = 4s;
  auto whole = http_request(slow);
  ASSERT_OK(whole);
  EXPECT_EQ(whole->body, std::string(1600, 't'));

  HttpRequest stalled{"GET", server_.url("/stall")};
  stalled.body_limit = std::chrono::hours(1);
  stalled.low_speed_bytes = 100;
  // Only 10 bytes ever arrive, fewer than the 100 required, and the window of 5 seconds fits well
  // within the 30 that the handler stalls.
  stalled.low_speed_window = 5s;
  auto ended = http_request(stalled);
  ASSERT_FALSE(ended.ok());
  EXPECT_EQ(ended.error(), "Verbindung stockt: weniger als 100 Bytes in 5 s");
  // A window that is no whole number of seconds is reported in milliseconds, so the message
  // doesn't round it.
  stalled.low_speed_window = 2500ms;
  EXPECT_EQ(http_request(stalled).error(), "Verbindung stockt: weniger als 100 Bytes in 2500 ms");
}

}  // namespace
}  // namespace tarvo::platform
