// Running one piece of a test in several child processes at once, for the writers that
// must keep a shared file sound while processes race (the activity log's hash chain).
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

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

}  // namespace tarvo::testing
