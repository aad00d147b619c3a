// The tarvo binary of this build started in remote mode for a test, with its stderr in a
// file the test reads, plus a free port on 127.0.0.1 to start it on.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "connect/chatgpt_local.h"
#include "connect/chatgpt_tunnel.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/patience.h"

extern char** environ;

namespace tarvo::testing {

// A port that was free a moment ago (bound to port 0, read back, closed).
inline uint16_t free_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

inline std::string tarvo_binary() {
  const char* path = std::getenv("TARVO_BINARY");
  return path != nullptr ? path : "";
}

// A test of the desktop side's remote modes: their shared server is this build's tarvo
// on a free port (without the seam the worker would start the test binary itself, which
// runs these tests again; and 9801 may be taken). Both modes are stopped afterwards.
class RemoteModesTest : public AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    ASSERT_FALSE(tarvo_binary().empty()) << "TARVO_BINARY is not set";
    port_ = free_loopback_port();
    connect::set_chatgpt_local_launch_for_testing(tarvo_binary(), port_);
  }
  void TearDown() override {
    connect::stop_chatgpt_tunnel();
    connect::stop_chatgpt_local();
    connect::set_chatgpt_local_launch_for_testing("", 0);
    AppDataTest::TearDown();
  }
  uint16_t port_ = 0;
};

class RemoteProcess {
 public:
  // Starts `tarvo --mcp-remote ARGS` with the test's environment plus `env` ("NAME=value"
  // entries; an entry "NAME" alone removes that variable), stderr into `stderr_path`.
  RemoteProcess(const std::vector<std::string>& args, const std::vector<std::string>& env, std::string stderr_path)
      : stderr_path_(std::move(stderr_path)) {
    std::vector<std::string> argv{tarvo_binary(), "--mcp-remote"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envs;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry(*e);
      bool dropped = false;
      for (const std::string& extra : env) {
        std::string name = extra.substr(0, extra.find('='));
        if (entry.rfind(name + "=", 0) == 0) dropped = true;
      }
      if (!dropped) envs.push_back(entry);
    }
    for (const std::string& extra : env) {
      if (extra.find('=') != std::string::npos) envs.push_back(extra);
    }
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : envs) e.push_back(s.data());
    e.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, a[0], &actions, nullptr, a.data(), e.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~RemoteProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  RemoteProcess(const RemoteProcess&) = delete;
  RemoteProcess& operator=(const RemoteProcess&) = delete;

  std::string stderr_text() const { return file_text(stderr_path_); }
  pid_t pid() const { return pid_; }

  // Waits (up to patience(20) s) until stderr holds `text`; false when it never came or
  // the process ended first.
  bool wait_for(const std::string& text) {
    (void)comes_within(20, [&] {
      if (stderr_text().find(text) != std::string::npos) return true;
      if (!exited_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
      return exited_;
    });
    return stderr_text().find(text) != std::string::npos;
  }

  // Waits for the process to end; its exit code (-1 when killed by a signal).
  int exit_code() {
    if (!exited_) ::waitpid(pid_, &status_, 0);
    exited_ = true;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  std::string stderr_path_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
};

}  // namespace tarvo::testing
