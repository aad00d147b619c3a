/*
 * Drains a child's two output pipes in one poll loop, then collects its exit, with a single
 * deadline over both phases. Leaving the loop with a pipe still open counts as running out of
 * time.
 */
#include "platform/captured_run.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tarvo::platform {
namespace {

// Reads what is there from one stream: false once it ended (or failed).
bool read_some(int fd, std::string& kept, size_t keep_bytes) {
  char chunk[65536];
  ssize_t got = ::read(fd, chunk, sizeof chunk);
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) return false;
  // Once the head is full, reading goes on without keeping: with keep_bytes 10, 8 bytes kept and 5
  // read, 2 are appended and 3 dropped.
  const size_t room = keep_bytes > kept.size() ? keep_bytes - kept.size() : 0;
  kept.append(chunk, std::min(room, static_cast<size_t>(got)));
  return true;
}

}  // namespace

Result<CapturedRun> run_captured(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                                 size_t keep_bytes) {
  ChildOptions options;
  options.pipe_stdout = true;
  options.pipe_stderr = true;
  options.search_path = true;
  auto started = ChildProcess::start(argv, options);
  if (!started) return started.failure();
  ChildProcess child = std::move(*started);
  PipeEnd out = child.take_stdout();
  PipeEnd err = child.take_stderr();

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  auto left = [&] {
    // Clamped at 0 because poll takes a negative timeout as no limit at all.
    return std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
  };
  CapturedRun run;
  while (out.is_open() || err.is_open()) {
    pollfd entries[2] = {{out.fd(), POLLIN, 0}, {err.fd(), POLLIN, 0}};
    const int ready = ::poll(entries, 2, static_cast<int>(left()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;  // the limit passed (or poll failed): end the child below
    // A closed pipe stays in the list with -1, which poll passes over.
    if (entries[0].revents != 0 && !read_some(out.fd(), run.output, keep_bytes)) out.close();
    // Tested against 0, not POLLIN, since a hang-up can arrive as POLLHUP alone; the empty read
    // then closes the pipe.
    if (entries[1].revents != 0 && !read_some(err.fd(), run.errors, keep_bytes)) err.close();
  }
  std::optional<ChildExit> ended;
  // A child may close both streams and run on, so it gets only the time still left.
  if (!out.is_open() && !err.is_open()) ended = child.wait_for_end(std::chrono::milliseconds(left()));
  if (!ended) {
    child.kill_and_reap();
    run.timed_out = true;
    return run;
  }
  run.exit = *ended;
  return run;
}

}  // namespace tarvo::platform
