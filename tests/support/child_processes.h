// Running one piece of a test in several child processes at once, for the writers that
// must keep a shared file sound while processes race (the activity log's hash chain), or
// in one child ended at a chosen step, as a server killed mid-way; the
// members of a process group and the web processes of a window as /proc lists them;
// waiting for a state of processes.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "tests/support/patience.h"

namespace tarvo::testing {

// Forks `count` children that run body(0) ... body(count - 1) at once, then waits for
// every one; each must end normally with status 0. A child leaves through _exit, so
// nothing of its copy of the test (fixtures, gtest's results) runs twice.
inline void run_in_child_processes(int count, const std::function<void(int)>& body) {
  std::vector<pid_t> children;
  for (int p = 0; p < count; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      body(p);
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

// Runs `body` in a forked child whose I/O fault seam (platform/files.h) stops it for good
// at the first step that `stops_at` names (an operation and its path), as a process that
// is ended mid-way: once the child stands there, it is sent `signal` and reaped. A child
// that never reaches the step fails the test.
inline void end_child_at(const std::function<bool(std::string_view op, const std::string& path)>& stops_at,
                         const std::function<void()>& body, int signal) {
  int there[2];
  ASSERT_EQ(::pipe(there), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(there[0]);
    platform::set_io_fault_for_testing([&](std::string_view op, const std::string& path) {
      if (stops_at(op, path)) {
        (void)!::write(there[1], "s", 1);
        for (;;) ::pause();
      }
      return false;
    });
    body();
    ::_exit(1);
  }
  ::close(there[1]);
  char byte = 0;
  const bool stopped = ::read(there[0], &byte, 1) == 1;
  ::close(there[0]);
  if (stopped) ::kill(child, signal);
  EXPECT_EQ(::waitpid(child, nullptr, 0), child);
  EXPECT_TRUE(stopped) << "the child ended before the step it was to stop at";
}

// One process as /proc/<pid>/stat gives it: its number, its state letter ('Z' for one
// that has ended and is not yet reaped), its parent and its process group.
struct ProcessEntry {
  pid_t pid = 0;
  char state = 0;
  pid_t ppid = 0;
  pid_t pgrp = 0;
};

// Every process /proc lists at this moment (one that ends meanwhile is passed over).
inline std::vector<ProcessEntry> process_entries() {
  std::vector<ProcessEntry> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    // pid (comm) state ppid pgrp ...: the name may hold blanks, so read after its ")".
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    ProcessEntry process{.pid = static_cast<pid_t>(std::stoi(name))};
    rest >> process.state >> process.ppid >> process.pgrp;
    out.push_back(process);
  }
  return out;
}

// The processes of process group `group`, read from /proc. With `with_zombies` an unreaped
// child counts too, since it still holds its number; without, only those that still run.
inline std::vector<pid_t> process_group_members(pid_t group, bool with_zombies) {
  std::vector<pid_t> out;
  for (const ProcessEntry& process : process_entries()) {
    if (process.pgrp == group && (with_zombies || process.state != 'Z')) out.push_back(process.pid);
  }
  return out;
}

// The running WebKit web processes that `parent` started (the pages of its web views), read
// from /proc by their program's file name.
inline std::vector<pid_t> web_processes_of(pid_t parent) {
  std::vector<pid_t> out;
  for (const ProcessEntry& process : process_entries()) {
    if (process.ppid != parent || process.state == 'Z') continue;
    std::ifstream cmdline(std::filesystem::path("/proc") / std::to_string(process.pid) / "cmdline");
    std::string program;
    std::getline(cmdline, program, '\0');
    if (std::filesystem::path(program).filename() == "WebKitWebProcess") out.push_back(process.pid);
  }
  return out;
}

// Waits for `done` (a reaper or the adopter of a killed process acts a moment later); the
// generous bound, stretched by the load, only keeps a broken run from hanging.
template <class Check>
bool comes_true(Check done) {
  return comes_within(30, done);
}

}  // namespace tarvo::testing
