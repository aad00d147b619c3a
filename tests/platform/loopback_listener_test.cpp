// The loopback listener with a real HTTP client: a request read and answered, a chosen
// port and a taken one, the deadline, and the bounds of head and body.
#include "platform/loopback_listener.h"
#include "tests/support/result_matchers.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <future>

namespace tarvo::platform {
namespace {

using namespace std::chrono_literals;

TEST(LoopbackListenerTest, ReadsOneRequestAndAnswersIt) {
  // Port 0 lets the system pick a free port, so parallel test runs do not collide; the number it
  // chose is read back through port().
  auto listener = LoopbackListener::open(0);
  ASSERT_OK(listener);
  ASSERT_GT(listener->port(), 0);
  // The client needs its own thread: Post blocks until the answer arrives, while serve_one below
  // blocks this thread until a request does.
  auto reply = std::async(std::launch::async, [port = listener->port()] {
    httplib::Client client("127.0.0.1", port);
    return client.Post("/callback?code=a%20b&state=s", {{"X-Eins", "1"}}, "k=v", "application/x-www-form-urlencoded");
  });
  auto request = listener->serve_one(5s, [](const LoopbackRequest& r) {
    return LoopbackReply{200, "text/html; charset=utf-8", "<p>" + r.body + "</p>"};
  });
  ASSERT_OK(request);
  EXPECT_EQ(request->method, "POST");
  // The target arrives undecoded and with its query: %20 is still %20, not a space.
  EXPECT_EQ(request->target, "/callback?code=a%20b&state=s");
  EXPECT_EQ(request->body, "k=v");
  bool seen = false;
  for (const auto& [name, value] : request->headers) seen = seen || (name == "X-Eins" && value == "1");
  EXPECT_TRUE(seen);
  auto answer = reply.get();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "<p>k=v</p>");
  EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");

  // The same port again while it is held: refused with the port named.
  auto second = LoopbackListener::open(listener->port());
  ASSERT_FALSE(second.ok());
  // rfind with start 0 can match only at the beginning, so this is a prefix check; the reason
  // after the colon is left open.
  EXPECT_EQ(second.error().rfind("Port " + std::to_string(listener->port()) + " auf 127.0.0.1 nicht verfuegbar: ", 0), 0u);
}

TEST(LoopbackListenerTest, RefusesWhatIsLateOrTooLarge) {
  auto listener = LoopbackListener::open(0);
  ASSERT_OK(listener);
  const auto never = [](const LoopbackRequest&) { return LoopbackReply{200, "text/plain", "nie"}; };
  // No client connects here, so only the deadline can end the call. The same listener then serves
  // the cases below, so a timeout must not close it.
  auto idle = listener->serve_one(100ms, never);
  ASSERT_FALSE(idle.ok());
  EXPECT_EQ(idle.error(), "Zeitlimit ueberschritten");

  struct Case {
    const char* name;
    httplib::Headers headers;
    std::string body;
    int status;
  };
  // The header value alone fills the head limit, so its name and the request line push the head
  // over. The body is one byte past its limit.
  const Case cases[] = {
      {"head above 8 KiB", {{"X-Lang", std::string(kLoopbackHeadLimit, 'a')}}, "", 431},
      {"body above 64 KiB", {}, std::string(kLoopbackBodyLimit + 1, 'b'), 413},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Capturing c by reference holds even if an ASSERT returns early: a future from std::async
    // waits for its thread when destroyed.
    auto reply = std::async(std::launch::async, [&, port = listener->port()] {
      httplib::Client client("127.0.0.1", port);
      return client.Post("/callback", c.headers, c.body, "text/plain");
    });
    auto request = listener->serve_one(5s, never);
    ASSERT_FALSE(request.ok());
    EXPECT_EQ(request.error(), "Anfrage zu gross");
    auto answer = reply.get();
    if (answer) EXPECT_EQ(answer->status, c.status);  // the client may see the close first
  }
}

}  // namespace
}  // namespace tarvo::platform
