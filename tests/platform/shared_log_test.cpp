// The exclusive lock on a lock file with a bounded wait: one try for a limit of zero,
// taken once the holder lets go, given up once the clock passes the limit (moved on
// through the clock's test seam, never waited for), and freed by the kernel when its
// holder is killed.
#include "platform/shared_log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::platform {
namespace {

using std::chrono::milliseconds;

class BoundedLockTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    lock_path_ = make_temp_dir("lock") + "/state.lock";
  }
  std::string lock_path_;
};

TEST_F(BoundedLockTest, ALimitOfZeroTriesOnce) {
  {
    auto free = ExclusiveFileLock::acquire_within(lock_path_, milliseconds(0));
    ASSERT_OK(free);
    // Another descriptor, as another process has it.
    auto second = ExclusiveFileLock::acquire_within(lock_path_, milliseconds(0));
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error_kind(), ErrorKind::kBusy);
    EXPECT_EQ(second.error(), "nach 0 ms noch von einem anderen Prozess gehalten");
  }
  EXPECT_OK(ExclusiveFileLock::acquire_within(lock_path_, milliseconds(0)));
  auto nowhere = ExclusiveFileLock::acquire_within(lock_path_ + ".d/x.lock", milliseconds(0));
  ASSERT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.error_kind(), ErrorKind::kNotFound);
}

TEST_F(BoundedLockTest, AWaiterGetsTheLockOnceTheHolderLetsGo) {
  std::optional<ExclusiveFileLock> holder(ExclusiveFileLock::acquire(lock_path_).value());
  bool got = false;
  std::thread waiter([&] { got = ExclusiveFileLock::acquire_within(lock_path_, std::chrono::minutes(10)).ok(); });
  // Whether the waiter tried before this or not, it gets the lock after it.
  holder.reset();
  waiter.join();
  EXPECT_TRUE(got);
}

TEST_F(BoundedLockTest, AWaiterGivesUpOnceTheClockPassesTheLimit) {
  auto holder = ExclusiveFileLock::acquire(lock_path_);
  ASSERT_OK(holder);
  std::optional<Result<ExclusiveFileLock>> outcome;
  std::atomic<bool> done = false;
  std::thread waiter([&] {
    outcome.emplace(ExclusiveFileLock::acquire_within(lock_path_, milliseconds(10000)));
    done = true;
  });
  // An hour on at a time until the waiter gives up: at its next look at the clock after
  // one that came once it had set its deadline.
  int hours = 0;
  while (!done) {
    advance_clock_for_testing(std::chrono::hours(1));
    ++hours;
    std::this_thread::yield();
  }
  waiter.join();
  advance_clock_for_testing(-std::chrono::hours(hours));
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(outcome->ok());
  EXPECT_EQ(outcome->error(), "nach 10000 ms noch von einem anderen Prozess gehalten");
}

TEST_F(BoundedLockTest, AHolderKilledWithSigkillBlocksNobody) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    auto held = ExclusiveFileLock::acquire(lock_path_);
    const char got = held.ok() ? '1' : '0';
    (void)!::write(ready[1], &got, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char got = 0;
  const bool told = ::read(ready[0], &got, 1) == 1;
  ::close(ready[0]);
  const bool held_elsewhere = !ExclusiveFileLock::acquire_within(lock_path_, milliseconds(0)).ok();
  ::kill(holder, SIGKILL);
  ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
  ASSERT_TRUE(told);
  ASSERT_EQ(got, '1');
  EXPECT_TRUE(held_elsewhere);
  EXPECT_OK(ExclusiveFileLock::acquire_within(lock_path_, milliseconds(0)));
}

}  // namespace
}  // namespace tarvo::platform
