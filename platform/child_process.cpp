#include "platform/child_process.h"
#include "platform/system_error.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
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

// Whether the child of `pidfd` ends within `limit` (a pidfd turns readable once it has).
bool ended_within(int pidfd, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{pidfd, POLLIN, 0};
    int ready = ::poll(&entry, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
    if (ready > 0) return true;
    if (ready == 0 || (ready < 0 && errno != EINTR)) return false;
  }
}

// How long a guard may take to end its app once its lifeline closed.
constexpr std::chrono::milliseconds kGuardEndLimit{5000};

// The files posix_spawnp would try for `name`, in its order: a name with "/" as it is;
// otherwise the name in each folder of PATH ("/bin:/usr/bin" when PATH is unset), an
// empty folder meaning the working folder.
std::vector<std::string> program_candidates(const std::string& name) {
  if (name.find('/') != std::string::npos) return {name};
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/bin:/usr/bin";
  std::vector<std::string> out;
  for (;;) {
    size_t colon = rest.find(':');
    std::string_view folder = rest.substr(0, colon);
    out.push_back(folder.empty() ? name : std::string(folder) + "/" + name);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return out;
}

// Where the guard keeps what it hands on, after it has closed everything else.
constexpr int kGuardAppInput = 3;    // the app's standard input (read end)
constexpr int kGuardAppOutput = 4;   // the app's standard output (write end)
constexpr int kGuardReport = 5;      // the start report towards the server (write end)
constexpr int kGuardLifeline = 6;    // closes when the server ends (read end)

// Everything the guard and the app need, built before the fork: after it only
// async-signal-safe calls are allowed (other threads may hold the allocator's locks).
struct GuardPlan {
  char* const* argv;
  char* const* envp;
  const char* const* candidates;
  size_t candidate_count;
  int from[4];  // the parent's numbers of the four descriptors above, in their order
};

void report_errno(int error) {
  while (::write(kGuardReport, &error, sizeof error) < 0 && errno == EINTR) {
  }
}

void close_from(int first) {
  if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) != 0) {
    for (int fd = first; fd < 65536; ++fd) ::close(fd);
  }
}

// The app, in the guard's group: it dies with the guard, whose only child it is, and
// otherwise runs as posix_spawnp would start it (no shell for a file it cannot execute).
[[noreturn]] void become_app(const GuardPlan& plan, pid_t guard) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The guard may have ended before the death signal was armed.
  if (::getppid() != guard) ::_exit(127);
  ::dup2(kGuardAppInput, 0);
  ::dup2(kGuardAppOutput, 1);
  ::close(kGuardAppInput);
  ::close(kGuardAppOutput);
  ::close(kGuardLifeline);
  ::fcntl(kGuardReport, F_SETFD, FD_CLOEXEC);  // closed by a successful exec
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &defaults, nullptr);
  }
  bool denied = false;
  for (size_t i = 0; i < plan.candidate_count; ++i) {
    ::execve(plan.candidates[i], plan.argv, plan.envp);
    switch (errno) {
      case EACCES: denied = true; break;
      case ENOENT: case ESTALE: case ENOTDIR: case ENODEV: case ETIMEDOUT: break;
      default: report_errno(errno); ::_exit(127);
    }
  }
  report_errno(denied ? EACCES : ENOENT);
  ::_exit(127);
}

// The guard: the child that the server keeps. It leads the app's process group, starts
// the app in it and then only waits for the lifeline to close, which happens when the
// server closes its end or ends, however it ends. Then it ends the app and reaps it, so
// no orphan is left to an init that may not reap, and ends its whole group with itself.
[[noreturn]] void become_guard(const GuardPlan& plan) {
  ::setpgid(0, 0);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  ::sigaction(SIGCHLD, &defaults, nullptr);
  // The four descriptors go to 3..6 through copies above them, whatever their numbers were;
  // the parent's other descriptors (its own standard input and output among them) are
  // closed, so the guard holds nothing of the server's open.
  int copies[4];
  for (int i = 0; i < 4; ++i) {
    copies[i] = ::fcntl(plan.from[i], F_DUPFD, 16);
    if (copies[i] < 0) {
      int error = errno;
      ::dup2(plan.from[2], kGuardReport);
      report_errno(error);
      ::_exit(127);
    }
  }
  for (int i = 0; i < 4; ++i) ::dup2(copies[i], kGuardAppInput + i);
  ::close(0);
  ::close(1);
  close_from(kGuardLifeline + 1);
  const pid_t guard = ::getpid();
  const pid_t app = ::_Fork();
  if (app == 0) become_app(plan, guard);
  if (app < 0) {
    report_errno(errno);
    ::_exit(127);
  }
  ::close(kGuardAppInput);
  ::close(kGuardAppOutput);
  ::close(kGuardReport);
  ::close(2);
  for (;;) {
    pollfd lifeline{kGuardLifeline, POLLIN, 0};
    int ready = ::poll(&lifeline, 1, -1);
    if (ready > 0 || (ready < 0 && errno != EINTR)) break;
  }
  ::kill(app, SIGKILL);
  while (::waitpid(app, nullptr, 0) < 0 && errno == EINTR) {
  }
  // The app's helpers left in the group, and the guard itself; never the server's group,
  // should the guard not lead a group of its own.
  if (::getpgrp() == guard) ::kill(0, SIGKILL);
  ::_exit(0);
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
      guarded_(std::exchange(other.guarded_, false)),
      lifeline_(std::move(other.lifeline_)),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    kill_and_reap();
    pid_ = std::exchange(other.pid_, 0);
    pidfd_ = std::exchange(other.pidfd_, -1);
    guarded_ = std::exchange(other.guarded_, false);
    lifeline_ = std::move(other.lifeline_);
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
  // A guard ends its group itself once its lifeline closes, reaping the app on the way.
  // A guard that has already ended (killed alone: the out-of-memory killer, a user) ends
  // nothing any more, so its group is ended from here.
  if (guarded_) {
    lifeline_.close();
    if (ended_within(pidfd_, std::chrono::milliseconds(0))) ::killpg(static_cast<pid_t>(pid_), SIGKILL);
    return;
  }
  send_to_pidfd(pidfd_, SIGKILL);
  // Not reaped yet, so the group's number still names this child's group.
  ::killpg(static_cast<pid_t>(pid_), SIGKILL);
}

void ChildProcess::kill_and_reap() {
  if (pidfd_ < 0) return;
  kill_group();
  // A guard needs a moment; one that does not end (its app stuck in the kernel) is ended
  // from here.
  if (guarded_ && !ended_within(pidfd_, kGuardEndLimit)) send_to_pidfd(pidfd_, SIGKILL);
  reap();
}

int ChildProcess::wait_for_exit() {
  if (pidfd_ < 0) return -1;
  const ChildExit exit = reap();
  return exit.signal == 0 ? exit.code : 128 + exit.signal;
}

std::optional<ChildExit> ChildProcess::wait_for_end(std::chrono::milliseconds limit) {
  if (pidfd_ < 0) return std::nullopt;
  if (!ended_within(pidfd_, limit)) return std::nullopt;
  return reap();
}

ChildExit ChildProcess::reap() {
  siginfo_t info{};
  // WNOWAIT: the child stays unreaped, so its number, and a guard's group with it, is
  // nobody else's until the group is ended below.
  while (::waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  // Whatever ended a guard, its group goes before the guard is reaped: the app's helpers
  // would outlive a guard that was killed alone. After a guard's own ending the group is
  // empty and the signal finds no one.
  if (guarded_) ::killpg(static_cast<pid_t>(pid_), SIGKILL);
  while (::waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED) != 0 && errno == EINTR) {
  }
  ::close(pidfd_);
  pidfd_ = -1;
  pid_ = 0;
  if (info.si_code == CLD_EXITED) return ChildExit{info.si_status, 0};
  return ChildExit{0, info.si_status};
}

Result<PipedChild> start_piped_child(const std::vector<std::string>& argv,
                                     const std::vector<std::pair<std::string, std::string>>& extra_env) {
  if (argv.empty() || argv[0].empty()) return Error("no program given");
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env_text = child_environment(extra_env);
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  const std::vector<std::string> candidates = program_candidates(argv[0]);
  std::vector<const char*> candidate_texts;
  for (const std::string& c : candidates) candidate_texts.push_back(c.c_str());

  // All close at exec in every other child; the guard keeps its copies of the child ends.
  int in_pipe[2] = {-1, -1};
  int out_pipe[2] = {-1, -1};
  int report[2] = {-1, -1};
  int lifeline[2] = {-1, -1};
  auto close_all = [&] {
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], report[0], report[1], lifeline[0], lifeline[1]}) {
      if (fd >= 0) ::close(fd);
    }
  };
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0 ||
      ::pipe2(lifeline, O_CLOEXEC) != 0) {
    int err = errno;
    close_all();
    return system_error(err);
  }
  const GuardPlan plan{args.data(), env.data(), candidate_texts.data(), candidate_texts.size(),
                       {in_pipe[0], out_pipe[1], report[1], lifeline[0]}};
  // _Fork, not fork: no fork handlers run, so the copy touches no lock another thread holds.
  pid_t guard = ::_Fork();
  if (guard == 0) become_guard(plan);
  if (guard < 0) {
    int err = errno;
    close_all();
    return system_error(err);
  }
  // As the guard does itself, so the group exists before anyone signals it.
  ::setpgid(guard, guard);
  for (int* fd : {&in_pipe[0], &out_pipe[1], &report[1], &lifeline[0]}) {
    ::close(*fd);
    *fd = -1;
  }
  // The child is ours and not yet reaped, so its number still names it here.
  int pidfd = open_pidfd(guard);
  if (pidfd < 0) {
    int open_err = errno;
    ::kill(guard, SIGKILL);
    ::killpg(guard, SIGKILL);
    ::waitpid(guard, nullptr, 0);
    close_all();
    return system_error(open_err);
  }
  ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
  ChildProcess child(static_cast<uint32_t>(guard), pidfd);
  child.guarded_ = true;
  child.lifeline_ = PipeEnd(lifeline[1]);
  // The report ends empty once the app's exec closed the last writer, or carries the
  // error of the step that failed (the guard then waits for its lifeline like any other).
  int failure = 0;
  ssize_t got = 0;
  do got = ::read(report[0], &failure, sizeof failure);
  while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    child.kill_and_reap();
    return system_error(failure);
  }
  return PipedChild{std::move(child), PipeEnd(in_pipe[1]), PipeEnd(out_pipe[0])};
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
