#include "connect/chatgpt_tunnel.h"

#include <fmt/format.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "connect/chatgpt_token.h"
#include "connect/cloudflared.h"
#include "connect/internal/shared_remote_server.h"
#include "core/outside_settings.h"
#include "core/unicode.h"
#include "platform/log_line.h"
#include "platform/plain_text.h"
#include "platform/streams.h"
#include "platform/utf8.h"

namespace tarvo::connect {
namespace {

using internal::kMaskedToken;
using internal::RemoteUser;

constexpr core::OutsideSetting kDomainSetting{"quick_tunnel_domain", "TARVO_QUICK_TUNNEL_DOMAIN",
                                              "trycloudflare.com"};
// A line longer than this is passed over; the address line is short.
constexpr size_t kMaxLineBytes = 64 * 1024;

struct Slot {
  ChatgptTunnel record;
  platform::ChildProcess client;
};

std::mutex g_slot_mutex;
std::optional<Slot> g_slot;

std::mutex g_limit_mutex;
std::chrono::milliseconds g_address_limit{0};

std::chrono::milliseconds address_limit() {
  std::lock_guard lock(g_limit_mutex);
  return g_address_limit.count() > 0 ? g_address_limit : std::chrono::milliseconds(30'000);
}

bool host_in_domain(std::string_view address, std::string_view domain) {
  std::string_view host = address.substr(8);  // after "https://"
  host = host.substr(0, host.find_first_of("/:?#"));
  if (host.size() < domain.size()) return false;
  const std::string lower = platform::ascii_lower(std::string(host));
  if (lower == domain) return true;
  return lower.size() > domain.size() && lower.ends_with(domain) && lower[lower.size() - domain.size() - 1] == '.';
}

}  // namespace

std::string chatgpt_tunnel_address(const ChatgptTunnel& tunnel) {
  return fmt::format("{}/mcp/{}", tunnel.tunnel_url, tunnel.token);
}

std::optional<ChatgptTunnel> chatgpt_tunnel_record() {
  std::optional<ChatgptTunnel> record;
  {
    std::lock_guard lock(g_slot_mutex);
    if (g_slot) record = g_slot->record;
  }
  // The local mode may have replaced the shared server since (a reset token): the
  // tunnel forwards to whichever server runs on the port, so its address takes that one.
  if (record) {
    if (auto server = internal::held_remote_server(RemoteUser::kTunnel)) {
      record->server_pid = server->pid;
      record->token = server->token;
    }
  }
  return record;
}

void set_tunnel_address_limit_for_testing(std::chrono::milliseconds limit) {
  std::lock_guard lock(g_limit_mutex);
  g_address_limit = limit;
}

std::optional<std::string> tunnel_address_in_line(const std::string& line, const std::string& domain) {
  if (domain.empty() || line.find(domain) == std::string::npos) return std::nullopt;
  size_t start = line.find("https://");
  if (start == std::string::npos) return std::nullopt;
  size_t end = line.find_first_of(" \"|", start);
  std::string address(core::trim_white_space(line.substr(start, end == std::string::npos ? end : end - start)));
  if (address.find(domain) == std::string::npos || !host_in_domain(address, domain)) return std::nullopt;
  return address;
}

void read_tunnel_url(platform::PipeEnd pipe, const std::string& domain,
                     const std::function<void(std::optional<std::string>)>& found) {
  platform::LineReader reader(pipe.descriptor(), 8192, kMaxLineBytes);
  std::string line;
  bool told = false;
  bool readable = true;  // false after a line that is not UTF-8: the rest is only drained
  for (;;) {
    auto status = reader.next(line);
    if (status == platform::LineReader::Status::kTooLong) continue;
    if (status != platform::LineReader::Status::kLine) break;
    if (told || !readable) continue;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!platform::is_valid_utf8(line)) {
      readable = false;
      told = true;
      found(std::nullopt);
      continue;
    }
    if (auto address = tunnel_address_in_line(line, domain)) {
      told = true;
      found(std::move(address));
    }
  }
  if (!told) found(std::nullopt);
}

Result<std::string> chatgpt_tunnel_worker() {
  stop_chatgpt_tunnel();
  // Without the expected digest no tunnel client can be trusted, whatever the network
  // does: say that the setting is missing instead of blaming the connection, and start
  // no server for a tunnel that cannot come.
  if (auto digest = cloudflared_expected_digest(); !digest) {
    return Error(fmt::format("Das Cloudflare-Hilfsprogramm kann nicht geprueft werden: {}", digest.error()));
  }
  std::string token = read_or_create_chatgpt_token();
  auto server = internal::hold_remote_server(RemoteUser::kTunnel, token);
  if (!server) return Error(server.error());
  auto fail = [](std::string text) -> Result<std::string> {
    internal::release_remote_server(RemoteUser::kTunnel);
    return Error(std::move(text));
  };

  if (auto ensured = ensure_cloudflared(); !ensured) {
    return fail(fmt::format("Das Cloudflare-Hilfsprogramm konnte nicht geladen werden (Internetverbindung?): {}",
                            ensured.error()));
  }
  // Run exactly the file that was just checked, through its descriptor; ensure_cloudflared
  // has already answered for a missing app-data folder.
  auto client_path = cloudflared_path();
  auto checked =
      client_path ? open_verified_cloudflared(*client_path) : Result<platform::OpenedFile>(client_path.failure());
  if (!checked) {
    return fail(fmt::format("Das Cloudflare-Hilfsprogramm konnte nicht geladen werden (Internetverbindung?): {}",
                            checked.error()));
  }
  platform::ChildOptions options;
  options.program = checked->descriptor_path();
  options.keep_descriptor = checked->descriptor();
  options.pipe_stderr = true;
  auto client = platform::ChildProcess::start({*client_path, "tunnel", "--url",
                                               fmt::format("http://localhost:{}", server->port), "--no-autoupdate",
                                               "--http-host-header", "localhost"},
                                              options);
  if (!client) return fail(fmt::format("Cloudflare Tunnel konnte nicht gestartet werden: {}", client.error()));

  auto promise = std::make_shared<std::promise<std::optional<std::string>>>();
  auto arrived = promise->get_future();
  std::string domain = core::outside_setting(kDomainSetting).value_or("");
  platform::PipeEnd errors = client->take_stderr();
  if (!errors.is_open()) {
    client->kill_and_reap();
    return fail("Kein stderr von cloudflared");
  }
  std::thread(read_tunnel_url, std::move(errors), domain,
              [promise](std::optional<std::string> address) { promise->set_value(std::move(address)); })
      .detach();
  std::optional<std::string> address;
  if (arrived.wait_for(address_limit()) == std::future_status::ready) address = arrived.get();
  if (!address) {
    client->kill_and_reap();  // also ends the reader, whose pipe then ends
    return fail("Timeout: Cloudflare Tunnel-URL nicht erhalten. Internetverbindung vorhanden?");
  }

  ChatgptTunnel record{*address, server->pid, client->pid(), token};
  platform::write_log_line(fmt::format("[TARVO] ChatGPT Tunnel aktiv: {}\n",
                                       chatgpt_tunnel_address({record.tunnel_url, 0, 0, kMaskedToken})));
  std::optional<Slot> replaced;
  {
    std::lock_guard lock(g_slot_mutex);
    replaced = std::move(g_slot);
    g_slot.emplace(Slot{record, std::move(*client)});
  }
  // A tunnel that an overlapping start put in meanwhile: its client ends here; the
  // server stays held for the one recorded now.
  replaced.reset();
  return chatgpt_tunnel_address(record);
}

void stop_chatgpt_tunnel() {
  std::optional<Slot> taken;
  {
    std::lock_guard lock(g_slot_mutex);
    taken = std::move(g_slot);
    g_slot.reset();
  }
  if (!taken) return;
  // Outside the slot's mutex: the server's has its own, and no code holds both.
  internal::release_remote_server(RemoteUser::kTunnel);
  taken->client.kill_and_reap();
  platform::write_log_line("[TARVO] ChatGPT Tunnel gestoppt.\n");
}

}  // namespace tarvo::connect
