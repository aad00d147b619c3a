// The connect library's page commands as rows (core/command_rows.h): the AI clients'
// entries and pause switches, own AI connections, the tunnel client and the public tunnel,
// ChatGPT's local mode, its handshake status and its token. download_cloudflared,
// start_chatgpt_tunnel and start_chatgpt_local are tasks whose work runs on the pool for
// blocking work, the others run inline. The desktop shell lists the names in its order.
#pragma once

#include <span>

#include "core/command_rows.h"

namespace tarvo::connect {

// The rows and their answers (ki_clients.h, own_connections.h and own_ki_names.h say
// the texts):
//   toggle_ki_enabled {kiId, enabled}       -> null
//   detect_ki_apps                          -> array of KiAppInfo, six rows in table order
//   generate_mcp_config {kiId}              -> the success text
//   ki_handshakes                           -> the handshake note's value, or {}
//   detect_preexisting_access               -> array of PreexistingAccess
//   remove_preexisting_access {kiId, serverName} -> "Server '{}' aus {} entfernt."
//   get_tarvo_startbefehl {kiId}            -> StartBefehl
//   write_custom_mcp_config {configPath, kiId, fmt, serverKey, extra} -> configPath
//   remove_custom_mcp_config {configPath, fmt, serverKey} -> configPath, or ""
//   custom_mcp_config_ki_ids {configPath, fmt, serverKey} -> array of the AI ids whose
//                                           entry a write there would replace
//   custom_ki_names                         -> object: every AI id given to an own
//                                           connection -> the name it had
//   remember_custom_ki {kiId, name}         -> that object after recording the id
// The tunnel, ChatGPT's local mode, token and handshake take no arguments (whatever the
// pages send is ignored):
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
