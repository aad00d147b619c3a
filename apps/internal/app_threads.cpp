#include "apps/internal/app_threads.h"

#include <list>
#include <mutex>

namespace tarvo::apps::internal {
namespace {

struct AppThread {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> ended;
};

std::mutex g_threads_mutex;
// Never destroyed: a process that ends without join_app_threads (a test, a mode that
// runs no stdio server) leaves its threads as they are, instead of ending in
// std::terminate for a thread still joinable.
std::list<AppThread>& g_threads = *new std::list<AppThread>();

}  // namespace

void keep_app_thread(std::thread thread, std::shared_ptr<std::atomic<bool>> ended) {
  std::list<AppThread> finished;
  {
    std::lock_guard lock(g_threads_mutex);
    for (auto it = g_threads.begin(); it != g_threads.end();) {
      auto next = std::next(it);
      if (it->ended->load()) finished.splice(finished.end(), g_threads, it);
      it = next;
    }
    g_threads.push_back({std::move(thread), std::move(ended)});
  }
  // An ended thread has only its last instructions left: joining it is quick.
  for (AppThread& done : finished) done.thread.join();
}

void join_app_threads() {
  for (;;) {
    std::list<AppThread> running;
    {
      std::lock_guard lock(g_threads_mutex);
      running.swap(g_threads);
    }
    if (running.empty()) return;
    for (AppThread& app_thread : running) app_thread.thread.join();
  }
}

}  // namespace tarvo::apps::internal
