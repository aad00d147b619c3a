// The two ways a state write fails that a change of the disk must be ready for, for tests
// of the tools that record a protection before they change anything: another Tarvo
// process holding tarvo-state.lock (a forked child holding the lock, as a process that
// hangs between its read and its write would), and the write of the state file itself
// failing (the platform's I/O fault seam on the scratch file's rename, as a full disk
// fails it). Each undoes itself when it goes out of scope.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "core/state_file.h"
#include "platform/files.h"
#include "platform/shared_log.h"

namespace tarvo::testing {

// Holds the state lock in a child process from construction to destruction. Meanwhile
// this process waits for it not at all (the 10 s limit shortened to 0 ms), so a writer
// here fails at once as it would after 10 s.
class StateLockHeldElsewhere {
 public:
  explicit StateLockHeldElsewhere(const std::string& app_dir) {
    int ready[2];
    if (::pipe(ready) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      auto lock = platform::ExclusiveFileLock::acquire(app_dir + "/" + core::kStateLockFile);
      const char got = lock ? '1' : '0';
      (void)!::write(ready[1], &got, 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char got = 0;
    const bool told = pid_ > 0 && ::read(ready[0], &got, 1) == 1;
    ::close(ready[0]);
    if (!told || got != '1') ADD_FAILURE() << "the child did not get the state lock";
    core::set_state_lock_wait_for_testing(std::chrono::milliseconds(0));
  }
  StateLockHeldElsewhere(const StateLockHeldElsewhere&) = delete;
  StateLockHeldElsewhere& operator=(const StateLockHeldElsewhere&) = delete;
  ~StateLockHeldElsewhere() {
    core::set_state_lock_wait_for_testing(std::nullopt);
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// Makes every write of the state file fail at its last step, the rename of the flushed
// scratch file over the old one ("simulated I/O failure"): the file keeps what it held.
class StateWritesFail {
 public:
  explicit StateWritesFail(std::string state_path) {
    platform::set_io_fault_for_testing([path = std::move(state_path)](std::string_view op, const std::string& at) {
      return op == "scratch_rename" && at == path;
    });
  }
  StateWritesFail(const StateWritesFail&) = delete;
  StateWritesFail& operator=(const StateWritesFail&) = delete;
  ~StateWritesFail() { platform::set_io_fault_for_testing(nullptr); }
};

// The text a writer's hold gives while StateLockHeldElsewhere holds the lock.
inline const std::string kStateLockHeldText =
    "Konnte tarvo-state.json nicht sperren: ein anderer Tarvo-Prozess hält tarvo-state.lock seit 0 ms; nichts wurde "
    "geschrieben";

}  // namespace tarvo::testing
