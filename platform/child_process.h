// Child processes that a Tarvo process starts and later ends itself: the program and its
// arguments run directly (no shell ever parses them), in a process group of their own,
// with standard input, output and error on /dev/null or, when asked, on pipes towards the
// caller (start_piped_child for an app's input and output). A ChildProcess owns its child: it keeps
// a pidfd and never waits for the child until it ends it, so the number it signals can
// never have been handed to another process in between. Destroying a ChildProcess that
// still owns a child ends that child.
//
// A child started by start_piped_child is also ended when this process ends without
// ending it (kill -9 included): its direct child is a small guard, a copy of this
// process that runs nothing else, leads the group, starts the program in it and waits
// on a pipe whose only writer is this process. When that pipe closes, the guard ends
// the program, reaps it and ends the group with itself. The program dies with the guard
// (a death signal), should the guard be killed alone; the rest of its group is then
// ended from here when the child is ended or reaped, which the unreaped guard makes
// safe: until it is reaped, its number names that group and no other. Out of reach: a
// process the program moved into another group or session (setsid, setpgid), and what
// the program hands to other services to start.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/descriptor.h"
#include "platform/result.h"

namespace tarvo::platform {

// One end of a pipe towards a child, owned: closed when destroyed. Opened close-on-exec,
// so no other child started meanwhile inherits it.
using PipeEnd = Descriptor;

// How ChildProcess::start runs a child beyond its argument vector.
struct ChildOptions {
  // The file that runs; empty: argv[0]. A program checked through an open descriptor is
  // run as that descriptor's path ("/proc/self/fd/N") with `keep_descriptor` N, so that
  // exactly the checked file runs, whatever its name leads to by then.
  std::string program;
  // Set or replaced in the parent's environment; values that must not appear on a
  // command line (tokens) travel this way.
  std::vector<std::pair<std::string, std::string>> extra_env;
  bool pipe_stdin = false;   // standard input on a pipe (take_stdin), else /dev/null
  bool pipe_stdout = false;  // standard output on a pipe (take_stdout), else /dev/null
  bool pipe_stderr = false;  // standard error on a pipe (take_stderr), else /dev/null
  bool inherit_stderr = false;  // without pipe_stderr: the parent's own standard error
  // A program name without "/" is looked up in the folders of PATH (posix_spawnp, which
  // never hands a file it cannot execute to /bin/sh); a name with blanks is one name.
  bool search_path = false;
  // A descriptor of ours that stays open in the child under the same number (a script
  // run through /proc/self/fd/N is read by its interpreter through it); -1: none.
  int keep_descriptor = -1;
};

// The path of the first executable regular file named `name` (no "/") in the absolute
// folders of $PATH, in order (an empty or relative entry, which would mean the working
// folder, is passed over); nothing when there is none or PATH is unset.
std::optional<std::string> find_program_on_path(const std::string& name);

// How a child ended: by itself with an exit code, or by a signal.
struct ChildExit {
  int code = 0;    // the exit code (0 to 255) when it ended by itself
  int signal = 0;  // the signal that ended it; 0 when it ended by itself
};

struct PipedChild;

class ChildProcess {
 public:
  // Starts `argv[0]` (a path; PATH is not searched) with `argv` and the parent's
  // environment, in which each `extra_env` pair (name, value) is set or replaced; values
  // that must not appear on a command line (tokens) travel this way. Ignored signals are
  // reset to their defaults in the child. Error: the system's text.
  static Result<ChildProcess> start(const std::vector<std::string>& argv,
                                    const std::vector<std::pair<std::string, std::string>>& extra_env = {});
  // The same with `options` (above). Error: the system's text.
  static Result<ChildProcess> start(const std::vector<std::string>& argv, const ChildOptions& options);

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
  // A guarded child (start_piped_child) is told through its pipe instead, and ends its
  // group itself; one that has not ended after 5 s is killed from here. Either way the
  // group is ended from here too before the guard is reaped, so the program's helpers do
  // not outlive a guard that was killed alone.
  void kill_and_reap();

  // Waits until the child ends on its own and reaps it: its exit code, or 128 plus the
  // signal that ended it; -1 when it was already ended here. (A guarded child's guard
  // never ends on its own; its program's end shows as the end of its output. A guard
  // that was killed has its group ended before it is reaped, here and in wait_for_end.)
  int wait_for_exit();

  // Waits at most `limit` for the child to end on its own, then reaps it and answers how
  // it ended. Nothing when the limit passed first (the child runs on, still owned here)
  // or when it was already ended here.
  std::optional<ChildExit> wait_for_end(std::chrono::milliseconds limit);

  // Sends SIGKILL to the child and its process group without waiting (a guarded child:
  // closes its pipe, and the guard does so at once; a guard that has already ended has
  // its group ended from here): the child stays unreaped (its number reserved) until
  // kill_and_reap or the destructor. For a caller that must end a child at once but reaps
  // it later on another thread. Never fails.
  void kill_group();

  // The read ends of the pipes asked for in ChildOptions, handed over once (an empty
  // PipeEnd afterwards or when none was asked for).
  PipeEnd take_stdin() { return std::move(stdin_); }
  PipeEnd take_stdout() { return std::move(stdout_); }
  PipeEnd take_stderr() { return std::move(stderr_); }

 private:
  friend Result<PipedChild> start_piped_child(const std::vector<std::string>& argv,
                                              const std::vector<std::pair<std::string, std::string>>& extra_env);

  ChildProcess(uint32_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  // Waits until the child has ended, ends a guard's group, reaps the child and lets go of
  // its handle; how it ended.
  ChildExit reap();
  uint32_t pid_ = 0;
  int pidfd_ = -1;
  bool guarded_ = false;  // started by start_piped_child: the child is the guard
  PipeEnd lifeline_;      // the guard's pipe, this process's only writer
  PipeEnd stdin_;
  PipeEnd stdout_;
  PipeEnd stderr_;
};

// A child started with pipes: its standard input is written through `input`, its
// standard output read through `output`; its standard error is the parent's own.
struct PipedChild {
  ChildProcess process;
  PipeEnd input;
  PipeEnd output;
};

// Starts the program `argv[0]` with `argv` directly, never through a shell: a name
// without "/" is looked up in the folders of PATH as posix_spawnp does (a name with
// blanks is one program name; a file that is no program is never handed to a shell),
// one with "/" is taken as a path. Environment as ChildProcess::start; own process
// group, led by the guard described at the top, which ends the group when this process
// ends; ignored signals reset. `process` is the guard. Error: the system's text (e.g. "No
// such file or directory" when no such program is found, "Permission denied" when it
// cannot be executed).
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
