// The helper threads of the apps library in a stdio server (a handshake, a reply reader,
// the put-back after a time-out, the reaper of an app that did not answer in time): none
// is left running when the server ends, so none can meet the process's exit handlers
// tearing down what it still uses. Each runs through start_app_thread and is joined by
// join_app_threads, which end_apps calls once every read from and write to an app has
// been stopped (app_stream_stop), so each of them soon comes to its end.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace tarvo::apps::internal {

// Keeps `thread` for join_app_threads; `ended` turns true once its body and all the body
// held are gone. Threads that have ended are joined here on the way.
void keep_app_thread(std::thread thread, std::shared_ptr<std::atomic<bool>> ended);

// Runs `body` (any callable, also one that can only be moved) on a new thread that
// join_app_threads joins. Throws std::system_error when no thread can be started, as
// std::thread does (then `body` has not run).
template <class Body>
void start_app_thread(Body body) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([held = std::optional<Body>(std::move(body)), ended]() mutable {
    (*held)();
    // What the body held (an app's pipes, a promise) goes before the thread counts as ended.
    held.reset();
    ended->store(true);
  });
  keep_app_thread(std::move(thread), std::move(ended));
}

// Joins every thread started so far, also those started while it waited.
void join_app_threads();

}  // namespace tarvo::apps::internal
