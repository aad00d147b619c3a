// The desktop commands of ChatGPT's local mode, as the pages call them: no arguments,
// a JSON value or an error text. The desktop shell lists them beside its other
// commands; each runs inline except start_chatgpt_local, which the shell runs on its
// pool for blocking work.
//   start_chatgpt_local          -> the local address, or the worker's error text
//   stop_chatgpt_local           -> null
//   get_chatgpt_local_url        -> "http://localhost:{port}/mcp/{token}" or null
//   is_chatgpt_local_active      -> bool: the slot holds a record
//   get_chatgpt_handshake_status -> ChatgptHandshakeStatus
//   get_chatgpt_stable_url       -> "http://localhost:9801/mcp/{token}"
//   reset_chatgpt_token          -> the stable address with a new token
// Arguments the pages send are ignored.
#pragma once

#include <span>
#include <string_view>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::connect {

Result<core::Json> start_chatgpt_local_command(const core::Json& args);
Result<core::Json> stop_chatgpt_local_command(const core::Json& args);
Result<core::Json> get_chatgpt_local_url_command(const core::Json& args);
Result<core::Json> is_chatgpt_local_active_command(const core::Json& args);
Result<core::Json> get_chatgpt_handshake_status_command(const core::Json& args);
Result<core::Json> get_chatgpt_stable_url_command(const core::Json& args);
Result<core::Json> reset_chatgpt_token_command(const core::Json& args);

struct ChatgptCommand {
  std::string_view name;
  Result<core::Json> (*run)(const core::Json& args);
};

// The seven commands above by their names, in that order.
std::span<const ChatgptCommand> chatgpt_commands();

}  // namespace tarvo::connect
