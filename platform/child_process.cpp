#include "platform/child_process.h"
#include "platform/system_error.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tarvo::platform {
namespace {

// Through syscall(2): glibc 2.36's <sys/pidfd.h> declares these without C linkage.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
void send_to_pidfd(int pidfd, int signal) { ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0); }

// The parent's environment with each extra pair set or replaced.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : extra) {
      if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') replaced = true;
    }
    if (!replaced) out.emplace_back(entry);
  }
  for (const auto& [name, value] : extra) out.push_back(name + "=" + value);
  return out;
}

// What the intermediate process reports through the status pipe: the started process's
// id, or the error of a step before it ran.
struct DetachedReport {
  pid_t pid = -1;
  int error = 0;
};

void write_report(int fd, const DetachedReport& report) {
  while (::write(fd, &report, sizeof report) < 0 && errno == EINTR) {
  }
}

// Runs in the grandchild after fork: only async-signal-safe calls until execve.
[[noreturn]] void become_detached(const char* program, char* const* args, int status_fd) {
  ::setsid();
  int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd < 0) {
    write_report(status_fd, {-1, errno});
    ::_exit(127);
  }
  for (int fd = 0; fd < 3; ++fd) ::dup2(null_fd, fd);
  // Everything above the standard streams closes at exec (the status pipe included,
  // which tells the starter that exec succeeded).
  if (::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) != 0) {
    for (int fd = 3; fd < 65536; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &defaults, nullptr);
  }
  ::execve(program, args, environ);
  write_report(status_fd, {-1, errno});
  ::_exit(127);
}

}  // namespace

Result<uint32_t> start_detached_process(const std::string& program, const std::vector<std::string>& argv) {
  if (argv.empty() || program.empty()) return Error("no program given");
  // Everything the children need is built before the fork: after it only
  // async-signal-safe calls are allowed (other threads may hold the allocator's locks).
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return system_error(errno);

  pid_t middle = ::fork();
  if (middle < 0) {
    int err = errno;
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return system_error(err);
  }
  if (middle == 0) {
    ::close(pipe_fds[0]);
    pid_t grandchild = ::fork();
    if (grandchild == 0) become_detached(program.c_str(), args.data(), pipe_fds[1]);
    write_report(pipe_fds[1], {grandchild, grandchild < 0 ? errno : 0});
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  // First the intermediate's report, then, only when exec failed, the grandchild's; the
  // pipe ends once exec closed the last writer.
  DetachedReport started;
  DetachedReport failed;
  ssize_t first = 0;
  ssize_t second = 0;
  do first = ::read(pipe_fds[0], &started, sizeof started);
  while (first < 0 && errno == EINTR);
  do second = ::read(pipe_fds[0], &failed, sizeof failed);
  while (second < 0 && errno == EINTR);
  ::close(pipe_fds[0]);
  if (first != static_cast<ssize_t>(sizeof started)) return system_error(ECHILD);
  if (started.pid < 0) return system_error(started.error);
  if (second == static_cast<ssize_t>(sizeof failed)) return system_error(failed.error);
  return static_cast<uint32_t>(started.pid);
}

namespace {

// Where the started child's standard streams go.
struct ChildStreams {
  int input = -1;   // the child's end of a pipe for its standard input; -1: /dev/null
  int output = -1;  // likewise for standard output
  bool inherit_error = false;  // standard error: the parent's own, else /dev/null
};

}  // namespace

struct ChildProcess::Launch {
  static Result<ChildProcess> start(const std::vector<std::string>& argv,
                                    const std::vector<std::pair<std::string, std::string>>& extra_env,
                                    const ChildStreams& streams, bool search_path);
};

namespace {

// Pipe ends left open in the parent by a failed start.
void close_pair(int fds[2]) {
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace

Result<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv,
                                         const std::vector<std::pair<std::string, std::string>>& extra_env) {
  return Launch::start(argv, extra_env, ChildStreams{}, false);
}

Result<PipedChild> start_piped_child(const std::vector<std::string>& argv,
                                     const std::vector<std::pair<std::string, std::string>>& extra_env) {
  int to_child[2];
  int from_child[2];
  if (::pipe2(to_child, O_CLOEXEC) != 0) return system_error(errno);
  if (::pipe2(from_child, O_CLOEXEC) != 0) {
    int err = errno;
    close_pair(to_child);
    return system_error(err);
  }
  ChildStreams streams{to_child[0], from_child[1], true};
  auto started = ChildProcess::Launch::start(argv, extra_env, streams, true);
  // The child's ends belong to the child now (or to nobody): only ours stay open here.
  ::close(to_child[0]);
  ::close(from_child[1]);
  if (!started) {
    ::close(to_child[1]);
    ::close(from_child[0]);
    return started.failure();
  }
  return PipedChild{std::move(*started), PipeEnd(to_child[1]), PipeEnd(from_child[0])};
}

PipeEnd& PipeEnd::operator=(PipeEnd&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void PipeEnd::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Result<ChildProcess> ChildProcess::Launch::start(const std::vector<std::string>& argv,
                                                 const std::vector<std::pair<std::string, std::string>>& extra_env,
                                                 const ChildStreams& streams, bool search_path) {
  if (argv.empty() || argv[0].empty()) return Error("no program given");
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env_text = child_environment(extra_env);
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copy, so only the child's own ends reach it.
  if (streams.input >= 0) {
    posix_spawn_file_actions_adddup2(&actions, streams.input, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (streams.output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, streams.output, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (!streams.inherit_error) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigfillset(&defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  // posix_spawnp searches PATH for a name without "/" and, unlike execvp, never hands a
  // file it cannot execute to /bin/sh.
  int err = search_path ? posix_spawnp(&pid, args[0], &actions, &attr, args.data(), env.data())
                        : posix_spawn(&pid, args[0], &actions, &attr, args.data(), env.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return system_error(err);

  // The child is ours and not yet reaped, so its number still names it here.
  int pidfd = open_pidfd(pid);
  if (pidfd < 0) {
    int open_err = errno;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return system_error(open_err);
  }
  ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
  return ChildProcess(static_cast<uint32_t>(pid), pidfd);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)), pidfd_(std::exchange(other.pidfd_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    kill_and_reap();
    pid_ = std::exchange(other.pid_, 0);
    pidfd_ = std::exchange(other.pidfd_, -1);
  }
  return *this;
}

ChildProcess::~ChildProcess() { kill_and_reap(); }

bool ChildProcess::running() const {
  if (pidfd_ < 0) return false;
  siginfo_t info{};
  // WNOWAIT: only look; the child stays unreaped, so its number stays reserved.
  if (::waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == 0;
}

void ChildProcess::kill_group() {
  if (pidfd_ < 0) return;
  send_to_pidfd(pidfd_, SIGKILL);
  // Not reaped yet, so the group's number still names this child's group.
  ::killpg(static_cast<pid_t>(pid_), SIGKILL);
}

void ChildProcess::kill_and_reap() {
  if (pidfd_ < 0) return;
  send_to_pidfd(pidfd_, SIGKILL);
  // The group carries the child's number, which stays reserved until the reap below.
  ::killpg(static_cast<pid_t>(pid_), SIGKILL);
  siginfo_t info{};
  while (::waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED) != 0 && errno == EINTR) {
  }
  ::close(pidfd_);
  pidfd_ = -1;
  pid_ = 0;
}

}  // namespace tarvo::platform
