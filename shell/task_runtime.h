// The desktop app's task runtime: worker threads for the page commands that run as
// tasks, and a separate pool for their blocking work (waiting on a child process, a
// network answer, a dialog). Both pools grow on demand, so any number of tasks run at the
// same time, several calls of one command included; idle threads are kept for a while
// and then end. Jobs are never cancelled: a job that was submitted runs to its end.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace tarvo::shell {

class TaskRuntime {
 public:
  using Job = std::function<void()>;

  TaskRuntime();
  ~TaskRuntime();  // waits for every submitted job to end
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Runs `job` on a worker thread, soon; never on the calling thread.
  void spawn(Job job);
  // Runs `job` on the pool for blocking work, soon; never on the calling thread.
  void spawn_blocking(Job job);

  // The process's one runtime, made at first use and never destroyed.
  static TaskRuntime& instance();

 private:
  class Pool;
  std::unique_ptr<Pool> workers_;
  std::unique_ptr<Pool> blocking_;
};

}  // namespace tarvo::shell
