/*
 * Puts a cloudflared executable in place and lets it through only when its SHA-256 equals the
 * configured digest. ensure_cloudflared sets the order: digest setting, file already present,
 * address, then curl, and the built-in HTTP client only when curl yields nothing usable. Both ways
 * of fetching fill the same scratch file, which install_scratch checks, makes executable and
 * renames. Each comparison with the digest happens in open_verified_cloudflared, which the verify,
 * check and install steps share. The download limits are the only shared state and sit behind a
 * mutex.
 */
#include "connect/cloudflared.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string_view>

#include "core/app_paths.h"
#include "core/outside_settings.h"
#include "core/path_text.h"
#include "core/sha256.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/http_client.h"
#include "platform/log_line.h"
#include "platform/opened_writes.h"
#include "platform/streams.h"

namespace tarvo::connect {
namespace {

constexpr core::OutsideSetting kHostSetting{"cloudflared_download_host", "TARVO_CLOUDFLARED_HOST",
                                            "https://github.com"};
constexpr core::OutsideSetting kDigestSetting{"cloudflared_sha256", "TARVO_CLOUDFLARED_SHA256", nullptr};
constexpr uint64_t kMinBytes = 1'000'000;
constexpr uint64_t kMaxBytes = 200'000'000;

// Both bounds are exclusive: 1,000,000 bytes is refused, 1,000,001 passes.
bool plausible(uint64_t size) { return size > kMinBytes && size < kMaxBytes; }

std::mutex g_limits_mutex;
CloudflaredDownloadLimits g_limits;

// Returns a copy, so the lock is held briefly and one download keeps the same limits from start to
// end.
CloudflaredDownloadLimits download_limits() {
  std::lock_guard lock(g_limits_mutex);
  return g_limits;
}

}  // namespace

Result<std::string> cloudflared_expected_digest() {
  auto value = core::outside_setting(kDigestSetting);
  if (!value) {
    return Error(
        "Erwartete SHA-256 von cloudflared ist nicht gesetzt (Einstellung cloudflared_sha256 oder "
        "TARVO_CLOUDFLARED_SHA256)");
  }
  std::string digest = *value;
  // Folding the case here lets open_verified_cloudflared compare plain strings. Only A to F change
  // ('B' - 'A' + 'a' gives 'b'); a 'G' stays and fails the digit test below.
  std::transform(digest.begin(), digest.end(), digest.begin(),
                 [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; });
  bool hex = digest.size() == 64 && std::all_of(digest.begin(), digest.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
             });
  // Quotes the setting as it was given, not the lowered copy, so the user recognises it.
  if (!hex) return Error(fmt::format("Erwartete SHA-256 von cloudflared ist ungueltig: {}", *value));
  return digest;
}

namespace {

// The download lands beside the client: "<client>.download".
std::string scratch_path(const std::string& client) { return client + ".download"; }

// Checks the scratch file and, when it matches, makes it executable and puts it in place
// at `client`.
Result<void> install_scratch(const std::string& client) {
  const std::string scratch = scratch_path(client);
  // The file stays open until the function returns, so the mode below is set on the very file that
  // was checked, not on whatever bears the name by then. After a mismatch the scratch file is
  // already deleted.
  auto opened = open_verified_cloudflared(scratch);
  if (!opened) return Error(opened.error());
  if (auto mode = platform::set_opened_file_mode(*opened, 0755); !mode) {
    (void)platform::remove_file(scratch);
    return Error(fmt::format("Konnte cloudflared nicht speichern: {}", mode.error()));
  }
  // Comes after the mode change, so the client's name never leads to a new file that cannot be
  // executed yet. Both names share a folder, which keeps the rename on one file system.
  if (auto moved = platform::rename_file(scratch, client); !moved) {
    (void)platform::remove_file(scratch);
    return Error(fmt::format("Konnte cloudflared nicht speichern: {}", moved.error()));
  }
  return {};
}

// curl from PATH into `scratch`: true when it fetched a plausible file with a status of
// 200 to 299.
bool fetch_with_curl(const std::string& address, const std::string& scratch) {
  auto curl = platform::find_program_on_path("curl");
  if (!curl) return false;
  (void)platform::remove_file(scratch);
  platform::ChildOptions options;
  // The body goes to the scratch file through "-o", which leaves standard output free for the
  // status.
  options.pipe_stdout = true;
  const CloudflaredDownloadLimits limits = download_limits();
  // Plain http only for the loopback test host's address, which the host setting allows;
  // a redirect must stay on https wherever it leads.
  const char* first = address.starts_with("http://") ? "=http,https" : "=https";
  auto child = platform::ChildProcess::start(
      {*curl, "-L", "--proto", first, "--proto-redir", "=https", "--connect-timeout",
       std::to_string(limits.connect.count()), "--speed-limit", std::to_string(limits.low_speed_bytes),
       "--speed-time", std::to_string(limits.low_speed_window.count()), "--silent", "--show-error", "--write-out",
       "%{http_code}", "-o", scratch, address},
      options);
  if (!child) return false;
  // The status is all curl writes to its output; anything longer is not one.
  platform::PipeEnd out = child->take_stdout();
  platform::LineReader reader(out.descriptor(), 64, 64);
  std::string status;
  std::string line;
  while (reader.next(line) == platform::LineReader::Status::kLine) status += line;
  // Waiting comes after the read loop, so curl is not waited for while its status is still unread.
  int exit_code = child->wait_for_exit();
  bool ok_status = status.size() == 3 && status[0] == '2';
  auto stamp = platform::file_stamp(scratch);
  // Without a fail option curl exits 0 even for a 404 page, so the status is tested as well: "200"
  // passes, "404" and curl's "000" for no answer do not. The stamp is tested before its size is
  // used, since there may be no file.
  if (exit_code == 0 && ok_status && stamp && plausible(stamp->size)) return true;
  (void)platform::remove_file(scratch);
  return false;
}

// Holds the whole body in memory and touches the scratch file only once size and status have
// passed.
Result<void> fetch_in_process(const std::string& address, const std::string& scratch) {
  const CloudflaredDownloadLimits limits = download_limits();
  platform::HttpRequest request;
  request.url = address;
  request.answer_limit = limits.connect;
  // A day is only a backstop: a slow line must be able to finish, and the low-speed rule
  // ends a download that stalls.
  request.body_limit = std::chrono::hours(24);
  request.low_speed_bytes = limits.low_speed_bytes;
  request.low_speed_window = limits.low_speed_window;
  request.max_body_bytes = kMaxBytes;
  auto response = platform::http_request(request);
  if (!response) {
    // The kind of failure is told by the start of the client's error text, so rewording that text
    // there changes which message appears here.
    if (response.error().starts_with("HTTP-Client konnte nicht erstellt werden")) {
      return Error(fmt::format("HTTP-Client Fehler: {}", response.error()));
    }
    return Error(fmt::format("Download fehlgeschlagen: {}", response.error()));
  }
  // The size first, so that a short error page is named by its size.
  if (!plausible(response->body.size())) {
    return Error(fmt::format("Download mit unplausibler Groesse: {} Bytes", response->body.size()));
  }
  // Reached only with a body of plausible size; a 404 with a 9-byte page was already reported as 9
  // bytes.
  if (response->status < 200 || response->status > 299) {
    return Error(fmt::format("Download fehlgeschlagen: HTTP-Status {}", response->status));
  }
  (void)platform::remove_file(scratch);
  if (auto written = platform::write_file(scratch, response->body); !written) {
    (void)platform::remove_file(scratch);
    return Error(fmt::format("Konnte cloudflared nicht speichern: {}", written.error()));
  }
  return {};
}

}  // namespace

void set_cloudflared_download_limits_for_testing(const CloudflaredDownloadLimits& limits) {
  std::lock_guard lock(g_limits_mutex);
  g_limits = limits;
}

Result<std::string> cloudflared_path() { return core::app_data_file("cloudflared"); }

Result<std::string> cloudflared_download_address() {
  std::string host = core::outside_setting(kHostSetting).value_or("");
  while (!host.empty() && host.back() == '/') host.pop_back();
  std::string_view rest = host;
  bool https = rest.starts_with("https://") && rest.size() > 8;
  bool loopback = false;
  if (rest.starts_with("http://127.0.0.1")) {
    // The prefix is 16 characters long, and what follows must end the host: ":8080" or "/x"
    // passes, while ".example" or another digit would make it a different host.
    std::string_view after = rest.substr(16);
    loopback = after.empty() || after.front() == ':' || after.front() == '/';
  }
  if (!https && !loopback) return Error(fmt::format("Ungueltige Download-Adresse: {}", host));
  // The version and the digest setting belong together: after a change of kCloudflaredVersion the
  // old digest refuses the new release.
  return fmt::format("{}/cloudflare/cloudflared/releases/download/{}/cloudflared-linux-amd64", host,
                     kCloudflaredVersion);
}

bool cloudflared_size_plausible(const std::string& path) {
  auto stamp = platform::file_stamp(path);
  return stamp && plausible(stamp->size);
}

Result<platform::OpenedFile> open_verified_cloudflared(const std::string& path) {
  auto expected = cloudflared_expected_digest();
  if (!expected) return Error(expected.error());
  auto opened = platform::open_file(path, platform::OpenFor::kReading);
  if (!opened) {
    // A link or another user's file in the client's place is no client of ours: it goes,
    // as a file with the wrong digest does, and what a link leads to stays.
    if (opened.error_kind() == ErrorKind::kNotOwn) (void)platform::remove_file(path);
    return Error(fmt::format("Verify-Read fehlgeschlagen: {}", opened.error()));
  }
  // Reads through the open file rather than the path, so the bytes hashed belong to the file
  // handed back to the caller.
  auto bytes = platform::read_opened_file(*opened);
  if (!bytes) return Error(fmt::format("Verify-Read fehlgeschlagen: {}", bytes.error()));
  std::string actual = core::sha256_hex(*bytes);
  if (actual != *expected) {
    (void)platform::remove_file(path);
    return Error(fmt::format("Hash-Mismatch: erwartet={}, tatsaechlich={}. Datei geloescht.", *expected, actual));
  }
  return std::move(*opened);
}

// The opened file is closed on return, so this suits a yes or no answer; to run the client, use
// open_verified_cloudflared.
Result<void> verify_cloudflared(const std::string& path) {
  auto opened = open_verified_cloudflared(path);
  if (!opened) return Error(opened.error());
  return {};
}

bool check_cloudflared() {
  auto path = cloudflared_path();
  return path && platform::path_exists(*path) && verify_cloudflared(*path);
}

Result<void> ensure_cloudflared() {
  // Must come before the check of the present file: without a digest that check would fail too,
  // and the branch below would delete a good client.
  if (auto expected = cloudflared_expected_digest(); !expected) return Error(expected.error());
  auto found = cloudflared_path();
  if (!found) return Error(found.error());
  const std::string& path = *found;
  if (platform::path_exists(path)) {
    auto verified = verify_cloudflared(path);
    if (verified) return {};
    platform::write_log_line(fmt::format("[TARVO] cloudflared lokal hash-mismatch: {}, neu laden\n", verified.error()));
    (void)platform::remove_file(path);
  }
  // Asked only once a download is needed, so a bad host setting does not disturb a client that
  // already matches.
  auto address = cloudflared_download_address();
  if (!address) return Error(address.error());
  (void)platform::create_directories(std::string(core::text_before_last_slash(path)));
  const std::string scratch = scratch_path(path);
  if (fetch_with_curl(*address, scratch)) return install_scratch(path);
  // curl's failure carries no reason, so the error the user sees is the one from this second
  // attempt.
  if (auto fetched = fetch_in_process(*address, scratch); !fetched) return fetched;
  return install_scratch(path);
}

}  // namespace tarvo::connect
