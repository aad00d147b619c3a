// Standard input and output as the stdio server uses them: reading "\n"-ended lines
// through one fixed buffer with a cap on a line's length, writing whole texts, and the
// process-wide choice that a closed reader of our output is an error to a write, not a
// signal that ends the process. Streams are file descriptors (0 and 1 in the server;
// pipes and files in tests). Reads and writes ask the I/O fault seam of files.h first
// ("stream_read" and "stream_write", with the path "/dev/fd/N").
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace tarvo::platform {

// Makes a write to a pipe or socket whose reader has gone fail with "Broken pipe"
// instead of ending the process with SIGPIPE. For every mode, once at start-up.
void ignore_broken_pipe_signal();

// Writes all of `bytes` to the stream, retrying interrupted and partial writes. Error:
// the system's text (e.g. "Broken pipe").
Result<void> write_to_stream(int fd, std::string_view bytes);

// A signal that ends the waits of every LineReader and stoppable write given its
// descriptor, for a process that must join the threads talking to its children before it
// ends (a child, or a process the child left behind, may hold such a pipe open for ever,
// reading or writing nothing). Once raised it stays raised until cleared.
class StreamStop {
 public:
  StreamStop();
  ~StreamStop();
  StreamStop(const StreamStop&) = delete;
  StreamStop& operator=(const StreamStop&) = delete;
  int descriptor() const { return fd_; }  // -1 when none could be made: then nothing stops
  void raise();
  void clear();  // for tests that go on reading afterwards

 private:
  int fd_ = -1;
};

// write_to_stream that also ends when the StreamStop of `stop_fd` is raised (error: the
// text of ECANCELED, "Operation canceled"), however full the stream is: it waits until
// the stream takes more or the stop is raised, and then writes at most one page, which a
// pipe with room takes without blocking. For pipes towards a child.
Result<void> write_to_stream(int fd, std::string_view bytes, int stop_fd);

// Reads "\n"-ended lines from one stream. The buffer is not a line limit: a line may be
// longer than it and is then assembled from several reads, up to `max_line_bytes`.
class LineReader {
 public:
  enum class Status {
    kLine,     // `line` holds the next line with its "\n" (the input's last line may lack it)
    kTooLong,  // a line of more than max_line_bytes (its "\n" not counted) was read past
               // up to its "\n" or the end of input without being kept; `line` is empty and
               // too_long_bytes() has its length
    kEnd,      // end of input
    kError,    // a read failed, or `stop` was raised (the text of ECANCELED, "Operation
               // canceled"); error() has the system's text
  };

  // `stop_fd`: a StreamStop's descriptor, or -1 for reads that only end with the stream.
  LineReader(int fd, size_t buffer_bytes, size_t max_line_bytes, int stop_fd = -1);

  // Interrupted reads are retried. After kEnd or kError every call answers the same.
  Status next(std::string& line);
  const std::string& error() const { return error_; }
  // The length in bytes (its "\n" not counted) of the line last answered kTooLong.
  size_t too_long_bytes() const { return too_long_bytes_; }

 private:
  bool fill();  // false at end of input or on an error (then error_ is set)

  int fd_;
  int stop_fd_;
  size_t too_long_bytes_ = 0;
  // Left uninitialised: zero-filling 8 MiB would touch every page at each server start,
  // while a read() only touches the pages it fills.
  std::unique_ptr<char[]> buf_;
  size_t buf_size_ = 0;
  size_t max_line_;
  size_t pos_ = 0, len_ = 0;
  bool done_ = false;
  std::string error_;
};

}  // namespace tarvo::platform
