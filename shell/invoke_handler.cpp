#include "shell/invoke_handler.h"

#include <fmt/format.h>

#include <exception>
#include <memory>

#include "shell/task_runtime.h"

namespace tarvo::shell {
namespace {

// The body with its arguments bound; a fault inside it is answered like an error, because
// a page call must be answered and the desktop app must live on.
Result<Json> run_bound(const CommandRow& row, const core::BoundCommand& body, CommandEnv& env) {
  try {
    return body(env);
  } catch (const std::exception& fault) {
    return Error(fmt::format("Interner Fehler im Befehl '{}' abgefangen: {}", row.name, fault.what()));
  }
}

// Arguments, then the body.
Result<Json> run_row(const CommandRow& row, const Json& args, CommandEnv& env) {
  auto bound = row.read(args);
  if (!bound) return Error(bound.error());
  return run_bound(row, *bound, env);
}

}  // namespace

Reply::Reply(std::string command, Sink sink) : command_(std::move(command)), sink_(std::move(sink)) {}

// A moved-from std::function is only "valid but unspecified": empty it by hand, so the
// source never answers.
Reply::Reply(Reply&& other) noexcept : command_(std::move(other.command_)), sink_(std::move(other.sink_)) {
  other.sink_ = nullptr;
}

Reply& Reply::operator=(Reply&& other) noexcept {
  if (this != &other) {
    if (sink_) (*this)(Error(fmt::format("Command {} ended without an answer", command_)));
    command_ = std::move(other.command_);
    sink_ = std::move(other.sink_);
    other.sink_ = nullptr;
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
  sink(std::move(answer));
}

std::string command_not_found(const std::string& name) { return fmt::format("Command {} not found", name); }

bool invoke_handler(Call& call, CommandEnv& env) {
  const CommandRow* row = find_command(call.name);
  if (row == nullptr) return false;
  switch (row->kind) {
    case BodyKind::kInline:
    case BodyKind::kInlineDetached:
      call.reply(run_row(*row, call.args, env));
      break;
    case BodyKind::kTask: {
      // Jobs are copyable functions, so the moved call travels behind a shared pointer.
      auto moved = std::make_shared<Call>(std::move(call));
      TaskRuntime::instance().spawn([row, &env, moved] { moved->reply(run_row(*row, moved->args, env)); });
      break;
    }
    case BodyKind::kBlockingTask: {
      // The task takes the arguments; only the body goes to the blocking pool.
      auto moved = std::make_shared<Call>(std::move(call));
      TaskRuntime::instance().spawn([row, &env, moved] {
        auto bound = row->read(moved->args);
        if (!bound) return moved->reply(Error(bound.error()));
        TaskRuntime::instance().spawn_blocking([row, &env, moved, body = std::move(*bound)] {
          moved->reply(run_bound(*row, body, env));
        });
      });
      break;
    }
  }
  return true;
}

}  // namespace tarvo::shell
