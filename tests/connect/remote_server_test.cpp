// The remote mode over real HTTP: this build's tarvo started with "--mcp-remote" on a
// free loopback port, driven by an HTTP client. One table holds the answers decided by
// method, path and token; the tests after it cover the session id, the heartbeat file,
// the options, the refusals of the safe set-up (no token or a blank one, foreign Host,
// oversized body, a stalled client), the bounds a client without the token meets
// (request line and head caps without memory growth, a refusal that reaches a client
// still sending while the read-out before the close stays bounded, slow clients that
// neither block the user nor outlive their deadline) and that the token never reaches
// stderr.
#include <gtest/gtest.h>
#include <httplib.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "connect/remote_server.h"
#include "core/json.h"
#include "tests/connect/remote_process.h"
#include "tests/support/patience.h"

namespace tarvo::connect {
namespace {

using testing::RemoteProcess;

constexpr const char* kToken = "0123456789abcdef0123456789ABCDEF";
constexpr const char* kPing = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
constexpr const char* kPong = R"({"jsonrpc":"2.0","id":1,"result":{}})";
constexpr const char* kInitialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26",)"
    R"("capabilities":{},"clientInfo":{"name":"test","version":"1"}}})";

std::string bearer() { return std::string("Bearer ") + kToken; }

// A plain TCP connection to the server, for requests no HTTP client would send.
class RawConnection {
 public:
  explicit RawConnection(uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  // False once the server no longer takes bytes.
  bool send(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // Everything the server sends until it closes the connection (up to `seconds`); `closed`
  // tells whether it did.
  std::string receive_all(int seconds, bool* closed = nullptr) {
    timeval wait{seconds, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string received;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) received.append(buffer, static_cast<size_t>(n));
    if (closed != nullptr) *closed = n == 0 || (n < 0 && errno == ECONNRESET);
    return received;
  }
  // True when the server has closed the connection (looks without waiting).
  bool closed_by_server() {
    char byte;
    const ssize_t n = ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }
  int descriptor() const { return fd_; }

 private:
  int fd_;
  bool connected_ = false;
};

// Peak resident memory of a process, from /proc.
uint64_t peak_resident_bytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}
std::string token_path() { return std::string("/mcp/") + kToken; }

class RemoteServerTest : public testing::AppDataTest {
 protected:
  // A server that answers early and closes (413) while the client still sends must fail
  // that send, not end the test process.
  static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

  // Starts the mode on a free port with the token in the environment, as the desktop
  // app hands it over; false when it never became ready.
  bool start(std::vector<std::string> args = {}, std::vector<std::string> env = {}) {
    port_ = testing::free_loopback_port();
    args.push_back("--port=" + std::to_string(port_));
    env.push_back(std::string("TARVO_REMOTE_TOKEN=") + kToken);
    server_ = std::make_unique<RemoteProcess>(args, env, root() + "/stderr.txt");
    return server_->wait_for("Waiting for connections");
  }
  httplib::Client client() {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(30, 0);
    return c;
  }
  httplib::Result post(const std::string& target, const std::string& body, httplib::Headers headers = {}) {
    return client().Post(target.c_str(), headers, body, "application/json");
  }
  std::string stderr_text() const { return server_->stderr_text(); }

  uint16_t port_ = 0;
  std::unique_ptr<RemoteProcess> server_;
};

struct Row {
  const char* name;
  const char* method;
  std::string target;
  httplib::Headers headers;
  std::string body;
  int status;
  std::string answer;                      // exact body, or its start when `prefix`
  bool prefix;
  std::vector<std::string> header_lines;  // each must be present as "Name: value"
};

TEST_F(RemoteServerTest, AnswersByMethodPathAndToken) {
  ASSERT_TRUE(start()) << stderr_text();
  const std::string cors1 = "Access-Control-Allow-Origin: *";
  const std::vector<Row> rows = {
      // OPTIONS is answered before the token test, on any path.
      {"options with a wrong token", "OPTIONS", "/anything", {{"Authorization", "Bearer wrong"}}, "", 204, "", false,
       {cors1, "Access-Control-Allow-Methods: POST, GET, OPTIONS, DELETE",
        "Access-Control-Allow-Headers: Content-Type, Authorization, Mcp-Session-Id, Accept",
        "Access-Control-Expose-Headers: Mcp-Session-Id", "Access-Control-Max-Age: 86400"}},
      {"outside /mcp even with the token", "POST", "/api", {{"Authorization", bearer()}}, kPing, 404, "Not Found", false,
       {"Content-Type: text/plain; charset=UTF-8"}},
      // The path test is a plain prefix test.
      {"/mcpfoo passes the path test", "POST", "/mcpfoo", {{"Authorization", bearer()}}, kPing, 200, kPong, false,
       {"Content-Type: application/json", cors1, "Access-Control-Expose-Headers: Mcp-Session-Id"}},
      {"bearer header", "POST", "/mcp", {{"Authorization", bearer()}}, kPing, 200, kPong, false, {}},
      {"scheme in lower case", "POST", "/mcp", {{"Authorization", std::string("bearer ") + kToken}}, kPing, 404,
       "Not Found", false, {}},
      {"no token at all", "POST", "/mcp", {}, kPing, 404, "Not Found", false, {}},
      {"token in the path", "POST", token_path(), {}, kPing, 200, kPong, false, {}},
      {"token in the path with a query", "POST", token_path() + "?x=1&y=" + kToken, {}, kPing, 200, kPong, false, {}},
      {"token and a further segment", "POST", token_path() + "/more", {}, kPing, 404, "Not Found", false, {}},
      {"/mcp/ alone", "POST", "/mcp/", {}, kPing, 404, "Not Found", false, {}},
      {"delete", "DELETE", token_path(), {}, "", 200, "", false, {cors1}},
      {"get", "GET", token_path(), {}, "", 405, R"({"error":"SSE streaming not supported. Use POST."})", false,
       {"Content-Type: application/json", cors1}},
      {"put", "PUT", token_path(), {}, kPing, 405, "Method Not Allowed", false, {}},
      // The parser reads an array as the positional form, so a batch fails on its first element.
      {"batch array", "POST", token_path(), {}, std::string("[") + kPing + "," + kPing + "]", 400,
       R"({"error":{"code":-32700,"message":"Parse error: invalid type: map, expected a string at line 1 column)",
       true, {"Content-Type: application/json", cors1}},
      {"not JSON", "POST", token_path(), {}, "{", 400, R"({"error":{"code":-32700,"message":"Parse error: )", true, {}},
      {"not UTF-8", "POST", token_path(), {}, "{\"a\":\"\xff\"}", 400,
       R"({"error":{"code":-32700,"message":"Read error: stream did not contain valid UTF-8"},"jsonrpc":"2.0"})", false,
       {}},
      {"notification", "POST", token_path(), {}, R"({"jsonrpc":"2.0","method":"notifications/initialized"})", 202, "",
       false, {cors1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    httplib::Request request;
    request.method = row.method;
    request.path = row.target;
    request.headers = row.headers;
    request.body = row.body;
    if (!row.body.empty()) request.set_header("Content-Type", "application/json");
    httplib::Client c = client();
    auto result = c.send(request);
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, row.status);
    if (row.prefix) {
      EXPECT_EQ(result->body.substr(0, row.answer.size()), row.answer) << result->body;
    } else {
      EXPECT_EQ(result->body, row.answer);
    }
    for (const std::string& line : row.header_lines) {
      std::string name = line.substr(0, line.find(": "));
      EXPECT_EQ(result->get_header_value(name.c_str()), line.substr(name.size() + 2)) << name;
      EXPECT_EQ(result->get_header_value_count(name.c_str()), 1u) << name;
    }
  }
  std::string log = stderr_text();
  EXPECT_NE(log.find("[TARVO MCP] Unauthorized request\n"), std::string::npos);
  EXPECT_NE(log.find("[TARVO MCP] Session terminated by client.\n"), std::string::npos);
  EXPECT_NE(log.find("[TARVO MCP] Remote <- ping\n"), std::string::npos);
  EXPECT_EQ(log.find(kToken), std::string::npos) << "the token reached stderr";
}

TEST_F(RemoteServerTest, StartLinesAndSessionIdOnlyOnInitialize) {
  ASSERT_TRUE(start()) << stderr_text();
  std::string log = stderr_text();
  const std::string p = std::to_string(port_);
  size_t session_at = log.find("[TARVO MCP] Session: ");
  ASSERT_NE(session_at, std::string::npos) << log;
  std::string session = log.substr(session_at + 21, 36);
  EXPECT_EQ(log, "[TARVO MCP] Remote HTTP server starting on port " + p + "...\n" +
                     "[TARVO MCP] Remote server ready at http://localhost:" + p + "/mcp\n" +
                     "[TARVO MCP] Session: " + session + "\n" + "[TARVO MCP] Token auth enabled\n" +
                     "[TARVO MCP] Waiting for connections... (Ctrl+C to stop)\n");
  EXPECT_EQ(session[14], '4');  // a version-4 UUID

  for (int round = 0; round < 2; ++round) {  // the id stays the same
    auto initialize = post(token_path(), kInitialize);
    ASSERT_TRUE(initialize);
    EXPECT_EQ(initialize->status, 200);
    EXPECT_EQ(initialize->get_header_value("Mcp-Session-Id"), session);
  }
  auto list = post(token_path(), R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->status, 200);
  EXPECT_FALSE(list->has_header("Mcp-Session-Id"));
  EXPECT_NE(list->body.find("tarvo_hilfe"), std::string::npos);
}

TEST_F(RemoteServerTest, HeartbeatCountsEveryMessageBeforeItIsHandled) {
  // Members of other names are dropped at the next message.
  write_app_file("chatgpt-heartbeat.json", R"({"call_count":7,"foreign":true,"last_handshake_ts":5})");
  // Switched off: the gate refuses tools/call, but the message still counts.
  write_state(core::Json{{"tarvo_enabled", false}});
  ASSERT_TRUE(start()) << stderr_text();
  auto heartbeat = [&] { return core::parse_json(read_text(app_dir() + "/chatgpt-heartbeat.json")).value_or(nullptr); };

  ASSERT_TRUE(post(token_path(), kInitialize));
  core::Json first = heartbeat();
  EXPECT_EQ(first.size(), 4u);
  EXPECT_EQ(first["call_count"], 8);
  EXPECT_EQ(first["last_method"], "initialize");
  EXPECT_EQ(first["last_handshake_ts"], first["last_call_ts"]);
  const int64_t before = first["last_call_ts"].get<int64_t>();

  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(post(token_path(), kInitialize));
  core::Json second = heartbeat();
  EXPECT_GT(second["last_handshake_ts"].get<int64_t>(), before);
  EXPECT_EQ(second["last_handshake_ts"], second["last_call_ts"]);

  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto refused = post(token_path(), R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"tarvo_hilfe"}})");
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->body.find("-32001"), std::string::npos) << refused->body;
  core::Json third = heartbeat();
  EXPECT_EQ(third["call_count"], 10);
  EXPECT_EQ(third["last_method"], "tools/call");
  EXPECT_EQ(third["last_handshake_ts"], second["last_handshake_ts"]);
  EXPECT_GT(third["last_call_ts"].get<int64_t>(), second["last_call_ts"].get<int64_t>());
  // Compact, in the file's member order.
  EXPECT_EQ(read_text(app_dir() + "/chatgpt-heartbeat.json").rfind(R"({"call_count":10,"last_call_ts":)", 0), 0u);
}

TEST_F(RemoteServerTest, OptionsTokenAndPort) {
  // The token on the command line still works, for a person who starts the mode by hand.
  {
    uint16_t port = testing::free_loopback_port();
    RemoteProcess by_option({"--port=" + std::to_string(port), "--token=opt-token"}, {"TARVO_REMOTE_TOKEN"},
                            root() + "/option.txt");
    ASSERT_TRUE(by_option.wait_for("Waiting for connections")) << by_option.stderr_text();
    httplib::Client c("127.0.0.1", port);
    auto ok = c.Post("/mcp/opt-token", kPing, "application/json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
  }
  // No token, an empty one or one of blanks only refuses to start.
  const struct {
    std::vector<std::string> args;
    std::string env;
  } refusals[] = {
      {{}, "TARVO_REMOTE_TOKEN"},
      {{"--token="}, "TARVO_REMOTE_TOKEN"},
      {{"--token=   "}, "TARVO_REMOTE_TOKEN"},
      {{"--token= \t "}, "TARVO_REMOTE_TOKEN= \t\n "},
      {{}, "TARVO_REMOTE_TOKEN=  "},
  };
  for (const auto& [args, env] : refusals) {
    RemoteProcess refused(args, {env}, root() + "/refused.txt");
    EXPECT_EQ(refused.exit_code(), 2);
    EXPECT_EQ(refused.stderr_text(),
              "[TARVO MCP] Remote server not started: an access token is required (--token= or "
              "TARVO_REMOTE_TOKEN).\n");
  }
  // A port outside 0..65535 gives the default 9800 (which may be taken on this machine:
  // only the start line is checked).
  RemoteProcess default_port({"--port=70000"}, {std::string("TARVO_REMOTE_TOKEN=") + kToken}, root() + "/port.txt");
  EXPECT_TRUE(default_port.wait_for("[TARVO MCP] Remote HTTP server starting on port 9800...\n"));
}

TEST_F(RemoteServerTest, PortInUseEndsTheMode) {
  ASSERT_TRUE(start()) << stderr_text();
  RemoteProcess second({"--port=" + std::to_string(port_)}, {std::string("TARVO_REMOTE_TOKEN=") + kToken},
                       root() + "/second.txt");
  EXPECT_EQ(second.exit_code(), 0);
  EXPECT_NE(second.stderr_text().find("[TARVO MCP] Failed to start HTTP server: Address already in use\n"),
            std::string::npos)
      << second.stderr_text();
}

TEST_F(RemoteServerTest, ForeignHostIsRefused) {
  ASSERT_TRUE(start({"--allow-host=tunnel.example.net"})) << stderr_text();
  const std::string p = std::to_string(port_);
  struct HostRow {
    std::string host;
    int status;
  } rows[] = {
      {"evil.example.com", 403},
      {"evil.example.com:" + p, 403},
      {"localhost.evil.example.com", 403},
      {"127.0.0.1.nip.io", 403},
      {"localhost", 200},
      {"LOCALHOST:" + p, 200},
      {"127.0.0.1:" + p, 200},
      {"[::1]:" + p, 200},
      {"tunnel.example.net", 200},  // the allowed host
      {"Tunnel.Example.Net:443", 200},
  };
  for (const HostRow& row : rows) {
    SCOPED_TRACE(row.host);
    auto result = post(token_path(), kPing, {{"Host", row.host}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, row.status);
    if (row.status == 403) {
      EXPECT_EQ(result->body, "Forbidden");
    }
  }
}

TEST_F(RemoteServerTest, OversizedBodyGets413WithoutStoppingTheServer) {
  ASSERT_TRUE(start()) << stderr_text();
  const size_t cap = 64u * 1024 * 1024;
  // Declared length above the cap.
  std::string big(cap + 1, ' ');
  auto declared = post(token_path(), big);
  ASSERT_TRUE(declared) << httplib::to_string(declared.error());
  EXPECT_EQ(declared->status, 413);
  // Chunked, so the length is only known while reading.
  httplib::Client c = client();
  size_t sent = 0;
  auto chunked = c.Post(
      token_path().c_str(),
      [&](size_t, httplib::DataSink& sink) {
        std::string piece(1 << 20, ' ');
        if (sent > cap + (2u << 20)) {
          sink.done();
          return true;
        }
        sent += piece.size();
        return sink.write(piece.data(), piece.size());
      },
      "application/json");
  // The server may also close the connection while the client still sends.
  if (chunked) {
    EXPECT_EQ(chunked->status, 413);
  }
  auto after = post(token_path(), kPing);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, kPong);
  // A body just under the cap is read whole (and fails only as JSON).
  std::string under = std::string("[") + std::string(cap - 2, ' ') + "]";
  auto read = post(token_path(), under);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->status, 400);
}

// A connection answered from the head is read out before it is closed, so a client still
// sending its body reads the answer instead of a reset; the read-out keeps nothing and ends
// at its byte or time bound for a client that never stops.
TEST_F(RemoteServerTest, AnswerFromTheHeadReachesAClientStillSendingWithinBounds) {
  ASSERT_TRUE(start()) << stderr_text();
  const uint64_t peak_before = peak_resident_bytes(server_->pid());
  const std::string refused_head = "POST /mcp HTTP/1.1\r\nHost: localhost\r\nContent-Length: ";
  {
    SCOPED_TRACE("honest client sending 8 MiB after its refusal");
    const std::string body(8u << 20, ' ');
    RawConnection honest(port_);
    ASSERT_TRUE(honest.connected());
    ASSERT_TRUE(honest.send(refused_head + std::to_string(body.size()) + "\r\n\r\n"));
    EXPECT_TRUE(honest.send(body)) << "the server reset the connection while the body was sent";
    bool closed = false;
    const std::string received = honest.receive_all(30, &closed);
    EXPECT_EQ(received.rfind("HTTP/1.1 404 ", 0), 0u) << received;
    EXPECT_TRUE(closed);
  }
  const struct {
    const char* name;
    size_t piece;                    // bytes sent at a time, without end
    std::chrono::milliseconds pause;  // between pieces
  } rows[] = {
      {"floods past the byte bound", 1u << 20, std::chrono::milliseconds(0)},
      {"trickles past the time bound", 1024, std::chrono::milliseconds(100)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RawConnection hostile(port_);
    ASSERT_TRUE(hostile.connected());
    ASSERT_TRUE(hostile.send(refused_head + "999999999999\r\n\r\n"));
    const std::string piece(row.piece, 'x');
    const auto start = std::chrono::steady_clock::now();
    size_t sent = 0;
    bool cut_off = false;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
      if (!hostile.send(piece)) {
        cut_off = true;
        break;
      }
      sent += piece.size();
      std::this_thread::sleep_for(row.pause);
    }
    EXPECT_TRUE(cut_off) << "still taking bytes after 60 s";
    EXPECT_LE(sent, 2 * 64u * 1024 * 1024 + (16u << 20)) << "taken past the byte bound";
  }
  auto after = post(token_path(), kPing);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, kPong);
  EXPECT_LT(peak_resident_bytes(server_->pid()) - peak_before, 16u << 20) << "the read-out kept what it read";
}

TEST_F(RemoteServerTest, StalledClientIsDroppedAndDoesNotBlockOthers) {
  ASSERT_TRUE(start()) << stderr_text();
  RawConnection stalled(port_);
  ASSERT_TRUE(stalled.connected());
  ASSERT_TRUE(stalled.send("POST " + token_path() +
                           " HTTP/1.1\r\nHost: localhost\r\nContent-Length: 100\r\n\r\n{\"json"));

  // Others are served while that one stalls.
  auto other = post(token_path(), kPing);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->body, kPong);

  // The stalled connection is closed after the read timeout (the answer, if any, is an error).
  bool closed = false;
  const std::string received = stalled.receive_all(60, &closed);
  EXPECT_TRUE(closed) << "the connection was not closed";
  EXPECT_EQ(received.find(" 200 "), std::string::npos) << received;
}

TEST_F(RemoteServerTest, OversizedHeadsAreRefusedWithoutGrowth) {
  ASSERT_TRUE(start()) << stderr_text();
  const std::string request_line = "POST " + token_path() + " HTTP/1.1\r\n";
  const std::string head_end =
      "Host: localhost\r\nConnection: close\r\nContent-Length: " + std::to_string(std::strlen(kPing)) + "\r\n\r\n";
  std::string many_headers;
  while (many_headers.size() <= 64 * 1024) many_headers += "X-Fill: " + std::string(90, 'f') + "\r\n";
  std::string near_cap_headers;
  while (near_cap_headers.size() < 60 * 1024) near_cap_headers += "X-Fill: " + std::string(90, 'f') + "\r\n";
  const struct {
    const char* name;
    std::string bytes;
    std::string answer;  // the start of the answer
  } rows[] = {
      {"request line one byte over 8 KiB", "POST /mcp/" + std::string(8 * 1024, 'a'), "HTTP/1.1 414 "},
      {"request line of 8 KiB with the token",
       "POST " + token_path() + "?" + std::string(8 * 1024 - token_path().size() - 17, 'q') + " HTTP/1.1\r\n" + head_end +
           kPing,
       "HTTP/1.1 200 "},
      {"header line over 8 KiB", request_line + "X-Big: " + std::string(9 * 1024, 'b') + "\r\n", "HTTP/1.1 400 "},
      {"headers over 64 KiB", request_line + many_headers, "HTTP/1.1 400 "},
      {"headers of 60 KiB with the token", request_line + near_cap_headers + head_end + kPing, "HTTP/1.1 200 "},
      // The token is judged only on a whole head: a head over the cap never gets there.
      {"no token, over the cap", "POST /mcp HTTP/1.1\r\n" + many_headers, "HTTP/1.1 400 "},
  };
  const uint64_t peak_before = peak_resident_bytes(server_->pid());
  for (const auto& row : rows) {
    RawConnection connection(port_);
    ASSERT_TRUE(connection.connected()) << row.name;
    connection.send(row.bytes);
    bool closed = false;
    const std::string answer = connection.receive_all(30, &closed);
    EXPECT_EQ(answer.substr(0, row.answer.size()), row.answer) << row.name << ": " << answer.substr(0, 200);
    if (row.answer != "HTTP/1.1 200 ") {
      EXPECT_TRUE(closed) << row.name;
    }
  }
  // A line of a gigabyte: the server stops reading it after 8 KiB and closes.
  {
    RawConnection connection(port_);
    ASSERT_TRUE(connection.connected());
    const std::string piece(1 << 20, 'a');
    size_t sent = 0;
    if (connection.send("POST /mcp/")) {
      while (sent < (size_t{1} << 30) && connection.send(piece)) sent += piece.size();
    }
    EXPECT_LT(sent, size_t{1} << 30) << "the server read a whole gigabyte";
  }
  const uint64_t growth = peak_resident_bytes(server_->pid()) - peak_before;
  EXPECT_LT(growth, uint64_t{16} << 20);
  std::cout << "[ figures  ] server peak grew by " << growth / 1024 << " KiB\n";
  auto after = post(token_path(), kPing);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, kPong);
}

// The deadline through the test variable: only a whole number below 30 shortens it.
TEST(RemoteRequestSecondsTest, TheTestVariableOnlyShortensTheDeadline) {
  const struct {
    std::optional<std::string> value;
    int seconds;
  } cases[] = {
      {std::nullopt, 30}, {"", 30},   {"1", 1},    {"8", 8},     {"08", 8},   {"29", 29},
      {"30", 30},         {"31", 30}, {"0", 30},   {"00", 30},   {"-5", 30},  {"+5", 30},
      {" 5", 30},         {"5 ", 30}, {"5s", 30},  {"100", 30},  {"999999999999", 30},
  };
  for (const auto& c : cases) EXPECT_EQ(remote_request_seconds(c.value), c.seconds) << c.value.value_or("(absent)");
}

TEST_F(RemoteServerTest, SlowClientsDoNotBlockTheUserAndMeetTheirDeadline) {
  // The deadline shortened to 8 seconds, below the 10-second read timeout, so only the
  // deadline can close a client that still sends.
  constexpr int kDeadline = 8;
  ASSERT_TRUE(start({}, {std::string(kRemoteTestRequestSecondsEnv) + "=" + std::to_string(kDeadline)})) << stderr_text();
  // Sixteen connections, twice the library's usual pool, each sending one header line
  // every second and never ending its head.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 16; ++i) {
    slow.push_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(slow.back()->connected());
    ASSERT_TRUE(slow.back()->send("POST /mcp HTTP/1.1\r\n"));
  }
  // The slow clients' side: one header line a second from each, which is the slowness
  // under test; a close by the server wakes the wait at once and is counted when it comes.
  std::mutex mutex;
  std::condition_variable changed;
  bool stop = false;
  bool second_line_sent = false;
  size_t closed = 0;
  double last_closed_after = 0;
  const auto started = std::chrono::steady_clock::now();
  std::thread dribbler([&] {
    std::vector<bool> gone(slow.size(), false);
    for (auto next_line = started;;) {
      std::vector<pollfd> open;
      std::vector<size_t> which;
      for (size_t i = 0; i < slow.size(); ++i) {
        if (!gone[i]) {
          open.push_back({slow[i]->descriptor(), POLLIN | POLLRDHUP, 0});
          which.push_back(i);
        }
      }
      if (open.empty()) return;
      const auto now = std::chrono::steady_clock::now();
      const bool line_due = now >= next_line;
      if (!line_due) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next_line - now).count();
        ::poll(open.data(), open.size(), static_cast<int>(left) + 1);
      }
      std::lock_guard lock(mutex);
      if (stop) return;
      for (size_t k = 0; k < open.size(); ++k) {
        RawConnection& connection = *slow[which[k]];
        if (connection.closed_by_server() || (line_due && !connection.send("X-Slow: 1\r\n"))) {
          gone[which[k]] = true;
          ++closed;
          last_closed_after = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        }
      }
      if (line_due) {
        second_line_sent = true;
        next_line += std::chrono::seconds(1);
      }
      changed.notify_all();
    }
  });
  auto wait_for = [&](double seconds, auto done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::duration<double>(tarvo::testing::patience(seconds)), [&] { return done(); });
  };

  // The user's client with the token is answered while every slow client holds a
  // connection it keeps sending on, as is one without it, whose connection is closed after
  // its answer.
  ASSERT_TRUE(wait_for(10, [&] { return second_line_sent; }));
  httplib::Client user("127.0.0.1", port_);
  user.set_read_timeout(20, 0);
  auto answer = user.Post(token_path().c_str(), kPing, "application/json");
  ASSERT_TRUE(answer) << "the user's client was blocked";
  EXPECT_EQ(answer->body, kPong);
  RawConnection stranger(port_);
  ASSERT_TRUE(stranger.connected());
  ASSERT_TRUE(stranger.send("POST /mcp HTTP/1.1\r\nHost: localhost\r\nContent-Length: 0\r\n\r\n"));
  bool stranger_closed = false;
  const std::string refusal = stranger.receive_all(20, &stranger_closed);
  EXPECT_EQ(refusal.substr(0, 13), "HTTP/1.1 404 ") << refusal;
  EXPECT_NE(refusal.find("Connection: close\r\n"), std::string::npos) << refusal;
  EXPECT_TRUE(stranger_closed);

  // Each slow connection is closed once its request passed the deadline.
  wait_for(60, [&] { return closed == slow.size(); });
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  dribbler.join();
  EXPECT_EQ(closed, slow.size());
  EXPECT_GE(last_closed_after, kDeadline - 1.0);
  // Closed by the shortened deadline, not the 30 seconds a server without the variable keeps.
  EXPECT_LT(last_closed_after, kRemoteRequestSeconds - 1.0);
  std::cout << "[ figures  ] slow connections closed after " << last_closed_after << " s\n";
}

}  // namespace
}  // namespace tarvo::connect
