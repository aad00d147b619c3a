// Child processes that a Tarvo process starts and later ends itself: the program and its
// arguments run directly (no shell ever parses them), in a process group of their own,
// with standard input, output and error on /dev/null, or with pipes towards the child
// (start_piped_child). A ChildProcess owns its child: it keeps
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

struct PipedChild;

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

  // Sends SIGKILL to the child and its process group without waiting: the child stays
  // unreaped (its number reserved) until kill_and_reap or the destructor. For a caller
  // that must end a child at once but reaps it later on another thread. Never fails.
  void kill_group();

 private:
  struct Launch;  // the one start routine behind start and start_piped_child
  friend Result<PipedChild> start_piped_child(const std::vector<std::string>& argv,
                                              const std::vector<std::pair<std::string, std::string>>& extra_env);
  ChildProcess(uint32_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  uint32_t pid_ = 0;
  int pidfd_ = -1;
};

// One end of a pipe towards a child, owned: closed when destroyed. Opened close-on-exec,
// so no other child started meanwhile inherits it.
class PipeEnd {
 public:
  PipeEnd() = default;
  explicit PipeEnd(int fd) : fd_(fd) {}
  PipeEnd(PipeEnd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  PipeEnd& operator=(PipeEnd&& other) noexcept;
  PipeEnd(const PipeEnd&) = delete;
  PipeEnd& operator=(const PipeEnd&) = delete;
  ~PipeEnd() { close(); }

  // The descriptor, -1 once closed.
  int fd() const { return fd_; }
  void close();

 private:
  int fd_ = -1;
};

// A child started with pipes: its standard input is written through `input`, its
// standard output read through `output`; its standard error is the parent's own.
struct PipedChild {
  ChildProcess process;
  PipeEnd input;
  PipeEnd output;
};

// Starts the program `argv[0]` with `argv` directly, never through a shell: a name
// without "/" is looked up in the directories of PATH (a name with blanks is one program
// name), one with "/" is taken as a path. Environment as ChildProcess::start; own process
// group; ignored signals reset. Error: the system's text (e.g. "No such file or directory"
// when no such program is found, "Permission denied" when it cannot be executed).
Result<PipedChild> start_piped_child(const std::vector<std::string>& argv,
                                     const std::vector<std::pair<std::string, std::string>>& extra_env = {});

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
