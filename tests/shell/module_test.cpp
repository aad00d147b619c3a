// The module boundary seen from outside: a stdio server never maps GTK, WebKit or the
// shell module; the desktop modes end with exit code 101 and one clear line when the
// module is missing or no display is there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/app_data_fixture.h"

extern char** environ;

namespace tarvo::shell {
namespace {

std::string tarvo_binary() {
  const char* path = std::getenv("TARVO_BINARY");
  return path ? path : "";
}

// A child on pipes: stdin to write, stdout and stderr to read.
struct Child {
  pid_t pid = -1;
  int in = -1, out = -1, err = -1;
};

Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& unset = {}) {
  int in[2], out[2], err[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool drop = false;
    for (const std::string& name : unset) drop = drop || entry.rfind(name + "=", 0) == 0;
    if (!drop) env.push_back(entry);
  }
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  Child child;
  EXPECT_EQ(posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  child.in = in[1];
  child.out = out[0];
  child.err = err[0];
  return child;
}

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  return text;
}

int wait_exit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ModuleBoundaryTest : public testing::AppDataTest {};

TEST_F(ModuleBoundaryTest, StdioServerMapsNoGtkWebKitOrShell) {
  ASSERT_FALSE(tarvo_binary().empty());
  Child child = spawn({tarvo_binary(), "--mcp", "--ki=test"});
  std::string request =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"
      "\n";
  ASSERT_EQ(write(child.in, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  // The answer line shows the server is fully up; then its mappings are read while it runs.
  std::string answer;
  pollfd ready{child.out, POLLIN, 0};
  while (answer.find('\n') == std::string::npos && poll(&ready, 1, 10000) > 0) {
    char buffer[4096];
    ssize_t got = read(child.out, buffer, sizeof buffer);
    if (got <= 0) break;
    answer.append(buffer, static_cast<size_t>(got));
  }
  ASSERT_NE(answer.find("\"serverInfo\""), std::string::npos) << answer;
  std::ifstream maps("/proc/" + std::to_string(child.pid) + "/maps");
  std::stringstream text;
  text << maps.rdbuf();
  ASSERT_FALSE(text.str().empty());
  for (const char* library : {"libgtk-3", "libgdk-3", "libwebkit2gtk", "libjavascriptcoregtk", "libsoup",
                              "tarvo_shell.so"}) {
    EXPECT_EQ(text.str().find(library), std::string::npos) << library << " is mapped by tarvo --mcp";
  }
  close(child.in);
  EXPECT_EQ(wait_exit(child.pid), 0);
  close(child.out);
  close(child.err);
}

TEST_F(ModuleBoundaryTest, DesktopModesWithoutTheModuleEndWith101) {
  // A copy of the executable in a folder without the module beside it.
  std::string lone = make_temp_dir("lone") + "/tarvo";
  std::filesystem::copy_file(tarvo_binary(), lone);
  std::filesystem::permissions(lone, std::filesystem::perms::owner_all);
  const std::string missing = "[TARVO] Desktop-Modul nicht verfuegbar: Das Modul " +
                              std::filesystem::path(lone).parent_path().string() + "/tarvo_shell.so wurde nicht gefunden.";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{lone}, missing + "\n"},
      // The popup has started its run when it looks for the module: its own lines come first.
      {{lone, "--delete-popup", "--lang=fr"},
       "[TARVO] Popup mode started\n[TARVO] Popup language: fr\nPopup-App Fehler: " + missing + "\n"},
  };
  for (const Case& c : cases) {
    Child child = spawn(c.args);
    close(child.in);
    std::string err = read_all(child.err);
    std::string out = read_all(child.out);
    EXPECT_EQ(wait_exit(child.pid), 101) << c.args.size();
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(out, "");
    close(child.out);
    close(child.err);
  }
}

TEST_F(ModuleBoundaryTest, PopupWithoutADisplayEndsWith101AndWritesNothingToStdout) {
  Child child = spawn({tarvo_binary(), "--delete-popup"}, {"DISPLAY", "WAYLAND_DISPLAY"});
  close(child.in);
  std::string err = read_all(child.err);
  std::string out = read_all(child.out);
  EXPECT_EQ(wait_exit(child.pid), 101);
  EXPECT_NE(err.find("[TARVO] Popup language: de\nPopup-App Fehler: GTK konnte nicht starten"), std::string::npos)
      << err;
  EXPECT_EQ(out, "");
  // The lock stays and ages out: a popup that never came up holds it for 30 seconds.
  EXPECT_TRUE(std::filesystem::exists(app_dir() + "/tarvo-popup.lock"));
  close(child.out);
  close(child.err);
}

TEST_F(ModuleBoundaryTest, DesktopAppWithoutADisplayEndsWith101) {
  Child child = spawn({tarvo_binary()}, {"DISPLAY", "WAYLAND_DISPLAY"});
  close(child.in);
  std::string err = read_all(child.err);
  EXPECT_EQ(wait_exit(child.pid), 101);
  EXPECT_NE(err.find("[TARVO] Fehler beim Starten der Tarvo App: GTK konnte nicht starten"), std::string::npos)
      << err;
  close(child.out);
  close(child.err);
}

}  // namespace
}  // namespace tarvo::shell
