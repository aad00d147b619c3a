#include "shell/task_runtime.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvo::shell {

// A pool that starts a thread whenever a job arrives and no thread is idle, up to a cap
// far above what the pages ever ask at once; an idle thread waits 10 s for work and ends.
class TaskRuntime::Pool {
 public:
  explicit Pool(size_t cap) : cap_(cap) {}

  ~Pool() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    done_.wait(lock, [this] { return threads_ == 0; });
  }

  void submit(Job job) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    if (idle_ > queue_.size() - 1) {
      wake_.notify_one();
      return;
    }
    if (threads_ < cap_) {
      ++threads_;
      std::thread([this] { run(); }).detach();
    }
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      bool woke = wake_.wait_for(lock, std::chrono::seconds(10), [this] { return !queue_.empty() || stopping_; });
      --idle_;
      if (!woke || queue_.empty()) break;
      Job job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
    --threads_;
    done_.notify_all();
  }

  const size_t cap_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Job> queue_;
  size_t threads_ = 0;
  size_t idle_ = 0;
  bool stopping_ = false;
};

TaskRuntime::TaskRuntime() : workers_(std::make_unique<Pool>(64)), blocking_(std::make_unique<Pool>(512)) {}

TaskRuntime::~TaskRuntime() = default;

void TaskRuntime::spawn(Job job) { workers_->submit(std::move(job)); }

void TaskRuntime::spawn_blocking(Job job) { blocking_->submit(std::move(job)); }

TaskRuntime& TaskRuntime::instance() {
  static TaskRuntime* runtime = new TaskRuntime();
  return *runtime;
}

}  // namespace tarvo::shell
