// The tunnel client: the pinned release of cloudflared for Linux 64-bit
// ("cloudflared-linux-amd64" of version kCloudflaredVersion), fetched from the release
// host and kept as "cloudflared" in the app-data folder. A file is trusted only when its
// SHA-256 equals the expected digest (the setting cloudflared_sha256, which has no
// default: until a packager sets it, nothing is downloaded or run). A download lands in a
// scratch file beside it, is checked there and only then made executable (for its owner
// alone, 0700, as the app-data folder is private) and renamed into place; a file that
// fails the check is deleted and never made executable. The tunnel is started from the
// descriptor that was checked, so no file put in its place after the check can run.
//
// Settings (core/outside_settings.h): cloudflared_download_host (TARVO_CLOUDFLARED_HOST,
// default "https://github.com"; https, or http to 127.0.0.1 only), cloudflared_sha256
// (TARVO_CLOUDFLARED_SHA256, 64 hexadecimal digits, no default).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/result.h"
#include "platform/safe_open.h"

namespace tarvo::connect {

inline constexpr const char* kCloudflaredVersion = "2025.10.0";

// <app-data folder>/cloudflared. Errors: those of core::app_data_dir (no per-user data
// folder, or one the start refused); no other folder stands in for it.
Result<std::string> cloudflared_path();

// The download address: the host setting joined with
// "/cloudflare/cloudflared/releases/download/2025.10.0/cloudflared-linux-amd64". Error
// when the host is neither https nor http to 127.0.0.1: "Ungueltige Download-Adresse:
// {}".
Result<std::string> cloudflared_download_address();

// The expected digest in lower case. Errors: "Erwartete SHA-256 von cloudflared ist nicht
// gesetzt (Einstellung cloudflared_sha256 oder TARVO_CLOUDFLARED_SHA256)"; "Erwartete
// SHA-256 von cloudflared ist ungueltig: {}".
Result<std::string> cloudflared_expected_digest();

// True when the file's size is more than 1,000,000 and less than 200,000,000 bytes; a
// file whose size cannot be read fails.
bool cloudflared_size_plausible(const std::string& path);

// Checks the file at `path` against the expected digest. Errors: the missing or invalid
// digest setting ("Erwartete SHA-256 von cloudflared ist nicht gesetzt (Einstellung
// cloudflared_sha256 oder TARVO_CLOUDFLARED_SHA256)", "Erwartete SHA-256 von
// cloudflared ist ungueltig: {}"; the file is kept); "Verify-Read fehlgeschlagen: {}"
// (also for anything but a regular file); "Hash-Mismatch: erwartet={}, tatsaechlich={}.
// Datei geloescht." after deleting the file.
Result<void> verify_cloudflared(const std::string& path);

// The same, answering the opened file that was checked, for running exactly it.
Result<platform::OpenedFile> open_verified_cloudflared(const std::string& path);

// True only when cloudflared_path() holds a file whose digest matches (a file that does
// not match is deleted, as by verify_cloudflared).
bool check_cloudflared();

// The time limits of the download, the same for both ways of fetching. The whole download
// has none (the built-in client keeps a day as a backstop), so a slow line can finish; a
// stalled one ends through the low-speed rule.
struct CloudflaredDownloadLimits {
  // To connect (curl's --connect-timeout), and for the built-in client until the
  // answer's head has arrived.
  std::chrono::seconds connect{30};
  // Fewer than low_speed_bytes within low_speed_window ends the download (curl's
  // --speed-limit and --speed-time).
  uint64_t low_speed_bytes = 1024;
  std::chrono::seconds low_speed_window{60};
};

// Replaces the limits above for tests (a default-constructed value puts them back).
void set_cloudflared_download_limits_for_testing(const CloudflaredDownloadLimits& limits);

// Makes sure a checked client is in place. A file that exists and matches is kept; one
// that does not match is logged ("[TARVO] cloudflared lokal hash-mismatch: {}, neu
// laden"), deleted and fetched again. Tries, each into the scratch file:
//   1. "curl" found on PATH, run with an argument vector (no shell): "-L", "--proto",
//      "=https" ("=http,https" for the address of a loopback test host), "--proto-redir",
//      "=https" (a redirect never leads to plain http), "--connect-timeout", "30",
//      "--speed-limit", "1024", "--speed-time", "60", "--silent", "--show-error",
//      "--write-out", "%{http_code}", "-o", scratch, address. It counts when it exits 0
//      with a status of 200 to 299 and a plausible size; then its check is final.
//   2. The program's own HTTP client (platform/http_client.h: https, plain http only to
//      127.0.0.1, on every redirect too), with the limits above. Errors: "HTTP-Client
//      Fehler: {}", "Download fehlgeschlagen: {}" (among them "Download fehlgeschlagen:
//      Verbindung stockt: weniger als 1024 Bytes in 60 s" and "Download fehlgeschlagen:
//      Unverschluesselte Verbindung nur zu 127.0.0.1 erlaubt: {address}"), "Download mit
//      unplausibler Groesse: {} Bytes", "Download fehlgeschlagen: HTTP-Status {}", "Konnte
//      cloudflared nicht speichern: {}".
// The result is the check's (verify_cloudflared's texts); the digest setting is asked
// before anything is fetched.
Result<void> ensure_cloudflared();

}  // namespace tarvo::connect
