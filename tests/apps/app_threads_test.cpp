// The apps library's helper threads: a finished body's thread takes the next body, a body
// never waits behind a blocked one, what a body held is gone before its thread waits
// again, at most kIdleAppThreads wait, and the end of a session runs every body to its end
// and joins every thread.
#include "apps/internal/app_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "tests/support/patience.h"

namespace tarvo::apps::internal {
namespace {

// Waits for a state another thread brings about, never for a fixed time; false when it
// has not come within a limit that a quiet machine never nears (a fault, not a slow run).
template <class Done>
[[nodiscard]] bool wait_until(Done done) {
  return testing::comes_within(10, done, std::chrono::milliseconds(1));
}

TEST(AppThreadsTest, BodiesReuseIdleThreadsNeverWaitForABlockedOneAndTheEndJoinsAll) {
  join_app_threads();  // nothing left from an earlier test in this process
  ASSERT_EQ(idle_app_threads_for_testing(), 0u);

  // A finished body's thread waits for the next, and what the body held is gone by then.
  std::promise<std::thread::id> first_ran;
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watched = held;
  start_app_thread([&first_ran, held = std::move(held)] { first_ran.set_value(std::this_thread::get_id()); });
  const std::thread::id first = first_ran.get_future().get();
  EXPECT_TRUE(wait_until([] { return idle_app_threads_for_testing() == 1; }));
  EXPECT_TRUE(watched.expired());
  std::promise<std::thread::id> second_ran;
  start_app_thread([&second_ran] { second_ran.set_value(std::this_thread::get_id()); });
  EXPECT_EQ(second_ran.get_future().get(), first);

  // A body blocked on the waiting thread leaves the next body its own thread; a body that
  // can only be moved is taken as well.
  EXPECT_TRUE(wait_until([] { return idle_app_threads_for_testing() == 1; }));
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<std::thread::id> blocked_ran;
  start_app_thread([&blocked_ran, released] {
    blocked_ran.set_value(std::this_thread::get_id());
    released.wait();
  });
  EXPECT_EQ(blocked_ran.get_future().get(), first);
  std::promise<std::thread::id> beside_ran;
  auto only_movable = std::make_unique<int>(7);
  start_app_thread([&beside_ran, only_movable = std::move(only_movable)] {
    beside_ran.set_value(*only_movable == 7 ? std::this_thread::get_id() : std::thread::id());
  });
  std::future<std::thread::id> beside = beside_ran.get_future();
  const std::thread::id beside_id = beside.get();  // would hang if it waited behind the blocked body
  EXPECT_NE(beside_id, first);
  EXPECT_NE(beside_id, std::thread::id());
  release.set_value();

  // Many bodies at once: each gets a thread, and no more than kIdleAppThreads wait after.
  constexpr size_t kMany = kIdleAppThreads + 4;
  std::promise<void> go;
  std::shared_future<void> going = go.get_future().share();
  std::atomic<size_t> started{0};
  std::vector<std::promise<std::thread::id>> ran(kMany);
  for (size_t i = 0; i < kMany; ++i) {
    start_app_thread([&started, &ran, i, going] {
      ++started;
      going.wait();
      ran[i].set_value(std::this_thread::get_id());
    });
  }
  EXPECT_TRUE(wait_until([&started] { return started.load() == kMany; }));  // all run side by side
  go.set_value();
  std::set<std::thread::id> distinct;
  for (auto& r : ran) distinct.insert(r.get_future().get());
  EXPECT_EQ(distinct.size(), kMany);
  EXPECT_TRUE(wait_until([] { return idle_app_threads_for_testing() == kIdleAppThreads; }));

  // The end lets a running body finish, ends the waiting threads and joins them all.
  std::promise<void> finish;
  std::shared_future<void> finishing = finish.get_future().share();
  std::atomic<bool> entered{false}, finished{false};
  start_app_thread([&entered, &finished, finishing] {
    entered = true;
    finishing.wait();
    finished = true;
  });
  EXPECT_TRUE(wait_until([&entered] { return entered.load(); }));
  std::future<void> joined = std::async(std::launch::async, [] { join_app_threads(); });
  finish.set_value();
  joined.get();
  EXPECT_TRUE(finished.load());
  EXPECT_EQ(idle_app_threads_for_testing(), 0u);

  // After the end, a body starts a thread anew.
  std::promise<std::thread::id> after_ran;
  start_app_thread([&after_ran] { after_ran.set_value(std::this_thread::get_id()); });
  EXPECT_NE(after_ran.get_future().get(), std::thread::id());
  join_app_threads();
}

}  // namespace
}  // namespace tarvo::apps::internal
