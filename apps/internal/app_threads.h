// The helper threads of the apps library in a stdio server (a handshake, a reply reader,
// the put-back after a time-out, the reaper of an app that did not answer in time): none
// is left running when the server ends, so none can meet the process's exit handlers
// tearing down what it still uses. Each body runs through start_app_thread and its thread
// is joined by join_app_threads, which end_apps calls once every read from and write to an
// app has been stopped (app_stream_stop), so each of them soon comes to its end.
//
// A thread whose body has ended waits for the next one (at most kIdleAppThreads wait), so
// a forwarded call does not pay for starting a thread. A body is handed only to a thread
// that is waiting, never queued behind one that is busy: an app that hangs holds its own
// thread and nobody else's.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace tarvo::apps::internal {

// How many threads without a body may wait for the next one.
inline constexpr size_t kIdleAppThreads = 4;

// A body of any callable type, also one that can only be moved.
class AppThreadBody {
 public:
  virtual ~AppThreadBody() = default;
  virtual void run() = 0;
};

// Runs `body` on a waiting thread, or on a new one when none waits. What the body holds
// (an app's pipes, a promise) is destroyed on that thread right after it ran, before the
// thread waits again or ends. Throws std::system_error when no thread can be started, as
// std::thread does (then `body` has not run).
void run_on_app_thread(std::unique_ptr<AppThreadBody> body);

template <class Body>
void start_app_thread(Body body) {
  struct Held final : AppThreadBody {
    explicit Held(Body&& b) : body(std::move(b)) {}
    void run() override { body(); }
    Body body;
  };
  run_on_app_thread(std::make_unique<Held>(std::move(body)));
}

// Lets every body started so far run to its end, ends the waiting threads and joins every
// thread, also those started while it waited. Afterwards bodies start threads anew.
void join_app_threads();

// How many threads are waiting for a body now (for the tests).
size_t idle_app_threads_for_testing();

}  // namespace tarvo::apps::internal
