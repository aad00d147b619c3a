// Golden sessions with the real "tarvo --mcp": each file in golden/calls/ sends request
// lines and names the exact answer lines and activity-log lines each must produce (the
// format is in golden/calls/README.md). A ping with an id of the runner's own follows
// every request as a fence, so the answers and log lines are checked request by request
// and a request without an answer cannot stall the session.
// TARVO_GOLDEN_UPDATE=1 rewrites the expectations from what the server does now; only
// for new files, read through before committing.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/base64.h"
#include "core/json.h"
#include "tests/support/app_data_fixture.h"

// Replays recorded sessions against a real server process and compares its answers and log entries
// with those written in the golden files. read_session turns a file into a Session; the test then
// lays out state, policy and shared files, starts a Server and sends the steps one by one. After
// each request it reads answers up to the reply to its own ping, then picks up the log lines added
// since the last step. Temporary paths are swapped for placeholders on the way back, so the files
// hold no machine's paths. In update mode the same run fills the steps and writes them back.
extern char** environ;

namespace tarvo::testing {
namespace {

namespace fs = std::filesystem;
using core::Json;

// Derived from this source's own path, so update mode changes the files in the source tree.
const fs::path kGoldenDir = fs::path(__FILE__).parent_path() / "golden" / "calls";

// The request is kept with its placeholders, since they are filled in only while sending; a
// rewrite can thus put it back unchanged.
struct Step {
  std::string request;
  std::vector<std::string> answers;
  std::vector<std::string> logs;
  std::vector<std::string> lines_before;  // comments and blank lines kept for a rewrite
};

// The settings are parsed out of the head, yet the head is also kept line by line, because a
// rewrite prints those lines and not the parsed values.
struct Session {
  std::vector<std::string> head;  // everything before the first request, as written
  std::optional<std::string> state, policy;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  std::vector<Step> steps;
  std::vector<std::string> tail;  // comments after the last request
};

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // An empty search text is found at every position, so the loop would not end.
  if (from.empty()) return text;
  // The search goes on behind the inserted text, so a replacement that contains `from` is not
  // replaced again: "a" to "aa" turns "ba" into "baa" and stops.
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
  return text;
}

Session read_session(const fs::path& file) {
  Session session;
  std::ifstream in(file);
  std::string line;
  std::vector<std::string> pending;  // comments since the last request
  while (std::getline(in, line)) {
    if (line.starts_with("> ")) {
      Step step;
      step.request = line.substr(2);
      step.lines_before = std::move(pending);
      // A moved-from vector has no specified content, so it is cleared before it collects the next
      // comments.
      pending.clear();
      session.steps.push_back(std::move(step));
    } else if (line.starts_with("< ") && !session.steps.empty() && pending.empty()) {
      // An answer or log line counts only while no comment or blank line has come since the
      // request; after one, the line is kept as a comment of the next request.
      session.steps.back().answers.push_back(line.substr(2));
    } else if (line.starts_with("log ") && !session.steps.empty() && pending.empty()) {
      session.steps.back().logs.push_back(line.substr(4));
    } else if (session.steps.empty()) {
      // Settings are recognised only here, so they must stand before the first request.
      session.head.push_back(line);
      if (line.starts_with("state ")) session.state = line.substr(6);
      if (line.starts_with("policy ")) session.policy = line.substr(7);
      if (line.starts_with("file ")) {
        std::istringstream words(line.substr(5));
        std::string name, kind;
        words >> name >> kind;
        if (kind == "b64") {
          std::string text;
          words >> text;
          session.files.emplace_back(name, core::base64_decode(text).value_or("<bad base64>"));
        } else {
          // Skips "file ", the name and one space: for a name of 5 letters the JSON string starts
          // at offset 11. The name itself therefore cannot contain a space.
          std::string rest = line.substr(5 + name.size() + 1);
          session.files.emplace_back(name, core::parse_json(rest)->get<std::string>());
        }
      }
    } else {
      pending.push_back(line);
    }
  }
  session.tail = std::move(pending);
  return session;
}

// A running "tarvo --mcp --ki=golden" with pipes on both ends.
class Server {
 public:
  // The child reads its standard input from in_pipe and writes its standard output to out_pipe;
  // the other two ends stay with the test.
  Server(const std::string& binary, const std::string& appdata, const std::string& config) {
    int in_pipe[2], out_pipe[2];
    EXPECT_EQ(pipe(in_pipe), 0);
    EXPECT_EQ(pipe(out_pipe), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    // If the child kept the write end of its own input, it would never see that input end.
    posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    // The environment is built from nothing instead of inherited, so the settings of the machine
    // running the test cannot change the answers.
    std::vector<std::string> env_text = {"APPDATA=" + appdata, "XDG_CONFIG_HOME=" + config, "HOME=" + appdata,
                                         "PATH=/usr/bin:/bin", "TZ=UTC"};
    // Holds pointers into env_text, which must stay alive and unchanged until the process is
    // spawned; the list has to end with a null pointer.
    std::vector<char*> env;
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    std::string a0 = binary, a1 = "--mcp", a2 = "--ki=golden";
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The test must drop the child's ends, or its own copy of the output's write end would keep
    // read_line from seeing the end when the server exits.
    close(in_pipe[0]);
    close(out_pipe[1]);
    to_ = fdopen(in_pipe[1], "w");
    from_ = fdopen(out_pipe[0], "r");
  }
  ~Server() {
    // Closing the input tells the server that the session is over, so this has to come before
    // waitpid, which blocks until the process has ended.
    if (to_ != nullptr) fclose(to_);
    if (from_ != nullptr) fclose(from_);
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
  }
  void send(const std::string& line) {
    fputs((line + "\n").c_str(), to_);
    // Without the flush the line could stay in the stdio buffer, and both sides would wait for
    // each other.
    fflush(to_);
  }
  // One answer line without its "\n"; nothing at the end of output.
  std::optional<std::string> read_line() {
    std::string line;
    // The int keeps EOF apart from the byte 0xFF. A last line cut off before its line break is
    // dropped.
    for (int c = fgetc(from_); c != EOF; c = fgetc(from_)) {
      if (c == '\n') return line;
      line += static_cast<char>(c);
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

// The log's lines from `first` on, each without "ts" and "h", as compact JSON.
std::vector<std::string> log_lines_from(const std::string& log_path, size_t& first) {
  std::vector<std::string> lines;
  std::ifstream in(log_path);
  std::string line;
  size_t n = 0;
  while (std::getline(in, line)) {
    // The file is read from the top on every call and the lines already seen are skipped: with
    // first at 3 and 5 lines in the log, the last 2 are returned and first becomes 5.
    if (n++ < first) continue;
    auto entry = core::parse_json(line);
    if (!entry) {
      lines.push_back("<unparsable> " + line);
      continue;
    }
    entry->erase("ts");
    entry->erase("h");
    lines.push_back(core::to_compact_json(*entry));
  }
  first = n;
  return lines;
}

// Puts an expected line through the same parser and printer as the real log, so spacing in the
// golden file does not matter. Answers get no such treatment and must match byte for byte.
std::string normalised(const std::string& log_line) {
  auto value = core::parse_json(log_line);
  return value ? core::to_compact_json(*value) : "<unparsable> " + log_line;
}

class GoldenCallsTest : public AppDataTest {};

TEST_F(GoldenCallsTest, EverySessionAnswersAsWritten) {
  const char* binary = std::getenv("TARVO_BINARY");
  ASSERT_NE(binary, nullptr) << "TARVO_BINARY names the tarvo executable";
  // Only the presence of the variable counts, so even an empty value turns the rewrite on.
  const bool update = std::getenv("TARVO_GOLDEN_UPDATE") != nullptr;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kGoldenDir))
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  // A directory is listed in no fixed order; sorting keeps runs comparable.
  std::sort(files.begin(), files.end());
  // Without this check an empty folder would pass with nothing tested.
  ASSERT_FALSE(files.empty());

  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    Session session = read_session(file);
    const std::string shared = make_temp_dir("golden-shared");
    const std::string policy_path = make_temp_dir("golden-policy") + "/policy.json";
    auto fill = [&](const std::string& text) {
      return replace_all(replace_all(text, "{SHARED}", shared), "{POLICY}", policy_path);
    };
    auto unfill = [&](const std::string& text) {
      return replace_all(replace_all(text, policy_path, "{POLICY}"), shared, "{SHARED}");
    };
    // The sessions share one application folder, so the log and database of the session before
    // must go. With the log removed, log_seen can start at 0.
    fs::remove(app_dir() + "/tarvo-activity-log.jsonl");
    fs::remove(app_dir() + "/knowledge.db");
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the server starts.
    if (session.policy) std::ofstream(policy_path, std::ios::binary) << *session.policy;
    if (session.state) write_state(*core::parse_json(fill(*session.state)));
    for (const auto& [name, bytes] : session.files) std::ofstream(shared + "/" + name, std::ios::binary) << bytes;

    const std::string config = make_temp_dir("golden-config");
    size_t log_seen = 0;
    Server server(binary, root(), config);
    int fence = 0;
    for (Step& step : session.steps) {
      SCOPED_TRACE(step.request);
      // The reply is compared as exact text, so it must keep the server's key order and spacing;
      // if the two differed, the fence would go unnoticed and the loop below would wait for more
      // output.
      const std::string fence_answer =
          R"({"jsonrpc":"2.0","id":"golden-fence-)" + std::to_string(++fence) + R"(","result":{}})";
      server.send(fill(step.request));
      server.send(R"({"jsonrpc":"2.0","id":"golden-fence-)" + std::to_string(fence) + R"(","method":"ping"})");
      std::vector<std::string> answers;
      // If the server exits early, read_line returns nothing and the loop ends, so the session
      // fails in the comparison and does not hang.
      while (auto line = server.read_line()) {
        if (*line == fence_answer) break;
        answers.push_back(unfill(*line));
      }
      std::vector<std::string> logs;
      // Read only after the fence reply, which relies on the server having logged a request before
      // it answers the next one.
      for (const std::string& line : log_lines_from(app_dir() + "/tarvo-activity-log.jsonl", log_seen))
        logs.push_back(unfill(line));
      if (update) {
        step.answers = answers;
        step.logs = logs;
        continue;
      }
      EXPECT_EQ(answers, step.answers);
      std::vector<std::string> expected_logs;
      for (const std::string& line : step.logs) expected_logs.push_back(normalised(line));
      EXPECT_EQ(logs, expected_logs);
    }
    if (!update) continue;
    // Opening the file empties it, which is fine only because the whole session was read into
    // memory before.
    std::ofstream out(file, std::ios::binary);
    for (const auto& line : session.head) out << line << "\n";
    for (const Step& step : session.steps) {
      for (const auto& line : step.lines_before) out << line << "\n";
      out << "> " << step.request << "\n";
      for (const auto& line : step.answers) out << "< " << line << "\n";
      for (const auto& line : step.logs) out << "log " << line << "\n";
    }
    for (const auto& line : session.tail) out << line << "\n";
  }
}

}  // namespace
}  // namespace tarvo::testing
