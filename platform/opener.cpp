#include "platform/opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

extern char** environ;

namespace tarvo::platform {

namespace {

Result<pid_t> start_opener(const std::string& target) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own session: the opened program outlives us and never gets our terminal signals.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  const char* argv[] = {"xdg-open", target.c_str(), nullptr};
  pid_t child = 0;
  int failed = posix_spawnp(&child, "xdg-open", &actions, &attributes, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return Error(std::string("Oeffnen fehlgeschlagen: ") + std::strerror(failed));
  return child;
}

// Reaps `child` on a thread of its own, so no zombie stays whether anyone waits or not;
// `ended` hears its wait status.
void reap_detached(pid_t child, std::shared_ptr<std::promise<int>> ended) {
  std::thread([child, ended] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (ended) ended->set_value(status);
  }).detach();
}

}  // namespace

Result<void> open_with_system(const std::string& target) {
  auto child = start_opener(target);
  if (!child) return child.failure();
  // xdg-open ends quickly once it has handed over.
  reap_detached(*child, nullptr);
  return {};
}

Result<void> open_with_system_answered(const std::string& target, std::chrono::milliseconds limit) {
  auto child = start_opener(target);
  if (!child) return child.failure();
  auto ended = std::make_shared<std::promise<int>>();
  std::future<int> status = ended->get_future();
  reap_detached(*child, ended);
  if (status.wait_for(limit) != std::future_status::ready) return {};
  int how = status.get();
  if (WIFEXITED(how) && WEXITSTATUS(how) == 0) return {};
  if (WIFSIGNALED(how)) return Error("Oeffnen fehlgeschlagen: xdg-open endete durch Signal " + std::to_string(WTERMSIG(how)));
  return Error("Oeffnen fehlgeschlagen: xdg-open endete mit Code " + std::to_string(WEXITSTATUS(how)));
}

}  // namespace tarvo::platform
