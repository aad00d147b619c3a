// What several benchmarks share: a temporary app-data folder that APPDATA (and the
// configuration folder) point at for the whole run, a generated state file shaped like
// the pages and servers leave it, a child process on pipes, a driver for a running
// `tarvo --mcp` that exchanges batches of request lines for answer lines, the words of
// generated prose, and the main() of binaries that start children. Header-only; each
// benchmark binary includes it once.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/state_file.h"

extern char** environ;

namespace tarvo::bench {

// A fresh folder below the system's temporary folder, with studio.velmar.zub and a
// configuration folder inside; APPDATA and XDG_CONFIG_HOME point there, so nothing of
// the user's own data is read or written, also by child processes started afterwards.
// Removed on destruction.
class TempAppData {
 public:
  explicit TempAppData(const std::string& tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / fmt::format("tarvo-{}-XXXXXX", tag)).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    app_dir_ = root_ + "/studio.velmar.zub";
    std::filesystem::create_directories(app_dir_);
    std::filesystem::create_directories(root_ + "/config");
    ::setenv("APPDATA", root_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
  }
  ~TempAppData() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempAppData(const TempAppData&) = delete;
  TempAppData& operator=(const TempAppData&) = delete;

  // APPDATA itself.
  const std::string& root() const { return root_; }
  // $APPDATA/studio.velmar.zub, created.
  const std::string& app_dir() const { return app_dir_; }

  // Writes the state file as the program writes it; its size in bytes.
  size_t write_state(const core::Json& state) const {
    std::string bytes = core::state_file_bytes(state);
    std::ofstream(app_dir_ + "/tarvo-state.json", std::ios::binary | std::ios::trunc) << bytes;
    return bytes.size();
  }

 private:
  std::string root_, app_dir_;
};

// A state as the pages and the servers leave it: folder and file items, projects, one
// level per path, some backups and exclusions, a few apps. {520, 52} gives about 100 KB,
// {10000, 1000} about 2 MB.
inline core::Json make_state(int levels, int items) {
  using core::Json;
  Json state = Json::object();
  Json list = Json::array();
  for (int i = 0; i < items; ++i) {
    std::string path = fmt::format("/home/user/Documents/Clients/Client-{:04}/Projects/Shared-Folder-{:05}", i % 97, i);
    if (i % 10 == 9) {
      list.push_back({{"type", "project"},
                      {"id", fmt::format("project-{:05}", i)},
                      {"name", fmt::format("Project {}", i)},
                      {"folderPaths", {path, path + "/Sub"}},
                      {"kiActive", true}});
    } else {
      list.push_back({{"type", i % 3 == 0 ? "file" : "folder"},
                      {"name", fmt::format("Shared-Folder-{:05}", i)},
                      {"path", path},
                      {"kiActive", i % 7 != 0}});
    }
  }
  state["items"] = std::move(list);
  const char* kLevels[] = {"red", "yellow", "orange", "teal", "green"};
  Json permissions = Json::object();
  for (int i = 0; i < levels; ++i) {
    permissions[fmt::format(
        "/home/user/Documents/Clients/Client-{:04}/Projects/Shared-Folder-{:05}/Archive/Quarterly-Reports-{:04}/"
        "Section-{:03}/report-{:06}-final-reviewed-version.docx",
        i % 97, i % (items > 0 ? items : 1), 2000 + i % 25, i % 113, i)] = kLevels[i % 5];
  }
  state["permissions"] = std::move(permissions);
  Json backups = Json::object();
  for (int i = 0; i < levels / 20; ++i) {
    backups[fmt::format("/home/user/Documents/file-{:06}.txt", i)] =
        fmt::format("/home/user/Documents/.tarvo-backup/file-{:06}.txt.bak", i);
  }
  state["backups"] = std::move(backups);
  Json excluded = Json::array();
  for (int i = 0; i < items / 20; ++i) excluded.push_back(fmt::format("/home/user/Documents/Private-{:04}/", i));
  state["excluded"] = std::move(excluded);
  state["apps"] = Json::array({{{"name", "mail"}, {"command", "node"}, {"args", {"server.js"}},
                                {"env", {{"MAIL_HOST", "imap.example.com"}}}, {"enabled", true}}});
  state["tarvo_enabled"] = true;
  return state;
}

// The "items" of a state: the folder `shared` (named "Geteilt") and `extra` further
// folders <root>/andere/ordner<i> beside it, all active.
inline core::Json shared_folder_items(const std::string& shared, const std::string& root, int extra) {
  core::Json items = core::Json::array();
  items.push_back({{"type", "folder"}, {"name", "Geteilt"}, {"path", shared}, {"kiActive", true}});
  for (int i = 0; i < extra; ++i) {
    items.push_back({{"type", "folder"},
                     {"name", fmt::format("Ordner {}", i)},
                     {"path", fmt::format("{}/andere/ordner{}", root, i)},
                     {"kiActive", true}});
  }
  return items;
}

// Words with a few umlauts, so that generated text is real UTF-8 and reads like prose.
inline const std::vector<std::string>& prose_vocabulary() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w = {"Bericht", "Quartal", "Umsatz", "Kunde", "für", "Müller", "Größe", "Prüfung",
                                  "und", "der", "die", "das", "ist", "wird", "nicht", "über", "Straße", "Angebot",
                                  "Rechnung", "fällig", "Summe", "Posten", "Preis", "Lieferung", "Ergebnis"};
    for (int i = 0; i < 400; ++i) w.push_back(fmt::format("Wort{}", i * 7919 % 10007));
    return w;
  }();
  return words;
}

// One tarvo_read_file call of `path` per line, `count` lines with the ids 1 to `count`.
inline std::string read_file_calls(const std::string& path, int count) {
  std::string lines;
  for (int i = 1; i <= count; ++i)
    lines += fmt::format(
        R"({{"jsonrpc":"2.0","id":{},"method":"tools/call","params":{{"name":"tarvo_read_file","arguments":{{"path":"{}"}}}}}})"
        "\n",
        i, path);
  return lines;
}

#ifdef TARVO_BINARY
// The program under measurement: $TARVO_BIN when set, otherwise the one CMake built
// (benchmarks that start it define TARVO_BINARY).
inline std::string tarvo_binary() {
  const char* from_env = std::getenv("TARVO_BIN");
  return from_env != nullptr && *from_env != '\0' ? from_env : TARVO_BINARY;
}
#endif

// A child process found on PATH, with its standard input and output on pipes and its
// standard error on /dev/null (its own lines would only clutter the report). The
// destructor closes its input, reads its output to the end, so it never blocks on a full
// pipe, and waits for it. Binaries that start children run through run_child_benchmarks.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv) {
    int to_child[2], from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0) return;
    if (::pipe2(from_child, O_CLOEXEC) != 0) {
      ::close(to_child[0]);
      ::close(to_child[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    if (pid_ > 0) {
      in_ = to_child[1];
      out_ = from_child[0];
    } else {
      ::close(to_child[1]);
      ::close(from_child[0]);
    }
  }
  ~Child() {
    drain();
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // False when the pipes could not be made or the program could not be started.
  bool started() const { return pid_ > 0; }
  // Our end of its standard input (-1 once closed) and of its standard output.
  int input() const { return in_; }
  int output() const { return out_; }

  void close_input() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }

  // Closes its input and reads its output to the end; the number of bytes read.
  size_t drain() {
    close_input();
    if (out_ < 0) return 0;
    ::fcntl(out_, F_SETFL, 0);
    static thread_local std::vector<char> buffer(1 << 20);
    size_t total = 0;
    for (;;) {
      ssize_t n = ::read(out_, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      total += static_cast<size_t>(n);
    }
    return total;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
};

// A running `<binary> --mcp --ki=bench` after the initialize exchange a client does.
// Closing its input (the destructor) ends it.
class McpServer {
 public:
  explicit McpServer(const std::string& binary) : McpServer(std::vector<std::string>{binary, "--mcp", "--ki=bench"}) {}
  // Any MCP server started from `argv`, taken through the same exchange.
  explicit McpServer(const std::vector<std::string>& argv) : child_(argv) {
    if (!child_.started()) return;
    ::fcntl(child_.input(), F_SETFL, O_NONBLOCK);
    ::fcntl(child_.output(), F_SETFL, O_NONBLOCK);
    const std::string hello =
        R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-03-26",)"
        R"("capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})" "\n"
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n";
    ready_ = exchange(hello, 1);
  }

  // False when the server could not be started or did not answer initialize.
  bool ready() const { return ready_; }

  // Writes `requests` (whole lines) and reads until `answers` lines have come back,
  // writing and reading at once so neither pipe fills up. False when the server stopped
  // early or an answer was not a result: an answer line starts with
  // {"jsonrpc":"2.0","id":N and then has "result" (not "error"). When `last` is given,
  // it receives the whole last answer line read, also when that line is an error.
  bool exchange(std::string_view requests, int answers, std::string* last = nullptr) {
    size_t written = 0;
    int lines = 0;
    bool all_results = true;
    char buffer[65536];
    const int to_child = child_.input(), from_child = child_.output();
    while (lines < answers) {
      pollfd fds[2] = {{from_child, POLLIN, 0}, {to_child, POLLOUT, 0}};
      const nfds_t count = written < requests.size() ? 2 : 1;
      if (::poll(fds, count, -1) < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
        ssize_t n = ::write(to_child, requests.data() + written, requests.size() - written);
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (n > 0) written += static_cast<size_t>(n);
      }
      if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) == 0) continue;
      ssize_t n = ::read(from_child, buffer, sizeof buffer);
      if (n == 0) return false;
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        return false;
      }
      std::string_view chunk(buffer, static_cast<size_t>(n));
      while (!chunk.empty()) {
        size_t nl = chunk.find('\n');
        std::string_view part = chunk.substr(0, nl);
        if (head_.size() < kHead) head_ += part.substr(0, kHead - head_.size());
        if (last != nullptr) line_ += part;
        if (nl == std::string_view::npos) break;
        all_results = all_results && head_.starts_with(R"({"jsonrpc":"2.0","id":)") &&
                      head_.find(R"(,"result":)") != std::string::npos;
        head_.clear();
        if (last != nullptr) *last = std::move(line_);
        line_.clear();
        ++lines;
        chunk.remove_prefix(nl + 1);
      }
    }
    return all_results;
  }

 private:
  Child child_;
  bool ready_ = false;
  static constexpr size_t kHead = 48;  // enough for the members before "result"
  std::string head_;                   // the first bytes of the answer line being read
  std::string line_;                   // the whole answer line being read, when asked for
};

// main() of a benchmark binary that starts children: runs the benchmarks named on the
// command line; 1 on an unknown argument, else 0. SIGPIPE is ignored, so a child that
// stops early ends a write with an error instead of ending the driver.
inline int run_child_benchmarks(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace tarvo::bench
