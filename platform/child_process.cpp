#include "platform/child_process.h"
#include "platform/system_error.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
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

Result<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv,
                                         const std::vector<std::pair<std::string, std::string>>& extra_env) {
  ChildOptions options;
  options.extra_env = extra_env;
  return start(argv, options);
}

Result<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv, const ChildOptions& options) {
  if (argv.empty() || argv[0].empty()) return Error("no program given");
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env_text = child_environment(options.extra_env);
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  const std::string& program = options.program.empty() ? argv[0] : options.program;

  // Both ends close at exec in every child; the one dup2'ed onto 1 or 2 loses that flag.
  int in_pipe[2] = {-1, -1};
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  auto close_pipes = [&] {
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      if (fd >= 0) ::close(fd);
    }
  };
  if ((options.pipe_stdin && ::pipe2(in_pipe, O_CLOEXEC) != 0) ||
      (options.pipe_stdout && ::pipe2(out_pipe, O_CLOEXEC) != 0) ||
      (options.pipe_stderr && ::pipe2(err_pipe, O_CLOEXEC) != 0)) {
    int err = errno;
    close_pipes();
    return system_error(err);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.pipe_stdin) {
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (options.pipe_stdout) {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (options.pipe_stderr) {
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  } else if (!options.inherit_stderr) {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // dup2 onto the same number clears close-on-exec for the child only (glibc 2.29 on).
  if (options.keep_descriptor > 2) {
    posix_spawn_file_actions_adddup2(&actions, options.keep_descriptor, options.keep_descriptor);
  }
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
  int err = options.search_path ? posix_spawnp(&pid, program.c_str(), &actions, &attr, args.data(), env.data())
                                : posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), env.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    close_pipes();
    return system_error(err);
  }
  // The child's ends belong to the child now; our copies would keep the pipes open.
  if (in_pipe[0] >= 0) ::close(in_pipe[0]);
  if (out_pipe[1] >= 0) ::close(out_pipe[1]);
  if (err_pipe[1] >= 0) ::close(err_pipe[1]);

  // The child is ours and not yet reaped, so its number still names it here.
  int pidfd = open_pidfd(pid);
  if (pidfd < 0) {
    int open_err = errno;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    for (int fd : {in_pipe[1], out_pipe[0], err_pipe[0]}) {
      if (fd >= 0) ::close(fd);
    }
    return system_error(open_err);
  }
  ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
  ChildProcess child(static_cast<uint32_t>(pid), pidfd);
  child.stdin_ = PipeEnd(in_pipe[1]);
  child.stdout_ = PipeEnd(out_pipe[0]);
  child.stderr_ = PipeEnd(err_pipe[0]);
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    kill_and_reap();
    pid_ = std::exchange(other.pid_, 0);
    pidfd_ = std::exchange(other.pidfd_, -1);
    stdin_ = std::move(other.stdin_);
    stdout_ = std::move(other.stdout_);
    stderr_ = std::move(other.stderr_);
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

int ChildProcess::wait_for_exit() {
  if (pidfd_ < 0) return -1;
  siginfo_t info{};
  while (::waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED) != 0 && errno == EINTR) {
  }
  ::close(pidfd_);
  pidfd_ = -1;
  pid_ = 0;
  return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

std::optional<ChildExit> ChildProcess::wait_for_end(std::chrono::milliseconds limit) {
  if (pidfd_ < 0) return std::nullopt;
  // A pidfd turns readable once the child has ended.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{pidfd_, POLLIN, 0};
    int ready = ::poll(&entry, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
    if (ready > 0) break;
    if (ready == 0 || (ready < 0 && errno != EINTR)) return std::nullopt;
  }
  siginfo_t info{};
  while (::waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED) != 0 && errno == EINTR) {
  }
  ::close(pidfd_);
  pidfd_ = -1;
  pid_ = 0;
  if (info.si_code == CLD_EXITED) return ChildExit{info.si_status, 0};
  return ChildExit{0, info.si_status};
}

PipeEnd::PipeEnd(PipeEnd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PipeEnd& PipeEnd::operator=(PipeEnd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

PipeEnd::~PipeEnd() { close(); }

void PipeEnd::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Result<PipedChild> start_piped_child(const std::vector<std::string>& argv,
                                     const std::vector<std::pair<std::string, std::string>>& extra_env) {
  ChildOptions options;
  options.extra_env = extra_env;
  options.pipe_stdin = true;
  options.pipe_stdout = true;
  options.inherit_stderr = true;
  options.search_path = true;
  auto started = ChildProcess::start(argv, options);
  if (!started) return started.failure();
  PipeEnd input = started->take_stdin();
  PipeEnd output = started->take_stdout();
  return PipedChild{std::move(*started), std::move(input), std::move(output)};
}

std::optional<std::string> find_program_on_path(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest(path);
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string_view folder = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // An empty entry would mean the working folder: never searched.
    if (folder.empty() || folder.front() != '/') continue;
    std::string candidate = std::string(folder) + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace tarvo::platform
