#include "shell/invoke_handler.h"

#include <fmt/format.h>

#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "shell/task_runtime.h"

namespace tarvo::shell {
namespace {

// The body with its arguments bound; a fault inside it is answered like an error, because
// a page call must be answered and the desktop app must live on.
Result<core::CommandAnswer> run_bound(const CommandRow& row, const core::BoundCommand& body, CommandEnv& env) {
  try {
    return body(env);
  } catch (const std::exception& fault) {
    return Error(fmt::format("Interner Fehler im Befehl '{}' abgefangen: {}", row.name, fault.what()));
  }
}

// Arguments, then the body.
Result<core::CommandAnswer> run_row(const CommandRow& row, const Json& args, CommandEnv& env) {
  auto bound = row.read(args);
  if (!bound) return Error(bound.error());
  return run_bound(row, *bound, env);
}

// The calls of one command that run on the blocking pool one at a time, in the order they
// came: a job queued while one runs waits its turn; no pool thread is held while the
// queue is empty.
class InOrderLane {
 public:
  void run(TaskRuntime::Job job) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    if (draining_) return;
    draining_ = true;
    TaskRuntime::instance().spawn_blocking([this] { drain(); });
  }

 private:
  void drain() {
    for (;;) {
      TaskRuntime::Job job;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) {
          draining_ = false;
          return;
        }
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      job();
    }
  }

  std::mutex mutex_;
  std::deque<TaskRuntime::Job> queue_;
  bool draining_ = false;
};

// The lane of a row; rows live as long as the process, and so do their lanes.
InOrderLane& lane_of(const CommandRow* row) {
  static std::mutex mutex;
  static std::map<const CommandRow*, InOrderLane> lanes;
  std::lock_guard lock(mutex);
  return lanes[row];
}

// A value or a written text, each to the reply's matching side.
void deliver(Reply& reply, Result<core::CommandAnswer> answer) {
  if (!answer) return reply(Error(answer.failure()));
  if (auto* value = std::get_if<Json>(&*answer)) return reply(std::move(*value));
  reply(std::get<core::CompactJson>(std::move(*answer)));
}

}  // namespace

Reply::Reply(std::string command, Sink sink, WrittenSink written)
    : command_(std::move(command)), sink_(std::move(sink)), written_(std::move(written)) {}

// A moved-from std::function is only "valid but unspecified": empty it by hand, so the
// source never answers.
Reply::Reply(Reply&& other) noexcept
    : command_(std::move(other.command_)), sink_(std::move(other.sink_)), written_(std::move(other.written_)) {
  other.sink_ = nullptr;
  other.written_ = nullptr;
}

Reply& Reply::operator=(Reply&& other) noexcept {
  if (this != &other) {
    if (sink_) (*this)(Error(fmt::format("Command {} ended without an answer", command_)));
    command_ = std::move(other.command_);
    sink_ = std::move(other.sink_);
    written_ = std::move(other.written_);
    other.sink_ = nullptr;
    other.written_ = nullptr;
  }
  return *this;
}

Reply::~Reply() {
  if (sink_) (*this)(Error(fmt::format("Command {} ended without an answer", command_)));
}

void Reply::operator()(Result<Json> answer) {
  if (!sink_) return;
  Sink sink = std::move(sink_);
  sink_ = nullptr;
  written_ = nullptr;
  sink(std::move(answer));
}

void Reply::operator()(core::CompactJson answer) {
  if (!sink_) return;
  Sink sink = std::move(sink_);
  WrittenSink written = std::move(written_);
  sink_ = nullptr;
  written_ = nullptr;
  if (written) return written(std::move(answer));
  sink(core::parse_json(answer.text));
}

std::string command_not_found(const std::string& name) { return fmt::format("Command {} not found", name); }

Json failure_answer(const Error& error) {
  static constexpr std::pair<ErrorKind, std::string_view> kNames[] = {
      {ErrorKind::kNotFound, "not_found"}, {ErrorKind::kNotFolder, "not_folder"}, {ErrorKind::kExists, "exists"},
      {ErrorKind::kAccess, "access"},      {ErrorKind::kBusy, "busy"},            {ErrorKind::kNoSpace, "no_space"},
      {ErrorKind::kInvalid, "invalid"},    {ErrorKind::kNotOwn, "not_own"},       {ErrorKind::kRefused, "refused"},
  };
  Json answer{{"ok", false}, {"error", error.message}};
  for (const auto& [kind, name] : kNames) {
    if (kind == error.kind) answer["kind"] = std::string(name);
  }
  return answer;
}

bool invoke_handler(Call& call, CommandEnv& env) {
  const CommandRow* row = find_command(call.name);
  if (row == nullptr) return false;
  switch (row->kind) {
    case BodyKind::kInline:
    case BodyKind::kInlineDetached:
      deliver(call.reply, run_row(*row, call.args, env));
      break;
    case BodyKind::kTask: {
      // Jobs are copyable functions, so the moved call travels behind a shared pointer.
      auto moved = std::make_shared<Call>(std::move(call));
      TaskRuntime::instance().spawn([row, &env, moved] { deliver(moved->reply, run_row(*row, moved->args, env)); });
      break;
    }
    case BodyKind::kBlockingInOrder: {
      auto moved = std::make_shared<Call>(std::move(call));
      lane_of(row).run([row, &env, moved] { deliver(moved->reply, run_row(*row, moved->args, env)); });
      break;
    }
    case BodyKind::kBlockingTask: {
      // The task takes the arguments; only the body goes to the blocking pool.
      auto moved = std::make_shared<Call>(std::move(call));
      TaskRuntime::instance().spawn([row, &env, moved] {
        auto bound = row->read(moved->args);
        if (!bound) return moved->reply(Error(bound.error()));
        TaskRuntime::instance().spawn_blocking([row, &env, moved, body = std::move(*bound)] {
          deliver(moved->reply, run_bound(*row, body, env));
        });
      });
      break;
    }
  }
  return true;
}

}  // namespace tarvo::shell
