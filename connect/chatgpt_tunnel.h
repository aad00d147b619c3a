// The public tunnel: the remote server (shared with the local mode, see
// connect/chatgpt_local.h) behind a quick tunnel of the checked tunnel client
// (connect/cloudflared.h), whose public address is read from the client's standard
// error. The record of a running tunnel is held in one process-wide slot with its own
// mutex, held only while the record is taken out or put in (and while its client is
// ended); no code holds it together with the server's. The token never appears on a
// command line or in a log line.
//
// The client is started with "tunnel", "--url", "http://localhost:9801",
// "--no-autoupdate", "--http-host-header", "localhost": it rewrites the Host header to
// "localhost", so the remote mode's Host check holds behind the tunnel and the server
// needs no allowed public host.
//
// Setting (core/outside_settings.h): quick_tunnel_domain (TARVO_QUICK_TUNNEL_DOMAIN,
// default "trycloudflare.com"), the domain the public address lies in.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/child_process.h"
#include "platform/result.h"

namespace tarvo::connect {

// A running tunnel as the slot holds it.
struct ChatgptTunnel {
  std::string tunnel_url;  // "https://…", in the quick-tunnel domain
  uint32_t server_pid = 0;
  uint32_t tunnel_pid = 0;
  std::string token;
};

// "{tunnel_url}/mcp/{token}".
std::string chatgpt_tunnel_address(const ChatgptTunnel& tunnel);

// A copy of the slot's record, or nothing. A tunnel whose processes ended by themselves
// keeps its record until the next stop.
std::optional<ChatgptTunnel> chatgpt_tunnel_record();

// The public address in one line of the client's output, or nothing: a line holding the
// domain and "https://" gives the text from "https://" up to the first blank, '"' or '|'
// (or the line's end), trimmed, when its host is the domain or lies below it.
std::optional<std::string> tunnel_address_in_line(const std::string& line, const std::string& domain);

// Reads the client's error output (8,192-byte buffer, lines split at "\n", a trailing
// "\r" removed) and calls `found` once: with the address of the first line that yields
// one, or with nothing when the output ends, a read fails or a line is not UTF-8 first.
// After that the output is still read, and dropped, until it ends: a client whose error
// output is closed dies of SIGPIPE at its next log line. Returns when the output ends
// (the client ended), closing the pipe.
void read_tunnel_url(platform::PipeEnd pipe, const std::string& domain,
                     const std::function<void(std::optional<std::string>)>& found);

// Starts the tunnel: stops what the slot holds, reads or creates the token, holds the
// shared remote server (0.8 s wait after a new start), ensures the checked client
// (ensure_cloudflared), starts it from its checked descriptor with standard error on a
// pipe, reads the address on a thread of its own and waits up to 30 s for it. On success
// writes "[TARVO] ChatGPT Tunnel aktiv: {}" (the address, its token masked), puts the
// record into the slot and answers "{address}/mcp/{token}". Errors (whatever was started
// is ended first): "Tarvo-Pfad nicht gefunden: {}", "Remote-Server konnte nicht gestartet
// werden: {}", "Das Cloudflare-Hilfsprogramm kann nicht geprueft werden: {}" (the expected
// digest is not set or not valid; nothing is fetched then), "Das Cloudflare-Hilfsprogramm
// konnte nicht geladen werden (Internetverbindung?): {}", "Cloudflare Tunnel konnte nicht gestartet werden: {}",
// "Timeout: Cloudflare Tunnel-URL nicht erhalten. Internetverbindung vorhanden?" (also at
// once when the client's output ends without an address).
Result<std::string> chatgpt_tunnel_worker();

// Takes the record out of the slot; when there was one, lets go of the shared server
// (ended unless the local mode still needs it), ends and reaps the client and writes
// "[TARVO] ChatGPT Tunnel gestoppt." to stderr. The heartbeat is not touched.
void stop_chatgpt_tunnel();

// Test seam: how long the worker waits for the address (30 s when not set; zero
// restores it).
void set_tunnel_address_limit_for_testing(std::chrono::milliseconds limit);

}  // namespace tarvo::connect
