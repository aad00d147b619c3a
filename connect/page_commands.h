// The connect library's page commands as rows (core/command_rows.h): ChatGPT's local
// mode, its handshake status and its token. None takes arguments (whatever the pages
// send is ignored); start_chatgpt_local is a task whose work runs on the pool for
// blocking work, the others run inline. The desktop shell lists the names in its order.
#pragma once

#include <span>

#include "core/command_rows.h"

namespace tarvo::connect {

// The rows and their answers:
//   start_chatgpt_local          -> the local address, or the worker's error text;
//                                   "Local-Server-Worker abgebrochen: <what>" when the
//                                   worker faults
//   stop_chatgpt_local           -> null
//   get_chatgpt_local_url        -> "http://localhost:{port}/mcp/{token}" or null
//   is_chatgpt_local_active      -> bool: the slot holds a record
//   get_chatgpt_handshake_status -> ChatgptHandshakeStatus
//   get_chatgpt_stable_url       -> "http://localhost:9801/mcp/{token}"
//   reset_chatgpt_token          -> the stable address with a new token
std::span<const core::CommandRow> page_commands();

}  // namespace tarvo::connect
