// Standard input and output as the stdio server uses them: reading "\n"-ended lines
// through one fixed buffer with a cap on a line's length, writing whole texts, and the
// process-wide choice that a closed reader of our output is an error to a write, not a
// signal that ends the process. Streams are file descriptors (0 and 1 in the server;
// pipes and files in tests). Reads and writes ask the I/O fault seam of files.h first
// ("stream_read" and "stream_write", with the path "/dev/fd/N").
#pragma once

#include <cstddef>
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

// Reads "\n"-ended lines from one stream. The buffer is not a line limit: a line may be
// longer than it and is then assembled from several reads, up to `max_line_bytes`.
class LineReader {
 public:
  enum class Status {
    kLine,     // `line` holds the next line with its "\n" (the input's last line may lack it)
    kTooLong,  // a line of more than max_line_bytes (its "\n" not counted) was read past
               // up to its "\n" or the end of input without being kept; `line` is empty
    kEnd,      // end of input
    kError,    // a read failed; error() has the system's text
  };

  LineReader(int fd, size_t buffer_bytes, size_t max_line_bytes);

  // Interrupted reads are retried. After kEnd or kError every call answers the same.
  Status next(std::string& line);
  const std::string& error() const { return error_; }

 private:
  bool fill();  // false at end of input or on an error (then error_ is set)

  int fd_;
  std::vector<char> buf_;
  size_t max_line_;
  size_t pos_ = 0, len_ = 0;
  bool done_ = false;
  std::string error_;
};

}  // namespace tarvo::platform
