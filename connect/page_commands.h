// The connect library's page commands as rows (core/command_rows.h): the tunnel client
// and the public tunnel, ChatGPT's local mode, its handshake status and its token. None
// takes arguments (whatever the pages send is ignored); download_cloudflared,
// start_chatgpt_tunnel and start_chatgpt_local are tasks whose work runs on the pool for
// blocking work, the others run inline. The desktop shell lists the names in its order.
#pragma once

#include <span>

#include "core/command_rows.h"

namespace tarvo::connect {

// The rows and their answers:
//   check_cloudflared            -> bool: the client is in place and its digest matches
//   download_cloudflared         -> null, or ensure_cloudflared's error text;
//                                   "Download-Worker abgebrochen: <what>" on a fault
//   start_chatgpt_tunnel         -> the public address, or the worker's error text;
//                                   "Tunnel-Worker abgebrochen: <what>" on a fault
//   stop_chatgpt_tunnel          -> null
//   get_chatgpt_tunnel_url       -> "{tunnel address}/mcp/{token}" or null
//   is_chatgpt_tunnel_active     -> bool: the tunnel's slot holds a record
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
