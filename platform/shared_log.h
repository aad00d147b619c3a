// Tasks on a line-oriented file that several processes append to: an exclusive advisory
// lock held on a lock file beside it (flock, released when the holder ends or dies),
// appending one whole line, and reading the file's last non-blank line without reading
// the whole file. Below a private folder (platform/private_folder.h) none of them follows
// a link or opens another user's file: they fail with its refusal.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tarvo::platform {

// Holds an exclusive flock on `lock_path` (created when missing: 0644, or 0600 in a
// private folder, platform/private_folder.h) until destroyed. Several threads of one
// process each open their own descriptor, so they exclude each other too. A holder that
// ends or dies, kill -9 included, frees the lock: the kernel drops it with the last
// descriptor (children started through child_process.h keep none).
class ExclusiveFileLock {
 public:
  // Waits for other holders as long as they hold it.
  static Result<ExclusiveFileLock> acquire(const std::string& lock_path);
  // Waits at most `limit` by the monotonic clock (clock.h, whose test seam moves it on),
  // trying again at growing intervals of at most 10 ms; a limit of zero tries once.
  // Error of kind kBusy when another holder still has it then: "nach {n} ms noch von
  // einem anderen Prozess gehalten"; else the system's text from opening the lock file.
  static Result<ExclusiveFileLock> acquire_within(const std::string& lock_path, std::chrono::milliseconds limit);
  ExclusiveFileLock(ExclusiveFileLock&& other) noexcept;
  ExclusiveFileLock& operator=(ExclusiveFileLock&&) = delete;
  ~ExclusiveFileLock();

 private:
  explicit ExclusiveFileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Appends `line` and one "\n" in a single write, creating the file (0644, or 0600 in a
// private folder) when missing.
// When the file does not end with "\n" (a writer died mid-line), a "\n" goes first, so
// the line always starts on a line of its own. The folder is not created.
Result<void> append_line(const std::string& path, std::string_view line);

// The last line of the file that is not blank (only ASCII white space), without its line
// end; "" when there is none. Error: the system's text (a missing file among them).
Result<std::string> read_last_line(const std::string& path);
// The same, skipping lines for which `accept` is false; "" when no line is accepted.
Result<std::string> read_last_line(const std::string& path, const std::function<bool(std::string_view)>& accept);

// The file's size in bytes, or nothing when it cannot be read.
std::optional<uint64_t> file_size(const std::string& path);

}  // namespace tarvo::platform
