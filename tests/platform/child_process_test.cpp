// Child processes with pipes and a kept descriptor, waiting for their exit, and the PATH
// lookup that finds the programs they run; a piped child (an app) started as posix_spawnp
// would start it, whose group ends when it is ended and when its starter dies.
#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/safe_open.h"
#include "platform/streams.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/child_processes.h"

namespace tarvo::platform {
namespace {

std::string read_all(PipeEnd pipe) {
  LineReader reader(pipe.descriptor(), 256, 4096);
  std::string out, line;
  while (reader.next(line) == LineReader::Status::kLine) out += line;
  return out;
}

class ChildProcessTest : public testing::AppDataTest {};

// The live processes of process group `group` (zombies left out: they run nothing).
std::vector<pid_t> live_members(pid_t group) { return testing::process_group_members(group, false); }

bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  return std::getline(stat, line) && line[line.rfind(')') + 2] != 'Z';
}

using testing::comes_true;

TEST_F(ChildProcessTest, PipesExitCodesAndACheckedScript) {
  ChildOptions options;
  options.pipe_stdout = true;
  options.pipe_stderr = true;
  auto child = ChildProcess::start({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, options);
  ASSERT_TRUE(child) << child.error();
  EXPECT_EQ(read_all(child->take_stdout()), "out\n");
  EXPECT_EQ(read_all(child->take_stderr()), "err\n");
  EXPECT_FALSE(child->take_stdout().is_open());  // handed over once
  EXPECT_EQ(child->wait_for_exit(), 3);
  EXPECT_EQ(child->wait_for_exit(), -1);

  // A script run through the descriptor it was opened with: the interpreter reads it
  // through the kept descriptor, whatever its name leads to afterwards.
  const std::string script = root() + "/tool.sh";
  std::ofstream(script) << "#!/bin/sh\necho \"ran $1\"\n";
  ::chmod(script.c_str(), 0755);
  auto opened = open_file(script, OpenFor::kReading);
  ASSERT_TRUE(opened);
  std::ofstream(root() + "/other.sh") << "#!/bin/sh\necho other\n";
  ASSERT_EQ(::rename((root() + "/other.sh").c_str(), script.c_str()), 0);
  ChildOptions through;
  through.program = opened->descriptor_path();
  through.keep_descriptor = opened->descriptor();
  through.pipe_stdout = true;
  auto ran = ChildProcess::start({"tool", "first"}, through);
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(read_all(ran->take_stdout()), "ran first\n");
  EXPECT_EQ(ran->wait_for_exit(), 0);

  // Killed by a signal: 128 plus its number.
  auto killed = ChildProcess::start({"/bin/sh", "-c", "kill -9 $$"});
  ASSERT_TRUE(killed);
  EXPECT_EQ(killed->wait_for_exit(), 128 + 9);
}

TEST_F(ChildProcessTest, PathLookupSkipsRelativeEntries) {
  const std::string bin = make_temp_dir("bin");
  const std::string tool = bin + "/tool";
  std::ofstream(tool) << "#!/bin/sh\n";
  ::chmod(tool.c_str(), 0755);
  const std::string plain = bin + "/plain";
  std::ofstream(plain) << "not executable";
  const char* old = std::getenv("PATH");
  const std::string saved = old != nullptr ? old : "";
  ASSERT_EQ(::chdir(bin.c_str()), 0);
  struct Row {
    std::string path;
    std::string name;
    std::optional<std::string> found;
  } rows[] = {
      {"/nonexistent:" + bin, "tool", tool},
      {".:" + bin + "/..", "tool", std::nullopt},  // the working folder is never searched
      {":", "tool", std::nullopt},
      {bin, "plain", std::nullopt},  // not executable
      {bin, "../bin/tool", std::nullopt},
      {bin, "", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path + " " + row.name);
    ::setenv("PATH", row.path.c_str(), 1);
    EXPECT_EQ(find_program_on_path(row.name), row.found);
  }
  ::setenv("PATH", saved.c_str(), 1);
  ASSERT_EQ(::chdir("/"), 0);
}

// The command as posix_spawnp finds it: in PATH (an empty entry is the working folder,
// as there), as a path when it holds "/", never through a shell for a file that is no
// program; the errors are the system's texts.
TEST_F(ChildProcessTest, APipedChildStartsAsPosixSpawnpWould) {
  const std::string bin = make_temp_dir("bin");
  std::ofstream(bin + "/echoer") << "#!/bin/sh\nread line; echo \"got $line $0\"\n";
  std::ofstream(bin + "/noshebang") << "echo ran\n";
  std::ofstream(bin + "/plain") << "not executable";
  for (const char* name : {"/echoer", "/noshebang"}) ::chmod((bin + name).c_str(), 0755);
  const char* old = std::getenv("PATH");
  const std::string saved = old != nullptr ? old : "";
  ASSERT_EQ(::chdir(bin.c_str()), 0);
  struct Row {
    std::string path;
    std::string command;
    std::string answer;  // what the child writes, or the error
  } rows[] = {
      {"/nonexistent:" + bin, "echoer", "got hi " + bin + "/echoer\n"},
      {":/bin", "echoer", "got hi echoer\n"},  // an empty entry: the working folder
      {"/bin", bin + "/echoer", "got hi " + bin + "/echoer\n"},
      {bin + ":/bin", "plain", "Permission denied"},  // found, but not executable
      {"/bin", "no-such-program", "No such file or directory"},
      {bin, "noshebang", "Exec format error"},  // no shell runs it
      {"/bin", "sh -c true", "No such file or directory"},  // one name with blanks
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path + " " + row.command);
    ::setenv("PATH", row.path.c_str(), 1);
    auto child = start_piped_child({row.command});
    if (!child) {
      EXPECT_EQ(child.error(), row.answer);
      continue;
    }
    ASSERT_TRUE(write_to_stream(child->input.fd(), "hi\n"));
    EXPECT_EQ(read_all(std::move(child->output)), row.answer);
  }
  ::setenv("PATH", saved.c_str(), 1);
  ASSERT_EQ(::chdir("/"), 0);
}

// A piped child's group, with a helper the program started in it, ends when the child is
// ended, when its starter dies without ending it (kill -9), and, when its guard was killed
// alone, once the child is ended here.
TEST_F(ChildProcessTest, APipedChildsGroupEndsWithItsStarter) {
  const std::vector<std::string> family = {"/bin/sh", "-c", "sleep 1000 & echo $$ $!; wait"};
  auto started_ids = [](PipedChild& child) {
    LineReader reader(child.output.fd(), 64, 64);
    std::string line;
    EXPECT_EQ(reader.next(line), LineReader::Status::kLine);
    std::istringstream ids(line);
    pid_t program = 0, helper = 0;
    ids >> program >> helper;
    return std::pair{program, helper};
  };

  // Ended here: nothing of its group is left.
  {
    auto child = start_piped_child(family);
    ASSERT_TRUE(child) << child.error();
    auto [program, helper] = started_ids(*child);
    const pid_t group = ::getpgid(helper);
    EXPECT_EQ(group, static_cast<pid_t>(child->process.pid()));  // the guard leads it
    EXPECT_EQ(::getpgid(program), group);
    child->process.kill_and_reap();
    EXPECT_TRUE(comes_true([&] { return live_members(group).empty(); }));
  }

  // The starter dies with SIGKILL: the guard sees its pipe close and ends the group.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t starter = ::fork();
  if (starter == 0) {
    ::close(report[0]);
    auto child = start_piped_child(family);
    if (child) {
      auto [program, helper] = started_ids(*child);
      pid_t ids[2] = {program, helper};
      (void)!::write(report[1], ids, sizeof ids);
    }
    ::raise(SIGKILL);
  }
  ::close(report[1]);
  pid_t ids[2] = {0, 0};
  ASSERT_EQ(::read(report[0], ids, sizeof ids), static_cast<ssize_t>(sizeof ids));
  ::close(report[0]);
  const pid_t group = ::getpgid(ids[1]);
  ASSERT_GT(group, 0);
  ::waitpid(starter, nullptr, 0);
  EXPECT_TRUE(comes_true([&] { return live_members(group).empty(); })) << "group " << group;

  // The guard killed alone (the out-of-memory killer, a user): the program dies with it,
  // and its helper, which nothing ends any more, when the child is ended here, by either
  // way of ending it.
  const struct {
    const char* name;
    void (*end)(ChildProcess&);
  } ends[] = {
      {"kill_group", [](ChildProcess& process) { process.kill_group(); }},
      {"kill_and_reap", [](ChildProcess& process) { process.kill_and_reap(); }},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.name);
    auto child = start_piped_child(family);
    ASSERT_TRUE(child) << child.error();
    auto [program, helper] = started_ids(*child);
    const pid_t guard = static_cast<pid_t>(child->process.pid());
    ::kill(guard, SIGKILL);
    ASSERT_TRUE(comes_true([&] { return !alive(guard) && !alive(program); }));
    ASSERT_TRUE(alive(helper));
    end.end(child->process);
    EXPECT_TRUE(comes_true([&] { return !alive(helper); })) << "helper " << helper;
    if (alive(helper)) ::kill(helper, SIGKILL);
  }
}

}  // namespace
}  // namespace tarvo::platform
