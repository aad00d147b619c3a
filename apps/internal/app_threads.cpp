#include "apps/internal/app_threads.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace tarvo::apps::internal {
namespace {

struct AppThread {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> ended;
};

// Invariant: `idle` is the number of threads waiting in `wake` minus the bodies in
// `handed`, so a body is put into `handed` only while some waiting thread is left to
// take it.
struct Pool {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::unique_ptr<AppThreadBody>> handed;
  size_t idle = 0;
  bool ending = false;  // join_app_threads is under way: nobody waits for a next body
  std::list<AppThread> threads;
};

// Never destroyed: a process that ends without join_app_threads (a test, a mode that
// runs no stdio server) leaves its threads as they are, waiting in `wake`; destroying a
// condition with waiters would hang at exit, and a thread still joinable would end in
// std::terminate.
Pool& g_pool = *new Pool();

void app_thread_main(std::unique_ptr<AppThreadBody> body, const std::shared_ptr<std::atomic<bool>>& ended) {
  for (;;) {
    body->run();
    body.reset();
    std::unique_lock lock(g_pool.mutex);
    if (g_pool.ending || g_pool.idle >= kIdleAppThreads) break;
    ++g_pool.idle;
    g_pool.wake.wait(lock, [] { return !g_pool.handed.empty() || g_pool.ending; });
    if (g_pool.handed.empty()) {
      --g_pool.idle;
      break;
    }
    body = std::move(g_pool.handed.front());
    g_pool.handed.pop_front();
  }
  ended->store(true);
}

}  // namespace

void run_on_app_thread(std::unique_ptr<AppThreadBody> body) {
  std::list<AppThread> finished;
  {
    std::lock_guard lock(g_pool.mutex);
    if (g_pool.idle > 0) {
      --g_pool.idle;
      g_pool.handed.push_back(std::move(body));
      g_pool.wake.notify_one();
      return;
    }
    for (auto it = g_pool.threads.begin(); it != g_pool.threads.end();) {
      auto next = std::next(it);
      if (it->ended->load()) finished.splice(finished.end(), g_pool.threads, it);
      it = next;
    }
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // A thread that cannot be started throws here, before anything of the body ran.
    std::thread thread([body = std::move(body), ended]() mutable { app_thread_main(std::move(body), ended); });
    g_pool.threads.push_back({std::move(thread), std::move(ended)});
  }
  // An ended thread has only its last instructions left: joining it is quick.
  for (AppThread& done : finished) done.thread.join();
}

void join_app_threads() {
  {
    std::lock_guard lock(g_pool.mutex);
    g_pool.ending = true;
  }
  g_pool.wake.notify_all();
  for (;;) {
    std::list<AppThread> running;
    {
      std::lock_guard lock(g_pool.mutex);
      running.swap(g_pool.threads);
      if (running.empty()) {
        g_pool.ending = false;
        return;
      }
    }
    for (AppThread& app_thread : running) app_thread.thread.join();
  }
}

size_t idle_app_threads_for_testing() {
  std::lock_guard lock(g_pool.mutex);
  return g_pool.idle;
}

}  // namespace tarvo::apps::internal
