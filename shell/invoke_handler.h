// The one handler of the pages' commands. The script bridge hands it each call that is
// not one of the shell's own operations; it picks the command by exact name from the
// command table and runs it as the row's kind says. It applies no checks of its own (no
// switch, level or policy test): each command applies those of its own rules. The
// bridge decides which pages may call at all (grants.h).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/json.h"
#include "platform/result.h"
#include "shell/command_table.h"

namespace tarvo::shell {

// The means to answer one page call, exactly once: the first answer goes to the sink,
// later ones are dropped. A Reply destroyed without an answer answers "Command <name>
// ended without an answer", so a page's promise never hangs. Move-only; thread-safe to
// answer from any thread (the sink decides which thread the page hears it on).
class Reply {
 public:
  using Sink = std::function<void(Result<Json> answer)>;
  // Hears an answer that the command wrote as compact JSON already (a large listing), so
  // that a transport passes the text on without building a tree of it.
  using WrittenSink = std::function<void(core::CompactJson answer)>;

  Reply() = default;
  // Without `written`, a written answer is read back into a value for `sink`.
  Reply(std::string command, Sink sink, WrittenSink written = {});
  Reply(Reply&& other) noexcept;
  Reply& operator=(Reply&& other) noexcept;
  ~Reply();

  void operator()(Result<Json> answer);
  void operator()(core::CompactJson answer);
  bool answered() const { return !sink_; }

 private:
  std::string command_;
  Sink sink_;
  WrittenSink written_;
};

// One page call.
struct Call {
  std::string name;
  Json args;  // an object as the pages send it; anything else has no keys
  Reply reply;
};

// Handles `call` when its name is in the command table and has a row in this build:
// returns true and answers it (inline kinds before returning, task kinds later from the
// runtime's threads). Otherwise returns false and leaves `call` untouched and unanswered;
// the caller then rejects it with "Command <name> not found".
// Answers: the body's result; the argument texts of core/command_args.h; the body's
// error text; "Interner Fehler im Befehl '<name>' abgefangen: <what>" when a body faults.
bool invoke_handler(Call& call, CommandEnv& env);

// The text every unhandled call is rejected with.
std::string command_not_found(const std::string& name);

// The bridge's answer to a call that failed, {"ok": false, "error": text, "kind": name}, as
// the pages read it (shell/bridge/bridge.js). "kind" names the failure's kind and is left
// out for kOther: "not_found", "not_folder", "exists", "access", "busy", "no_space",
// "invalid", "not_own" or "refused" (platform/result.h). A page that must tell causes apart
// (a lock another process holds, a full disk) asks the kind: the text may hold the
// system's words in the system's language.
Json failure_answer(const Error& error);

}  // namespace tarvo::shell
