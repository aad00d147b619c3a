// The tunnel client and the public tunnel: the download from a loopback fake of the
// release host (real curl, a fake curl, no curl; a redirect to plain http elsewhere and a
// host that stalls, each through both), the digest check with planted files and links,
// and the tunnel worker with fake tunnel clients (shell scripts whose digest is
// the expected one) in front of this build's remote mode on a free port.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "connect/chatgpt_local.h"
#include "connect/chatgpt_token.h"
#include "connect/chatgpt_tunnel.h"
#include "connect/cloudflared.h"
#include "connect/page_commands.h"
#include "platform/crypto_library.h"
#include "tests/connect/remote_process.h"
#include "tests/support/command_rows.h"
#include "tests/support/patience.h"

namespace tarvo::connect {
namespace {

constexpr const char* kReleasePath = "/cloudflare/cloudflared/releases/download/2025.10.0/cloudflared-linux-amd64";

std::string sha256_of(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  platform::crypto_library().SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  std::string hex;
  for (unsigned char byte : digest) hex += fmt::format("{:02x}", byte);
  return hex;
}

unsigned file_mode(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool process_gone(uint32_t pid) { return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH; }

// Running, not a zombie that waits to be reaped.
bool process_running(uint32_t pid) {
  std::string stat = testing::file_text("/proc/" + std::to_string(pid) + "/stat");
  size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

void write_file(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  ::chmod(path.c_str(), mode);
}

Result<core::Json> run(std::string_view name) {
  core::CommandEnv env;
  return testing::run_command(page_commands(), name, core::Json::object(), env);
}

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The release host on `address` (127.0.0.1 unless told): serves `body` with `status` on
// the release path, or sends it on to another place, or stalls after its first bytes
// until it is stopped; records the User-Agent of each request.
class FakeReleaseHost {
 public:
  explicit FakeReleaseHost(const std::string& address = "127.0.0.1") : address_(address) {
    server_.Get(kReleasePath, [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      agents_.push_back(req.get_header_value("User-Agent"));
      if (!location_.empty()) {
        res.set_redirect(location_, 302);
        return;
      }
      if (stall_) {
        // Promises a whole release, sends a first kilobyte and then nothing more.
        res.set_content_provider(5'000'000, "application/octet-stream",
                                 [this](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset == 0) return sink.write(std::string(1000, 's').data(), 1000);
                                   std::unique_lock wait(mutex_);
                                   stopped_cv_.wait(wait, [this] { return stopped_; });
                                   return false;
                                 });
        return;
      }
      res.status = status_;
      res.set_content(body_, "application/octet-stream");
    });
    port_ = server_.bind_to_any_port(address_);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~FakeReleaseHost() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    stopped_cv_.notify_all();
    server_.stop();
    thread_.join();
  }
  void serve(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
    agents_.clear();
  }
  void redirect_to(std::string location) {
    std::lock_guard lock(mutex_);
    location_ = std::move(location);
    agents_.clear();
  }
  void stall() {
    std::lock_guard lock(mutex_);
    stall_ = true;
    agents_.clear();
  }
  std::vector<std::string> agents() {
    std::lock_guard lock(mutex_);
    return agents_;
  }
  std::string host() const { return "http://" + address_ + ":" + std::to_string(port_); }

 private:
  std::string address_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable stopped_cv_;
  bool stopped_ = false;
  int status_ = 200;
  std::string body_;
  std::string location_;
  bool stall_ = false;
  std::vector<std::string> agents_;
};

// A file above the size floor that is no real program.
std::string release_bytes(char fill) { return std::string(1'200'000, fill) + "#release"; }

class CloudflaredDownloadTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    no_curl_ = make_temp_dir("no-curl");
    ::unsetenv("TARVO_CLOUDFLARED_SHA256");
  }
  void TearDown() override {
    set_cloudflared_download_limits_for_testing({});
    ::unsetenv("TARVO_CLOUDFLARED_SHA256");
    AppDataTest::TearDown();
  }
  std::string scratch() const { return cloudflared_path().value() + ".download"; }
  std::string no_curl_;
  FakeReleaseHost host_;
};

TEST_F(CloudflaredDownloadTest, TriesCheckAndInstall) {
  const std::string good = release_bytes('g');
  const std::string good_digest = sha256_of(good);
  const std::string other_digest = sha256_of("something else");
  const std::string real_path = std::getenv("PATH");
  // A curl that only records its arguments and fails, so the in-process client follows.
  const std::string fake_curl_dir = make_temp_dir("fake-curl");
  const std::string fake_args = fake_curl_dir + "/args";
  write_file(fake_curl_dir + "/curl", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + fake_args + "\nexit 7\n", 0755);

  struct Row {
    const char* name;
    const std::string& path_env;
    int status;
    std::string body;
    std::string digest;
    std::string error;   // empty: accepted
    bool by_curl;        // the request came from curl (its User-Agent)
  } rows[] = {
      {"curl fetches the good file", real_path, 200, good, good_digest, "", true},
      {"no curl on PATH: the in-process client", no_curl_, 200, good, good_digest, "", false},
      {"a failing curl: the in-process client", fake_curl_dir, 200, good, good_digest, "", false},
      {"wrong digest: deleted and refused", real_path, 200, good, other_digest,
       fmt::format("Hash-Mismatch: erwartet={}, tatsaechlich={}. Datei geloescht.", other_digest, good_digest), true},
      // curl's 404 does not count; the in-process client then names the page's size.
      {"a 404 page", real_path, 404, "Not Found", good_digest, "Download mit unplausibler Groesse: 9 Bytes", true},
      {"a 404 page of plausible size", no_curl_, 404, good, good_digest, "Download fehlgeschlagen: HTTP-Status 404",
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::remove(cloudflared_path().value().c_str());
    host_.serve(row.status, row.body);
    ScopedEnv path("PATH", row.path_env);
    ScopedEnv release("TARVO_CLOUDFLARED_HOST", host_.host());
    ScopedEnv digest("TARVO_CLOUDFLARED_SHA256", row.digest);
    auto answer = run("download_cloudflared");
    if (row.error.empty()) {
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_TRUE(answer->is_null());
      EXPECT_EQ(read_text(cloudflared_path().value()), good);
      // Executable for its owner alone: its path goes through the app-data folder, which
      // is the user's alone.
      EXPECT_EQ(file_mode(cloudflared_path().value()), 0700u);
      EXPECT_EQ(run("check_cloudflared").value(), true);
    } else {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), row.error);
      EXPECT_FALSE(exists(cloudflared_path().value()));
      EXPECT_EQ(run("check_cloudflared").value(), false);
    }
    EXPECT_FALSE(exists(scratch()));  // never left behind, never made executable
    auto agents = host_.agents();
    ASSERT_FALSE(agents.empty());
    EXPECT_EQ(agents.front().starts_with("curl/"), row.by_curl) << agents.front();
  }
  // The fake curl got an argument vector, no shell line: plain http only for the
  // loopback test host, every redirect on https, and the time limits.
  EXPECT_EQ(read_text(fake_args),
            fmt::format("-L\n--proto\n=http,https\n--proto-redir\n=https\n--connect-timeout\n30\n--speed-limit\n"
                        "1024\n--speed-time\n60\n--silent\n--show-error\n--write-out\n%{{http_code}}\n-o\n{}\n{}{}\n",
                        scratch(), host_.host(), kReleasePath));
}

// The release host sends the download on to plain http on another host (127.0.0.2, a
// loopback address that is not the test host's): neither curl nor the in-process client
// goes there, and nothing is kept.
TEST_F(CloudflaredDownloadTest, RedirectToPlainHttpElsewhereIsRefused) {
  const std::string good = release_bytes('g');
  FakeReleaseHost elsewhere("127.0.0.2");
  elsewhere.serve(200, good);
  const std::string target = elsewhere.host() + kReleasePath;
  host_.redirect_to(target);
  ScopedEnv release("TARVO_CLOUDFLARED_HOST", host_.host());
  ScopedEnv digest("TARVO_CLOUDFLARED_SHA256", sha256_of(good));
  const std::string real_path = std::getenv("PATH");
  for (const std::string& path_env : {real_path, no_curl_}) {
    SCOPED_TRACE(path_env);
    host_.redirect_to(target);
    ScopedEnv path("PATH", path_env);
    auto answer = run("download_cloudflared");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(),
              "Download fehlgeschlagen: Unverschluesselte Verbindung nur zu 127.0.0.1 erlaubt: " + target);
    EXPECT_TRUE(elsewhere.agents().empty());
    EXPECT_FALSE(exists(cloudflared_path().value()));
    EXPECT_FALSE(exists(scratch()));
    auto agents = host_.agents();
    // curl when it is on PATH, then the in-process client.
    ASSERT_EQ(agents.size(), path_env == real_path ? 2u : 1u);
    EXPECT_EQ(agents.front().starts_with("curl/"), path_env == real_path) << agents.front();
  }
}

// A release host that stops sending after its first kilobyte: with the low-speed window
// shortened to a second, curl gives up, the in-process client too, and the download ends
// with the reason.
TEST_F(CloudflaredDownloadTest, StalledDownloadEnds) {
  set_cloudflared_download_limits_for_testing({std::chrono::seconds(30), 1024, std::chrono::seconds(1)});
  host_.stall();
  ScopedEnv release("TARVO_CLOUDFLARED_HOST", host_.host());
  ScopedEnv digest("TARVO_CLOUDFLARED_SHA256", sha256_of(release_bytes('g')));
  const std::string real_path = std::getenv("PATH");
  for (const std::string& path_env : {real_path, no_curl_}) {
    SCOPED_TRACE(path_env);
    host_.stall();
    ScopedEnv path("PATH", path_env);
    auto answer = run("download_cloudflared");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Download fehlgeschlagen: Verbindung stockt: weniger als 1024 Bytes in 1 s");
    EXPECT_FALSE(exists(cloudflared_path().value()));
    EXPECT_FALSE(exists(scratch()));
    EXPECT_EQ(host_.agents().size(), path_env == real_path ? 2u : 1u);
  }
}

TEST_F(CloudflaredDownloadTest, PlantedFilesAndSettings) {
  const std::string good = release_bytes('g');
  host_.serve(200, good);
  ScopedEnv release("TARVO_CLOUDFLARED_HOST", host_.host());

  // No digest set: nothing is fetched, nothing is trusted.
  write_file(cloudflared_path().value(), good, 0755);
  auto answer = run("download_cloudflared");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(),
            "Erwartete SHA-256 von cloudflared ist nicht gesetzt (Einstellung cloudflared_sha256 oder "
            "TARVO_CLOUDFLARED_SHA256)");
  EXPECT_TRUE(host_.agents().empty());
  EXPECT_EQ(run("check_cloudflared").value(), false);
  EXPECT_TRUE(exists(cloudflared_path().value()));  // not judged without a digest

  {
    ScopedEnv digest("TARVO_CLOUDFLARED_SHA256", "abc");
    EXPECT_EQ(run("download_cloudflared").error(), "Erwartete SHA-256 von cloudflared ist ungueltig: abc");
  }
  // The settings file serves when the environment does not; upper case is accepted.
  std::string upper = sha256_of(good);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  write_app_file("tarvo-settings.json", R"({"cloudflared_sha256": ")" + upper + R"("})");
  EXPECT_EQ(run("check_cloudflared").value(), true);

  // A planted file with other content is logged, deleted and fetched again.
  write_file(cloudflared_path().value(), "#!/bin/sh\ntouch planted-ran\n", 0755);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(run("download_cloudflared"));
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[TARVO] cloudflared lokal hash-mismatch: Hash-Mismatch: erwartet="), std::string::npos) << log;
  EXPECT_EQ(read_text(cloudflared_path().value()), good);

  // A link planted at the name: the link goes, its target stays.
  const std::string target = root() + "/precious";
  write_file(target, "keep me");
  std::remove(cloudflared_path().value().c_str());
  ASSERT_EQ(::symlink(target.c_str(), cloudflared_path().value().c_str()), 0);
  EXPECT_EQ(run("check_cloudflared").value(), false);
  EXPECT_FALSE(exists(cloudflared_path().value()));
  EXPECT_EQ(read_text(target), "keep me");
  // A folder at the name is no client.
  ASSERT_EQ(::mkdir(cloudflared_path().value().c_str(), 0755), 0);
  auto verified = verify_cloudflared(cloudflared_path().value());
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error(), "Verify-Read fehlgeschlagen: Is a directory");
  ::rmdir(cloudflared_path().value().c_str());

  // Only https, or http to 127.0.0.1.
  for (const char* bad : {"http://example.com", "http://127.0.0.1.example.com", "ftp://127.0.0.1", ""}) {
    ScopedEnv host("TARVO_CLOUDFLARED_HOST", "x");
    write_app_file("tarvo-settings.json",
                   core::to_compact_json(core::Json{{"cloudflared_sha256", upper},
                                                    {"cloudflared_download_host", bad}}));
    ::unsetenv("TARVO_CLOUDFLARED_HOST");
    auto address = cloudflared_download_address();
    if (*bad == '\0') {
      EXPECT_EQ(address.value(), std::string("https://github.com") + kReleasePath);  // the default
    } else {
      EXPECT_EQ(address.error(), std::string("Ungueltige Download-Adresse: ") + bad);
    }
  }
}

TEST(TunnelAddressLine, FramedAddressesAndOtherLines) {
  struct Row {
    const char* line;
    const char* address;  // nullptr: none
  } rows[] = {
      {"2025-10-01T10:00:00Z INF |  https://abc-def.trycloudflare.com                                 |",
       "https://abc-def.trycloudflare.com"},
      {"INF Requesting new quick Tunnel on trycloudflare.com...", nullptr},  // no https://
      {"INF +--------------------------------------------------------------------------------------------+",
       nullptr},
      {"see \"https://x.trycloudflare.com\" now", "https://x.trycloudflare.com"},
      {"INF |  https://abc.TryCloudflare.com  |", nullptr},  // the domain is matched as written
      // The domain only in the path or as a look-alike host is no tunnel address.
      {"https://evil.example/?x=trycloudflare.com", nullptr},
      {"https://eviltrycloudflare.com", nullptr},
      {"https://trycloudflare.com.evil.example", nullptr},
      {"https://trycloudflare.com", "https://trycloudflare.com"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    auto address = tunnel_address_in_line(row.line, "trycloudflare.com");
    if (row.address == nullptr) {
      EXPECT_FALSE(address) << *address;
    } else {
      ASSERT_TRUE(address);
      EXPECT_EQ(*address, row.address);
    }
  }
}

class ChatgptTunnelTest : public testing::RemoteModesTest {
 protected:
  void SetUp() override {
    RemoteModesTest::SetUp();
    ::setenv("TARVO_QUICK_TUNNEL_DOMAIN", "tunnel.test", 1);
    args_file_ = root() + "/client-args";
    ::setenv("FAKE_CLIENT_ARGS", args_file_.c_str(), 1);
  }
  void TearDown() override {
    set_tunnel_address_limit_for_testing(std::chrono::milliseconds(0));
    ::unsetenv("TARVO_QUICK_TUNNEL_DOMAIN");
    ::unsetenv("TARVO_CLOUDFLARED_SHA256");
    ::unsetenv("FAKE_CLIENT_ARGS");
    RemoteModesTest::TearDown();
  }
  // Puts `script` in place as the client, with its digest as the expected one.
  void install_client(const std::string& script) {
    write_file(cloudflared_path().value(), script, 0755);
    ::setenv("TARVO_CLOUDFLARED_SHA256", sha256_of(script).c_str(), 1);
  }
  std::string args_file_;
};

// Prints its arguments to $FAKE_CLIENT_ARGS, the address framed by bars and blanks to
// stderr as the real client does, goes on logging, more than a pipe holds (a closed pipe
// would kill it with SIGPIPE, one nobody reads would hold it at a line), and then stays
// up as a program of another name.
const char* kAnnouncingClient =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$@\" > \"$FAKE_CLIENT_ARGS\"\n"
    "echo 'INF Requesting new quick Tunnel on tunnel.test...' >&2\n"
    "echo 'INF +------------------------------------------+' >&2\n"
    "echo 'INF |  https://quiet-river-1234.tunnel.test     |' >&2\n"
    "i=0\n"
    "while [ $i -lt 3000 ]; do i=$((i+1)); echo \"INF later line $i of the edge connection's log\" >&2; done\n"
    "exec sleep 300\n";

// Whether the client has come to its last line, the "exec sleep" after its later log
// lines, or has ended before.
bool past_later_lines(uint32_t pid) {
  if (!process_running(pid)) return true;
  return testing::file_text("/proc/" + std::to_string(pid) + "/cmdline").starts_with("sleep");
}

TEST_F(ChatgptTunnelTest, StartSharesTheServerAndStopReaps) {
  install_client(kAnnouncingClient);
  EXPECT_TRUE(run("get_chatgpt_tunnel_url")->is_null());
  EXPECT_EQ(run("is_chatgpt_tunnel_active").value(), false);

  ::testing::internal::CaptureStderr();
  auto address = run("start_chatgpt_tunnel");
  std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(address) << address.error();
  const std::string token = read_or_create_chatgpt_token();
  EXPECT_EQ(*address, "https://quiet-river-1234.tunnel.test/mcp/" + token);
  EXPECT_EQ(run("get_chatgpt_tunnel_url").value(), *address);
  EXPECT_EQ(run("is_chatgpt_tunnel_active").value(), true);
  EXPECT_NE(log.find("[TARVO] ChatGPT Tunnel aktiv: https://quiet-river-1234.tunnel.test/mcp/********\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find(token), std::string::npos);
  EXPECT_EQ(read_text(args_file_), fmt::format("tunnel\n--url\nhttp://localhost:{}\n--no-autoupdate\n"
                                               "--http-host-header\nlocalhost\n",
                                               port_));
  auto tunnel = chatgpt_tunnel_record();
  ASSERT_TRUE(tunnel);
  // Still up after its later log lines: its error output is drained, not closed.
  EXPECT_TRUE(testing::comes_within(10, [&] { return past_later_lines(tunnel->tunnel_pid); }));
  EXPECT_TRUE(process_running(tunnel->tunnel_pid));
  EXPECT_EQ(read_text("/proc/" + std::to_string(tunnel->server_pid) + "/cmdline").find(token), std::string::npos);
  EXPECT_EQ(read_text("/proc/" + std::to_string(tunnel->tunnel_pid) + "/cmdline").find(token), std::string::npos);

  // The local mode reuses the tunnel's server instead of a second one on the same port.
  ASSERT_TRUE(run("start_chatgpt_local"));
  EXPECT_EQ(chatgpt_local_record()->pid, tunnel->server_pid);
  // Stopping the tunnel keeps the server for the local mode.
  EXPECT_TRUE(run("stop_chatgpt_tunnel")->is_null());
  EXPECT_TRUE(process_gone(tunnel->tunnel_pid));
  EXPECT_FALSE(process_gone(tunnel->server_pid));
  EXPECT_EQ(run("is_chatgpt_local_active").value(), true);
  EXPECT_TRUE(run("get_chatgpt_tunnel_url")->is_null());

  // And the other way round: a new tunnel joins the local server; stopping the local mode
  // keeps it for the tunnel; stopping both ends it.
  ASSERT_TRUE(run("start_chatgpt_tunnel"));
  auto second = chatgpt_tunnel_record();
  EXPECT_EQ(second->server_pid, tunnel->server_pid);
  ASSERT_TRUE(run("start_chatgpt_tunnel"));  // a second start ends the first client
  EXPECT_TRUE(process_gone(second->tunnel_pid));
  auto third = chatgpt_tunnel_record();
  EXPECT_TRUE(run("stop_chatgpt_local")->is_null());
  EXPECT_FALSE(process_gone(third->server_pid));
  EXPECT_TRUE(run("stop_chatgpt_tunnel")->is_null());
  EXPECT_TRUE(process_gone(third->server_pid));
  EXPECT_TRUE(process_gone(third->tunnel_pid));
}

TEST_F(ChatgptTunnelTest, ClientsWithoutAnAddress) {
  struct Row {
    const char* name;
    const char* script;
    std::chrono::milliseconds limit;
  } rows[] = {
      // Its output ends at once: the timeout text at once, not after the limit.
      {"exits at once", "#!/bin/sh\necho 'INF starting' >&2\nexit 0\n", std::chrono::milliseconds(0)},
      {"stays up silent", "#!/bin/sh\nexec sleep 300\n", std::chrono::milliseconds(500)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    install_client(row.script);
    set_tunnel_address_limit_for_testing(row.limit);
    auto before = std::chrono::steady_clock::now();
    auto answer = run("start_chatgpt_tunnel");
    auto took = std::chrono::steady_clock::now() - before;
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Timeout: Cloudflare Tunnel-URL nicht erhalten. Internetverbindung vorhanden?");
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_EQ(run("is_chatgpt_tunnel_active").value(), false);
    EXPECT_EQ(run("is_chatgpt_local_active").value(), false);
  }
}

TEST_F(ChatgptTunnelTest, AnUncheckedClientNeverRuns) {
  // A file planted at the client's name whose digest is not the expected one: the worker
  // deletes it and tries to fetch the real one (from a closed port here), never running it.
  const std::string marker = root() + "/planted-ran";
  write_file(cloudflared_path().value(), "#!/bin/sh\ntouch " + marker + "\nexec sleep 300\n", 0755);
  ::setenv("TARVO_CLOUDFLARED_SHA256", sha256_of("the real client").c_str(), 1);
  ScopedEnv host("TARVO_CLOUDFLARED_HOST", "http://127.0.0.1:" + std::to_string(testing::free_loopback_port()));
  ScopedEnv path("PATH", make_temp_dir("empty-path"));
  auto answer = run("start_chatgpt_tunnel");
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with(
      "Das Cloudflare-Hilfsprogramm konnte nicht geladen werden (Internetverbindung?): Download fehlgeschlagen: "))
      << answer.error();
  EXPECT_FALSE(exists(marker));
  EXPECT_FALSE(exists(cloudflared_path().value()));
  EXPECT_EQ(run("is_chatgpt_local_active").value(), false);
}

// Without a valid expected digest no client can be trusted: the worker says which setting
// is missing or wrong instead of blaming the connection, and fetches nothing (the host is
// a closed port; a try to reach it would be another text).
TEST_F(ChatgptTunnelTest, AMissingDigestNamesTheSettingNotTheNetwork) {
  ScopedEnv host("TARVO_CLOUDFLARED_HOST", "http://127.0.0.1:" + std::to_string(testing::free_loopback_port()));
  const struct {
    const char* name;
    std::optional<std::string> digest;
    std::string expected;
  } rows[] = {
      {"unset", std::nullopt,
       "Das Cloudflare-Hilfsprogramm kann nicht geprueft werden: Erwartete SHA-256 von cloudflared ist nicht gesetzt "
       "(Einstellung cloudflared_sha256 oder TARVO_CLOUDFLARED_SHA256)"},
      {"not hexadecimal", "xyz",
       "Das Cloudflare-Hilfsprogramm kann nicht geprueft werden: Erwartete SHA-256 von cloudflared ist ungueltig: xyz"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.digest) ::setenv("TARVO_CLOUDFLARED_SHA256", row.digest->c_str(), 1); else ::unsetenv("TARVO_CLOUDFLARED_SHA256");
    auto answer = run("start_chatgpt_tunnel");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), row.expected);
    EXPECT_EQ(answer.error().find("Internetverbindung"), std::string::npos);
    EXPECT_FALSE(exists(cloudflared_path().value()));
    EXPECT_EQ(run("is_chatgpt_local_active").value(), false);
  }
}

}  // namespace
}  // namespace tarvo::connect
