#include "apps/one_off_apps.h"

#include <fmt/format.h>

#include <atomic>
#include <deque>
#include <future>
#include <optional>
#include <thread>

#include "apps/app_client.h"
#include "apps/app_processes.h"
#include "apps/child_secrets.h"
#include "apps/internal/state_tree.h"
#include "apps/launch_text.h"
#include "core/app_paths.h"
#include "core/app_secrets.h"
#include "core/text_forms.h"
#include "core/unicode.h"
#include "platform/captured_run.h"
#include "platform/log_line.h"
#include "platform/streams.h"
#include "platform/utf8.h"

namespace tarvo::apps {
namespace {

using core::Json;
using std::chrono::milliseconds;

constexpr size_t kSetupLogCharacters = 200;
constexpr size_t kSetupFailureCharacters = 300;
constexpr size_t kDigestCharacters = 600;
constexpr size_t kSelfTestBufferBytes = 64 * 1024;
constexpr const char* kSelfTestMarker = "TARVO-SELBSTTEST:";

std::atomic<int64_t> g_setup_ms{milliseconds(kSetupTimeLimit).count()};
std::atomic<int64_t> g_probe_ms{kProbeLimit.count()};
std::atomic<int64_t> g_self_test_ms{kSelfTestLimit.count()};
std::atomic<int64_t> g_self_test_stderr_ms{kSelfTestStderrLimit.count()};

milliseconds limit_of(const std::atomic<int64_t>& ms) { return milliseconds(ms.load()); }

void log_line(const std::string& text) { platform::write_log_line(text); }

// The first `count` characters of valid UTF-8 text.
std::string first_characters(std::string_view text, size_t count) {
  size_t pos = 0;
  for (size_t taken = 0; taken < count && pos < text.size(); ++taken) core::next_code_point(text, pos);
  return std::string(text.substr(0, pos));
}

// Masked and redacted first, then cut: a cut through a secret would leave its head too
// short to be recognised as one.
std::string shown_excerpt(std::string_view text, size_t characters, const ChildSecrets& secrets) {
  return first_characters(core::redact_secrets(secrets.mask(text)), characters);
}

std::string limit_text(milliseconds limit) {
  if (limit.count() % 60'000 == 0) return fmt::format("{} min", limit.count() / 60'000);
  if (limit.count() % 1'000 == 0) return fmt::format("{} s", limit.count() / 1'000);
  return fmt::format("{} ms", limit.count());
}

std::vector<std::string> argument_vector(const std::string& command, const std::vector<std::string>& args) {
  std::vector<std::string> argv{command};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// A one-shot channel's message, if one came within `limit`; a sender that ended without
// sending (its promise broken) counts as no message.
template <class T>
std::optional<T> receive(std::future<T>& channel, milliseconds limit) {
  if (channel.wait_for(limit) != std::future_status::ready) return std::nullopt;
  try {
    return channel.get();
  } catch (const std::future_error&) {
    return std::nullopt;
  }
}

// Both pipes are there (they were asked for); else the child is ended and the text says
// which is missing.
Result<void> check_pipes(platform::ChildProcess& child, const platform::PipeEnd& input,
                         const platform::PipeEnd& output) {
  if (input.is_open() && output.is_open()) return {};
  kill_app_process_tree(child);
  return Error(input.is_open() ? "Kein Zugriff auf stdout" : "Kein Zugriff auf stdin");
}

// ---- list_app_tools ----

bool same_name_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

struct ProbedEntry {
  std::string command;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
};

Result<ProbedEntry> find_probed_entry(const std::string& name) {
  auto path = core::state_file_path_for_app();
  if (!path) return Error(path.error());
  auto tree = internal::read_state_tree(*path);
  if (!tree) return Error(tree.error());
  if (!*tree) return Error("State not found");
  const Json* apps = core::json_array(**tree, "apps");
  const Json* entry = nullptr;
  for (size_t i = 0; apps != nullptr && i < apps->size() && entry == nullptr; ++i) {
    const std::string* stored = core::json_text((*apps)[i], "name");
    if (stored != nullptr && same_name_ignoring_ascii_case(*stored, name)) entry = &(*apps)[i];
  }
  if (entry == nullptr) return Error(fmt::format("App '{}' nicht gefunden", name));
  ProbedEntry out;
  out.command = core::json_text_or(*entry, "command");
  out.args = core::unsealed_arguments(core::json_text_elements(*entry, "args"));
  for (const auto& [key, value] : core::json_text_map(*entry, "env")) {
    out.env.emplace_back(key, core::unsealed_env_value(key, value));
  }
  if (out.command.empty()) return Error("App hat keinen Befehl");
  return out;
}

Result<Json> run_probe(AppChannel& channel) {
  Json initialize = initialize_request();
  if (auto reply = exchange_app_request(initialize, channel); !reply) return Error(reply.error());
  // A failed notification shows in the tools/list exchange right after.
  (void)send_line(channel, initialized_notification());
  auto reply = exchange_app_request(tools_list_request(), channel);
  if (!reply) return Error(reply.error());
  const Json* result = core::json_member(*reply, "result");
  const Json* tools = result != nullptr ? core::json_member(*result, "tools") : nullptr;
  return tools != nullptr ? *tools : Json::array();
}

// The probe's thread: owns the pipes, so they close when it ends (after the app was ended,
// its reads fail at once).
void probe_app_tools(AppChannel channel, std::promise<Result<Json>> done) { done.set_value(run_probe(channel)); }

// ---- test_app ----

// The self-test's initialize request: the probe's, with the client named "tarvo-test".
std::string self_test_request() {
  Json request = initialize_request();
  request["params"]["clientInfo"]["name"] = "tarvo-test";
  return core::to_compact_json(request) + "\n";
}

// The first line of the app's output must be the reply.
Result<Json> run_self_test_handshake(const std::string& request, int input, platform::LineReader& reader) {
  if (auto sent = platform::write_to_stream(input, request); !sent) {
    return Error(fmt::format("Senden fehlgeschlagen: {}", sent.error()));
  }
  std::string line;
  switch (reader.next(line)) {
    case platform::LineReader::Status::kLine: break;
    case platform::LineReader::Status::kEnd: return Error("App hat sich sofort beendet. Fehlt eine Voraussetzung?");
    case platform::LineReader::Status::kTooLong: return Error("Lesen fehlgeschlagen: Zeile laenger als 1 MiB");
    case platform::LineReader::Status::kError:
      return Error(fmt::format("Lesen fehlgeschlagen: {}", reader.error()));
  }
  auto value = core::parse_json(core::trim_white_space(line));
  if (!value) return Error(fmt::format("Ungueltige Antwort: {}", value.error()));
  return std::move(*value);
}

void test_app_handshake(std::string request, platform::PipeEnd input, platform::PipeEnd output,
                        std::promise<Result<Json>> done) {
  platform::LineReader reader(output.fd(), kSelfTestBufferBytes, kAppLineBytes);
  done.set_value(run_self_test_handshake(request, input.fd(), reader));
}

// Reads the error output to its end, keeping its last lines up to kSelfTestStderrBytes.
// Text that is not UTF-8 is of no use to the page: it gives the empty text.
void collect_app_stderr(platform::PipeEnd errors, std::promise<std::string> done) {
  platform::LineReader reader(errors.fd(), kSelfTestStderrLineBytes, kSelfTestStderrLineBytes);
  std::deque<std::string> lines;
  size_t kept = 0;
  std::string line;
  for (;;) {
    platform::LineReader::Status status = reader.next(line);
    if (status == platform::LineReader::Status::kTooLong) continue;
    if (status != platform::LineReader::Status::kLine) break;
    kept += line.size();
    lines.push_back(std::move(line));
    while (kept > kSelfTestStderrBytes) {
      kept -= lines.front().size();
      lines.pop_front();
    }
  }
  std::string text;
  for (const std::string& kept_line : lines) text += kept_line;
  done.set_value(platform::is_valid_utf8(text) ? std::move(text) : std::string());
}

bool is_not_found(const Error& error) {
  return error.kind == ErrorKind::kNotFound || error.message.find("not found") != std::string::npos ||
         error.message.find("nicht gefunden") != std::string::npos;
}

}  // namespace

std::string exit_status_text(const platform::ChildExit& exit) {
  if (exit.signal != 0) return fmt::format("signal {}", exit.signal);
  return fmt::format("exit code: {}", exit.code);
}

Result<std::string> run_setup(const std::string& command, const std::vector<std::string>& args) {
  log_line(fmt::format("[TARVO SETUP] Running: {} {}\n", command, redacted_arguments(args)));
  const milliseconds limit = limit_of(g_setup_ms);
  auto run = platform::run_captured(argument_vector(command, args), limit, kSetupKeptBytes);
  if (!run) return Error(fmt::format("Setup fehlgeschlagen: {}", run.error()));
  const std::string errors = platform::to_valid_utf8(run->errors);
  const ChildSecrets secrets(args, {});
  const std::string status = run->timed_out ? fmt::format("time limit {}", limit_text(limit)) : exit_status_text(run->exit);
  log_line(fmt::format("[TARVO SETUP] Exit: {} | stderr: {}\n", status,
                       shown_excerpt(errors, kSetupLogCharacters, secrets)));
  if (run->timed_out) {
    return Error(fmt::format("Setup fehlgeschlagen (Zeitlimit {} überschritten): {}", limit_text(limit),
                             shown_excerpt(errors, kSetupFailureCharacters, secrets)));
  }
  if (run->exit.signal == 0 && run->exit.code == 0) return std::string("Setup erfolgreich.");
  return Error(fmt::format("Setup fehlgeschlagen (Exit {}): {}", status,
                           shown_excerpt(errors, kSetupFailureCharacters, secrets)));
}

Result<Json> list_app_tools(const std::string& name) {
  auto entry = find_probed_entry(name);
  if (!entry) return Error(entry.error());
  platform::ChildOptions options;
  options.extra_env = entry->env;
  options.pipe_stdin = true;
  options.pipe_stdout = true;
  options.search_path = true;
  auto started = platform::ChildProcess::start(argument_vector(entry->command, entry->args), options);
  if (!started) return Error(fmt::format("Start fehlgeschlagen: {}", started.error()));
  platform::ChildProcess child = std::move(*started);
  platform::PipeEnd input = child.take_stdin();
  platform::PipeEnd output = child.take_stdout();
  if (auto reachable = check_pipes(child, input, output); !reachable) return Error(reachable.error());

  std::promise<Result<Json>> promise;
  std::future<Result<Json>> channel = promise.get_future();
  std::thread(probe_app_tools, AppChannel(std::move(input), std::move(output)), std::move(promise)).detach();
  std::optional<Result<Json>> outcome = receive(channel, limit_of(g_probe_ms));
  // Also after a reply: the app was only started for this one question.
  kill_app_process_tree(child);
  if (!outcome) return Error("Zeitüberschreitung — die App antwortet nicht.");
  // The tool list goes to the page: a description that quotes the app's own key does not.
  const ChildSecrets secrets(entry->args, entry->env);
  if (!*outcome) return Error(secrets.mask(outcome->error()));
  Json tools = std::move(**outcome);
  secrets.mask_texts(tools);
  return tools;
}

Result<std::string> test_app(const std::string& command, const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& env) {
  log_line(fmt::format("[TARVO TEST] Testing: {} {}\n", command, redacted_arguments(args)));
  platform::ChildOptions options;
  options.extra_env.assign(env.begin(), env.end());
  options.pipe_stdin = true;
  options.pipe_stdout = true;
  options.pipe_stderr = true;
  options.search_path = true;
  auto started = platform::ChildProcess::start(argument_vector(command, args), options);
  if (!started) {
    // Only the start's own failure chooses this text; what the app writes never does.
    if (is_not_found(started.failure())) {
      return Error(fmt::format("Der Befehl '{}' wurde nicht gefunden. Ist die App installiert?", command));
    }
    return Error(fmt::format("Fehler beim Starten: {}", started.error()));
  }
  platform::ChildProcess child = std::move(*started);
  platform::PipeEnd input = child.take_stdin();
  platform::PipeEnd output = child.take_stdout();
  platform::PipeEnd errors = child.take_stderr();
  if (auto reachable = check_pipes(child, input, output); !reachable) return Error(reachable.error());

  std::promise<std::string> stderr_promise;
  std::future<std::string> stderr_channel = stderr_promise.get_future();
  if (errors.is_open()) {
    std::thread(collect_app_stderr, std::move(errors), std::move(stderr_promise)).detach();
  }
  std::promise<Result<Json>> reply_promise;
  std::future<Result<Json>> reply_channel = reply_promise.get_future();
  // The thread owns the pipes: once the app's group is ended its read fails at once and
  // it ends, closing them.
  std::thread(test_app_handshake, self_test_request(), std::move(input), std::move(output), std::move(reply_promise))
      .detach();

  std::optional<Result<Json>> reply = receive(reply_channel, limit_of(g_self_test_ms));
  kill_app_process_tree(child);
  const ChildSecrets secrets(args, std::vector<std::pair<std::string, std::string>>(env.begin(), env.end()));
  const std::string digest =
      stderr_digest(receive(stderr_channel, limit_of(g_self_test_stderr_ms)).value_or(""), secrets);

  if (reply && *reply) {
    const Json& value = **reply;
    const Json* error = core::json_member(value, "error");
    if (const std::string* message = error != nullptr ? core::json_text(*error, "message") : nullptr) {
      const std::string shown = secrets.mask(*message);
      log_line(fmt::format("[TARVO TEST] FAILED (JSON-RPC): {}\n", shown));
      return Error(shown);
    }
    if (digest.find(kSelfTestMarker) != std::string::npos) {
      log_line(fmt::format("[TARVO TEST] FAILED (Selbsttest): {}\n", digest));
      return Error(digest);
    }
    const Json* result = core::json_member(value, "result");
    const Json* server = result != nullptr ? core::json_member(*result, "serverInfo") : nullptr;
    const std::string* server_name = server != nullptr ? core::json_text(*server, "name") : nullptr;
    const std::string shown_name = server_name != nullptr ? secrets.mask(*server_name) : "MCP Server";
    log_line(fmt::format("[TARVO TEST] OK — connected to {}\n", shown_name));
    return fmt::format("Verbindung erfolgreich! Server: {}", shown_name);
  }
  if (reply) {
    // "Ungueltige Antwort: …" quotes what the app wrote.
    const std::string failure = secrets.mask(reply->error());
    log_line(fmt::format("[TARVO TEST] FAILED: {} | stderr: {}\n", failure, digest));
    return Error(digest.empty() ? failure : digest);
  }
  log_line("[TARVO TEST] TIMEOUT\n");
  return Error(digest.empty() ? "Zeitüberschreitung — die App antwortet nicht. Ist sie geöffnet und bereit?" : digest);
}

std::string stderr_digest(const std::string& error_output, const ChildSecrets& secrets) {
  const std::string masked = secrets.mask(error_output);
  std::string_view text = core::trim_white_space(masked);
  if (text.empty()) return {};
  std::string_view marked;
  std::string_view last_filled;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.find(kSelfTestMarker) != std::string_view::npos) marked = line;
    if (!core::trim_white_space(line).empty()) last_filled = line;
    start = end + 1;
  }
  std::string_view picked = core::trim_white_space(marked.empty() ? last_filled : marked);
  if (picked.empty()) picked = text;
  return shown_excerpt(picked, kDigestCharacters, secrets);
}

void set_one_off_limits_for_testing(const OneOffLimits& limits) {
  auto set = [](std::atomic<int64_t>& into, milliseconds value, milliseconds fallback) {
    into = value.count() > 0 ? value.count() : fallback.count();
  };
  set(g_setup_ms, limits.setup, kSetupTimeLimit);
  set(g_probe_ms, limits.probe, kProbeLimit);
  set(g_self_test_ms, limits.self_test, kSelfTestLimit);
  set(g_self_test_stderr_ms, limits.self_test_stderr, kSelfTestStderrLimit);
}

}  // namespace tarvo::apps
