// Child processes that a Tarvo process starts and later ends itself: the program path
// and its arguments run directly (no shell), in a process group of their own, with
// standard input, output and error on /dev/null. A ChildProcess owns its child: it keeps
// a pidfd and never waits for the child until it ends it, so the number it signals can
// never have been handed to another process in between. Destroying a ChildProcess that
// still owns a child ends that child.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace tarvo::platform {

class ChildProcess {
 public:
  // Starts `argv[0]` (a path; PATH is not searched) with `argv` and the parent's
  // environment, in which each `extra_env` pair (name, value) is set or replaced; values
  // that must not appear on a command line (tokens) travel this way. Ignored signals are
  // reset to their defaults in the child. Error: the system's text.
  static Result<ChildProcess> start(const std::vector<std::string>& argv,
                                    const std::vector<std::pair<std::string, std::string>>& extra_env = {});

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // The child's process id (0 once it was ended).
  uint32_t pid() const { return pid_; }

  // True while the child has not ended (a child that ended on its own but was not yet
  // reaped counts as ended).
  bool running() const;

  // Sends SIGKILL to the child's process group through the kept handle, waits until the
  // child has ended and reaps it. Does nothing once the child was ended; never fails.
  void kill_and_reap();

 private:
  ChildProcess(uint32_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  uint32_t pid_ = 0;
  int pidfd_ = -1;
};

// Starts `program` (a path; PATH is not searched) with `argv` (argv[0] included) and the
// parent's environment as a process that outlives this one and owes it nothing: in a
// session of its own, standard input, output and error on /dev/null (so a pipe that the
// parent's own reader waits on is not held open by it), every other descriptor closed,
// signal mask and dispositions at their defaults. It is started through an intermediate
// process that is reaped before this returns, so it is never this process's child and
// leaves no zombie here. Answers its process id. Error: the system's text (also when the
// program cannot be executed).
Result<uint32_t> start_detached_process(const std::string& program, const std::vector<std::string>& argv);

}  // namespace tarvo::platform
