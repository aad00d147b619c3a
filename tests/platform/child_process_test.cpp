// Child processes with pipes and a kept descriptor, waiting for their exit, and the PATH
// lookup that finds the programs they run.
#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/safe_open.h"
#include "platform/streams.h"
#include "tests/support/app_data_fixture.h"

namespace tarvo::platform {
namespace {

std::string read_all(PipeEnd pipe) {
  LineReader reader(pipe.descriptor(), 256, 4096);
  std::string out, line;
  while (reader.next(line) == LineReader::Status::kLine) out += line;
  return out;
}

class ChildProcessTest : public testing::AppDataTest {};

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

}  // namespace
}  // namespace tarvo::platform
