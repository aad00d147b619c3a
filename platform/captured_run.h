// Running a program to its end with its output captured: the whole task of a one-off
// child (an app's set-up command) whose result is its exit and what it wrote. The program
// runs directly from its argument vector (looked up in PATH, never through a shell), in a
// process group of its own, with standard input on /dev/null. Its output is read while it
// runs, so a chatty child never blocks on a full pipe, and only a bounded head of each
// stream is kept; a run past its time limit is ended with its whole group.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/result.h"

namespace tarvo::platform {

struct CapturedRun {
  ChildExit exit;             // how it ended; meaningless when timed_out
  bool timed_out = false;     // the limit passed first: the group was killed and reaped
  std::string output;         // the first `keep_bytes` bytes of standard output
  std::string errors;         // the first `keep_bytes` bytes of standard error
};

// Starts `argv` (argv[0] looked up in PATH when it holds no "/"; a name with blanks is one
// name), reads both output streams until they end, then waits for the child; all of it
// within `limit`. Bytes beyond `keep_bytes` per stream are read and dropped. Error: the
// system's text of a start that failed (kind kNotFound for a program that is not there).
Result<CapturedRun> run_captured(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                                 size_t keep_bytes);

}  // namespace tarvo::platform
