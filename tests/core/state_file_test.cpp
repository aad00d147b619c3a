// The one writer of tarvo-state.json (its byte form, its atomic replace, its edits) and
// the two whole-file operations set_state_value and load_state.
#include "core/state_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>

#include "core/app_paths.h"
#include "core/state_snapshot.h"
#include "platform/shared_log.h"
#include "tests/core/state_fixture.h"
#include "tests/support/child_processes.h"
#include "tests/support/result_matchers.h"

namespace tarvo::core {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::json;
using testing::StateTest;

class StateFileTest : public StateTest {};

// The byte form every writer produces; a change here changes every state file on disk.
TEST(StateFileBytesTest, GoldenForm) {
  Json tree = json(R"({"z": 1, "items": [], "profile": {"sprache": "Français", "name": "Ä"},
                       "a": {}, "B": [true, null, 1.5, "x/y"], "ctl": "tab\there"})");
  const std::string golden =
      "{\n"
      "  \"B\": [\n"
      "    true,\n"
      "    null,\n"
      "    1.5,\n"
      "    \"x/y\"\n"
      "  ],\n"
      "  \"a\": {},\n"
      "  \"ctl\": \"tab\\there\",\n"
      "  \"items\": [],\n"
      "  \"profile\": {\n"
      "    \"name\": \"Ä\",\n"
      "    \"sprache\": \"Français\"\n"
      "  },\n"
      "  \"z\": 1\n"
      "}";
  EXPECT_EQ(state_file_bytes(tree), golden);
  EXPECT_EQ(state_file_bytes(Json::object()), "{}");
}

TEST_F(StateFileTest, FailedWriteLeavesTheOldFileWhole) {
  const std::string old_bytes = "{\n  \"keep\": \"me\"\n}";
  write_app_file("tarvo-state.json", old_bytes);
  fail_io("replace", "tarvo-state.json");
  auto written = write_state_file(state_path(), json(R"({"new": true})"));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "simulated I/O failure");
  EXPECT_EQ(state_text(), old_bytes);
  // No scratch file is left behind (the writers' lock file stays).
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(app_dir())) {
    files += entry.is_regular_file() && entry.path().filename() != kStateLockFile;
  }
  EXPECT_EQ(files, 1);
}

// Whether the thread `tid` of this process waits in the kernel on a futex, as a thread
// does that waits for a mutex another thread holds.
bool waits_on_futex(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return static_cast<bool>(in >> number) && number == SYS_futex;
}

// A writer that comes while another is between its read and its write (the pages' save
// and the tray's switch, on threads of their own) waits for it and reads what it wrote,
// so neither change is lost.
TEST_F(StateFileTest, WritersOfOneProcessTakeTurns) {
  write_state(json(R"({"keep": 1})"));
  auto held = hold_state_writes(state_path());
  ASSERT_OK(held);
  Json first = json(state_text());
  std::atomic<pid_t> second_tid = 0;
  std::atomic<bool> second_done = false;
  std::thread second([&] {
    second_tid = static_cast<pid_t>(::syscall(SYS_gettid));
    EXPECT_OK(edit_state_file(state_path(), [](Json& state) -> Result<void> {
      state["tray"] = true;
      return {};
    }));
    second_done = true;
  });
  // The second writer has ended, or waits for the first.
  while (!second_done && !(second_tid != 0 && waits_on_futex(second_tid))) std::this_thread::yield();
  first["page"] = true;
  EXPECT_OK(write_state_file(state_path(), first));
  held->unlock();
  second.join();
  EXPECT_EQ(json(state_text()), json(R"({"keep": 1, "page": true, "tray": true})"));
}

TEST_F(StateFileTest, EditRefusesTopLevelsItCannotChange) {
  struct Case {
    const char* name;
    const char* file;
    const char* error;  // nullptr: success
    const char* after;  // the file's content afterwards, as JSON
  };
  const Case cases[] = {
      {"object keeps other members", R"({"a": 1, "k": "old"})", nullptr, R"({"a": 1, "k": "new"})"},
      {"null becomes an object", "null", nullptr, R"({"k": "new"})"},
      {"array is refused", "[1]", "JSON-Fehler: oberste Ebene ist kein JSON-Objekt", "[1]"},
      {"text is refused", R"("x")", "JSON-Fehler: oberste Ebene ist kein JSON-Objekt", R"("x")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_app_file("tarvo-state.json", c.file);
    auto edited = edit_state_file(state_path(), [](Json& state) -> Result<void> {
      state["k"] = "new";
      return {};
    });
    if (c.error == nullptr) {
      EXPECT_OK(edited);
    } else {
      ASSERT_FALSE(edited.ok());
      EXPECT_EQ(edited.error(), c.error);
    }
    EXPECT_EQ(state_json(), json(c.after));
  }
}

TEST_F(StateFileTest, EditThatFailsWritesNothing) {
  write_app_file("tarvo-state.json", "{\"a\": 1}");
  auto edited = edit_state_file(state_path(), [](Json& state) -> Result<void> {
    state["a"] = 2;
    return Error("nein");
  });
  ASSERT_FALSE(edited.ok());
  EXPECT_EQ(edited.error(), "nein");
  EXPECT_EQ(state_text(), "{\"a\": 1}");
}

TEST_F(StateFileTest, SetStateValue) {
  write_state(json(R"({"policy_cache": 5, "items": [{"type": "folder", "name": "D", "path": "/d"}]})"));
  ASSERT_OK(set_state_value("policy_cache", "{\"allow_write\": false}"));
  Json state = state_json();
  EXPECT_EQ(state["policy_cache"], "{\"allow_write\": false}");
  EXPECT_EQ(state["items"].size(), 1u);
  EXPECT_EQ(state_text(), state_file_bytes(state));

  write_app_file("tarvo-state.json", "null");
  ASSERT_OK(set_state_value("policy_cache_time", "1700000000"));
  EXPECT_EQ(state_json(), json(R"({"policy_cache_time": "1700000000"})"));
}

TEST_F(StateFileTest, SetStateValueEmptiesTheCache) {
  write_state(json(R"({"policy_cache": "old"})"));
  auto tick = mtime(state_path());
  ASSERT_EQ(cached_state_snapshot()->policy_cache, "old");
  ASSERT_OK(set_state_value("policy_cache", "new"));
  // Even when the new file happened to carry the old key, the cache must not serve "old".
  set_mtime(state_path(), tick);
  EXPECT_EQ(cached_state_snapshot()->policy_cache, "new");
}

TEST_F(StateFileTest, SetStateValueErrors) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: no file
    const char* fault_op;
    const char* error_prefix;
  };
  const Case cases[] = {
      {"missing file", nullptr, nullptr, "tarvo-state.json nicht gefunden"},
      {"unreadable", "{}", "read", "Lesefehler: simulated I/O failure"},
      {"not UTF-8", "{\"a\": \"\xC3\"}", nullptr, "Lesefehler: kein gültiges UTF-8"},
      {"leading BOM", "\xEF\xBB\xBF{}", nullptr, "JSON-Fehler: "},
      {"write fails", "{\"a\": 1}", "replace", "Schreibfehler: simulated I/O failure"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(state_path());
    if (c.file != nullptr) write_app_file("tarvo-state.json", c.file);
    if (c.fault_op != nullptr) fail_io(c.fault_op);
    auto set = set_state_value("policy_cache", "x");
    platform::set_io_fault_for_testing(nullptr);
    ASSERT_FALSE(set.ok());
    EXPECT_THAT(set.error(), StartsWith(c.error_prefix));
    EXPECT_EQ(state_text(), c.file != nullptr ? c.file : "<missing>");
  }
}

// Another process (a second descriptor on the lock file stands for one) is between its
// read and its write: every writer here waits for it; one that cannot get the lock in its
// time writes nothing and says what it waited for; once the other lets go, each writes.
// A writer that holds the lock already may call the others on its thread.
TEST_F(StateFileTest, EveryWriterWaitsForOtherProcessesOrWritesNothing) {
  struct Case {
    const char* name;
    std::function<Result<void>()> write;
    const char* error_prefix;
  };
  const auto change = [](Json& state) -> Result<void> {
    state["neu"] = true;
    return {};
  };
  const Case cases[] = {
      {"write_state_file", [&] { return write_state_file(state_path(), json(R"({"neu": true})")); }, "Konnte "},
      {"edit_state_file", [&] { return edit_state_file(state_path(), change); }, "Schreibfehler: Konnte "},
      {"update_state_file",
       [&]() -> Result<void> {
         auto edited = update_state_file(state_path(), [&](Json& state) -> Result<StateEdit> {
           state["neu"] = true;
           return StateEdit::kChanged;
         });
         if (!edited) return edited.failure();
         return {};
       },
       "Schreibfehler: Konnte "},
      {"set_state_value", [] { return set_state_value("neu", "ja"); }, "Schreibfehler: Konnte "},
      {"a writer that holds the lock and calls another",
       [&]() -> Result<void> {
         auto held = hold_state_writes(state_path());
         if (!held) return held.failure();
         return edit_state_file(state_path(), change);
       },
       "Konnte "},
  };
  const std::string old_bytes = "{\n  \"alt\": 1\n}";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_app_file("tarvo-state.json", old_bytes);
    {
      auto other = platform::ExclusiveFileLock::acquire(app_dir() + "/" + kStateLockFile);
      ASSERT_OK(other);
      set_state_lock_wait_for_testing(std::chrono::milliseconds(0));
      auto refused = c.write();
      set_state_lock_wait_for_testing(std::nullopt);
      ASSERT_FALSE(refused.ok());
      EXPECT_THAT(refused.error(), StartsWith(std::string(c.error_prefix) +
                                              "tarvo-state.json nicht sperren: ein anderer Tarvo-Prozess hält "
                                              "tarvo-state.lock seit 0 ms; nichts wurde geschrieben"));
      EXPECT_EQ(state_text(), old_bytes);
    }
    set_state_lock_wait_for_testing(std::chrono::milliseconds(0));
    auto written = c.write();
    set_state_lock_wait_for_testing(std::nullopt);
    EXPECT_OK(written);
    EXPECT_NE(state_text(), old_bytes);
  }
  // The lock file is made like the app-data folder's other files: the user's alone.
  std::filesystem::remove(app_dir() + "/" + kStateLockFile);
  ASSERT_OK(state_file_path());
  ASSERT_OK(write_state_file(state_path(), json("{}")));
  EXPECT_EQ(std::filesystem::status(app_dir() + "/" + kStateLockFile).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A change of the disk between two writes: while it runs the file records the old places
// and the new ones, and no other process can write; afterwards its answer decides which
// stay. A failure before it leaves the file as it was and the step never runs; a failure
// after it leaves both.
TEST_F(StateFileTest, AStepOnDiskRunsWithTheOldAndTheNewRecordsInPlace) {
  // The moved folder holds the backup copy of a file that stays; an entry stored green at
  // the new place before meets the red one moved there.
  const std::string before_text = R"({"backups": {"/s/o.txt": "/s/a/o_Backup.txt"}, "excluded": ["/s/a/z.txt"],
      "keep": 1, "permissions": {"/s": "green", "/s/a": "teal", "/s/a/x.txt": "red", "/s/b/x.txt": "green"}})";
  const Json before = json(before_text);
  const Json moved = json(R"({"backups": {"/s/o.txt": "/s/b/o_Backup.txt"}, "excluded": ["/s/b/z.txt"], "keep": 1,
      "permissions": {"/s": "green", "/s/b": "teal", "/s/b/x.txt": "red"}})");
  // A level both hold differently is the stricter; the copy stays recorded where it lies
  // until the step is done.
  const Json both = json(R"({"backups": {"/s/o.txt": "/s/a/o_Backup.txt"}, "excluded": ["/s/b/z.txt", "/s/a/z.txt"],
      "keep": 1, "permissions": {"/s": "green", "/s/a": "teal", "/s/a/x.txt": "red", "/s/b": "teal", "/s/b/x.txt": "red"}})");
  const StateChange move = [](Json& state) -> Result<void> {
    Json& levels = state["permissions"];
    for (const char* name : {"", "/x.txt"}) {
      levels[std::string("/s/b") + name] = levels[std::string("/s/a") + name];
      levels.erase(std::string("/s/a") + name);
    }
    state["excluded"] = Json::array({"/s/b/z.txt"});
    state["backups"]["/s/o.txt"] = "/s/b/o_Backup.txt";
    return {};
  };
  StateEditTexts texts;
  texts.write = "State speichern: {}";
  const std::string lock = app_dir() + "/" + kStateLockFile;

  const struct {
    DiskStep step;
    const Json* after;
  } cases[] = {{DiskStep::kDone, &moved}, {DiskStep::kUndone, &before}, {DiskStep::kPartly, &both}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    write_state(before);
    bool ran = false;
    auto end = edit_state_around(
        state_path(), move,
        [&] {
          ran = true;
          EXPECT_EQ(json(state_text()), both);
          // Another process cannot get the lock while the step runs.
          testing::run_in_child_processes(1, [&](int) {
            if (platform::ExclusiveFileLock::acquire_within(lock, std::chrono::milliseconds(0))) ::_exit(1);
          });
          return c.step;
        },
        texts);
    ASSERT_OK(end);
    EXPECT_TRUE(ran);
    EXPECT_EQ(end->step, c.step);
    EXPECT_EQ(end->after_step_error, std::nullopt);
    EXPECT_EQ(json(state_text()), *c.after);
  }

  // Nothing written, the step not run: the lock held by another process, the first write failing.
  write_app_file("tarvo-state.json", before_text);
  const auto never = []() -> DiskStep {
    ADD_FAILURE() << "the step ran";
    return DiskStep::kDone;
  };
  {
    auto other = platform::ExclusiveFileLock::acquire(lock);
    ASSERT_OK(other);
    set_state_lock_wait_for_testing(std::chrono::milliseconds(0));
    auto refused = edit_state_around(state_path(), move, never, texts);
    set_state_lock_wait_for_testing(std::nullopt);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              "State speichern: Konnte tarvo-state.json nicht sperren: ein anderer Tarvo-Prozess hält tarvo-state.lock "
              "seit 0 ms; nichts wurde geschrieben");
  }
  const std::string file = state_path();
  platform::set_io_fault_for_testing(
      [&](std::string_view op, const std::string& path) { return op == "scratch_rename" && path == file; });
  auto failed = edit_state_around(state_path(), move, never, texts);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "State speichern: simulated I/O failure");
  EXPECT_EQ(state_text(), before_text);

  // The write after the step fails: both stay, and the end says why.
  platform::set_io_fault_for_testing(nullptr);
  for (const DiskStep step : {DiskStep::kDone, DiskStep::kUndone}) {
    write_state(before);
    auto end = edit_state_around(
        state_path(), move,
        [&] {
          platform::set_io_fault_for_testing(
              [&](std::string_view op, const std::string& path) { return op == "scratch_rename" && path == file; });
          return step;
        },
        texts);
    platform::set_io_fault_for_testing(nullptr);
    ASSERT_OK(end);
    EXPECT_EQ(end->after_step_error, "State speichern: simulated I/O failure");
    EXPECT_EQ(json(state_text()), both);
  }
}

// Processes changing the file at the same moment, each its own members: every change
// survives, as each process reads what the one before it wrote.
TEST_F(StateFileTest, ProcessesChangingTheFileAtOnceLoseNothing) {
  write_app_file("tarvo-state.json", "{}");
  constexpr int kProcesses = 4, kChanges = 25;
  testing::run_in_child_processes(kProcesses, [&](int process) {
    for (int i = 0; i < kChanges; ++i) {
      auto edited = edit_state_file(state_path(), [&](Json& state) -> Result<void> {
        state[std::to_string(process) + "-" + std::to_string(i)] = true;
        return {};
      });
      if (!edited) ::_exit(1);
    }
  });
  EXPECT_EQ(json(state_text()).size(), static_cast<size_t>(kProcesses * kChanges));
}

// A writer killed in the middle of its write (kill -9) leaves no lock behind: the kernel
// frees it with the process, and the next writer goes on at once.
TEST_F(StateFileTest, AWriterKilledWhileHoldingTheLockBlocksNobody) {
  write_app_file("tarvo-state.json", "{}");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    auto held = hold_state_writes(state_path());
    const char got = held ? '1' : '0';
    (void)!::write(ready[1], &got, 1);
    for (;;) ::pause();
  }
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } reaper{holder};
  ::close(ready[1]);
  char got = 0;
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(got, '1');

  set_state_lock_wait_for_testing(std::chrono::milliseconds(0));
  const auto set_value = [] { return set_state_value("neu", "ja"); };
  auto while_held = set_value();
  ASSERT_FALSE(while_held.ok());
  EXPECT_THAT(while_held.error(), HasSubstr("nichts wurde geschrieben"));
  EXPECT_EQ(state_text(), "{}");

  ASSERT_EQ(::kill(holder, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  reaper.pid = 0;  // reaped already
  auto after = set_value();
  set_state_lock_wait_for_testing(std::nullopt);
  EXPECT_OK(after);
  EXPECT_EQ(json(state_text()), json(R"({"neu": "ja"})"));
}

TEST_F(StateFileTest, LoadStateGivesTheBytesAsStored) {
  ::testing::internal::CaptureStderr();
  auto none = load_state();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[TARVO] No saved state found\n");
  ASSERT_OK(none);
  EXPECT_EQ(*none, "null");

  // Own formatting and member order come back unchanged, not re-serialised.
  const std::string bytes = "{\"z\":1,   \"a\" : [ ]}\n";
  write_app_file("tarvo-state.json", bytes);
  auto text = load_state();
  ASSERT_OK(text);
  EXPECT_EQ(*text, bytes);

  write_app_file("tarvo-state.json", "{\"a\":");
  auto broken = load_state();
  ASSERT_FALSE(broken.ok());
  EXPECT_THAT(broken.error(), StartsWith("State-Datei beschädigt: "));

  write_app_file("tarvo-state.json", "\"\xFF\"");
  auto binary = load_state();
  ASSERT_FALSE(binary.ok());
  EXPECT_EQ(binary.error(), "Konnte State nicht laden: kein gültiges UTF-8");
}

TEST_F(StateFileTest, LoadStateTakesTheAppsFolderAndCreatesIt) {
  // The legacy name is moved on the way, as for every reader of the state file.
  std::filesystem::remove_all(app_dir());
  ::testing::internal::CaptureStderr();
  auto first = load_state();
  ::testing::internal::GetCapturedStderr();
  ASSERT_OK(first);
  EXPECT_EQ(*first, "null");
  EXPECT_TRUE(std::filesystem::is_directory(app_dir()));

  write_app_file("zub-state.json", "{\"old\":1}");
  auto legacy = load_state();
  ASSERT_OK(legacy);
  EXPECT_EQ(*legacy, "{\"old\":1}");

  testing::ScopedNoAppDataDir no_folder;
  auto none = load_state();
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "App-Datenverzeichnis nicht gefunden: APPDATA nicht gefunden");
}

}  // namespace
}  // namespace tarvo::core
