// A one-off child run to its end: how it ended (exit code or signal), the bounded heads of
// its two streams read while it runs, the time limit that ends its whole group, and the
// wait with a limit on a child of one's own.
#include "platform/captured_run.h"
#include "tests/support/patience.h"
#include "tests/support/result_matchers.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

namespace tarvo::platform {
namespace {

using namespace std::chrono_literals;

TEST(CapturedRunTest, EndsAndStreams) {
  struct Case {
    const char* script;
    int code;
    int signal;
    const char* output;
    const char* errors;
  };
  const Case cases[] = {
      {"echo out; echo err >&2", 0, 0, "out\n", "err\n"},
      {"printf x; exit 7", 7, 0, "x", ""},
      // 137 is an exit code like any other, not a signal.
      {"exit 137", 137, 0, "", ""},
      {"echo before >&2; kill -9 $$", 0, 9, "", "before\n"},
      {"kill -TERM $$", 0, 15, "", ""},
      // Far more than a pipe holds on both streams: read as it comes, only a head kept.
      {"head -c 3000000 /dev/zero | tr '\\0' a; head -c 3000000 /dev/zero | tr '\\0' b >&2", 0, 0, "aaaaaaaaaa",
       "bbbbbbbbbb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    auto run = run_captured({"sh", "-c", c.script}, 20s, 10);
    ASSERT_OK(run);
    EXPECT_FALSE(run->timed_out);
    EXPECT_EQ(run->exit.code, c.code);
    EXPECT_EQ(run->exit.signal, c.signal);
    EXPECT_EQ(run->output, c.output);
    EXPECT_EQ(run->errors, c.errors);
  }
}

TEST(CapturedRunTest, TimeLimitEndsTheWholeGroup) {
  // The child's helper keeps the pipes open: the limit ends both.
  const auto started = std::chrono::steady_clock::now();
  auto run = run_captured({"sh", "-c", "echo $$; sleep 30 & sleep 30"}, 500ms, 100);
  ASSERT_OK(run);
  EXPECT_TRUE(run->timed_out);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  const pid_t group = std::stoi(run->output);
  EXPECT_TRUE(testing::comes_within(5, [&] { return ::kill(-group, 0) != 0; })) << "group " << group << " lives on";

  // A child that closed its streams but runs on is ended all the same.
  run = run_captured({"sh", "-c", "exec >/dev/null 2>&1; sleep 30"}, 500ms, 100);
  ASSERT_OK(run);
  EXPECT_TRUE(run->timed_out);
}

TEST(CapturedRunTest, StartFailures) {
  auto missing = run_captured({"no-such-program-tarvo"}, 1s, 10);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error_kind(), ErrorKind::kNotFound);
  EXPECT_EQ(missing.error(), "No such file or directory");
  // A name with blanks is one name, never split by a shell.
  EXPECT_FALSE(run_captured({"sh -c true"}, 1s, 10).ok());
}

TEST(CapturedRunTest, WaitForEndWithALimit) {
  auto child = ChildProcess::start({"/bin/sh", "-c", "sleep 30"});
  ASSERT_OK(child);
  EXPECT_FALSE(child->wait_for_end(100ms).has_value());
  EXPECT_TRUE(child->running());
  child->kill_and_reap();
  EXPECT_FALSE(child->wait_for_end(100ms).has_value());  // already ended here

  auto quick = ChildProcess::start({"/bin/sh", "-c", "exit 4"});
  ASSERT_OK(quick);
  auto ended = quick->wait_for_end(10s);
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->code, 4);
  EXPECT_EQ(ended->signal, 0);
}

}  // namespace
}  // namespace tarvo::platform
