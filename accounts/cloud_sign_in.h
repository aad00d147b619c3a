// Signing in to Google Drive, Dropbox or OneDrive: the OAuth authorization-code flow with
// PKCE (S256) as a native application. The redirect listener on 127.0.0.1 is bound
// before the browser is opened; the sign-in page opens in the user's browser; the
// redirect's code is exchanged for tokens, the account's e-mail is looked up and the
// connector saved (cloud_connectors.h). The registered clients are settings
// (settings.h); without one the sign-in is refused with a text naming the setting. While
// waiting, requests for another path or with a wrong state (a favicon, a scan, another
// page) are answered and ignored until the 600 s deadline. Tokens and the client secret
// are never logged.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/loopback_listener.h"
#include "platform/result.h"

namespace tarvo::accounts {

inline constexpr std::chrono::seconds kCallbackDeadline{600};

// The body of start_cloud_auth: the account's e-mail or user name, or "Verbunden" when
// none was learnt. Errors: "Unbekannter Provider: {word}" (only "google", "dropbox",
// "onedrive"); the client setting's text; "Kein freier Port: {}" (Google, OneDrive);
// "OAuth-Server Fehler: {}" (Dropbox's fixed port taken); "Browser öffnen fehlgeschlagen:
// {}"; the waits' texts (wait_for_oauth_callback); the token exchange's texts per provider
// ("Token-Request: {}", "Token-Response: {}", "Google OAuth Fehler: {} – {}",
// "Dropbox Token: {}", "Dropbox Token JSON: {}", "Dropbox OAuth Fehler: {}",
// "OneDrive Token: {}", "OneDrive Token JSON: {}", "OneDrive OAuth Fehler: {} – {}");
// "Kein access_token"; the save's error. Nothing is stored on failure.
Result<std::string> cloud_sign_in(std::string_view provider_word);

// Opens the address in the user's browser ("'" written "%27"). Error: "Browser öffnen
// fehlgeschlagen: {}".
Result<void> open_in_browser(const std::string& address);

// Test seam: the browser is replaced by `opener` (nullptr puts the system's back).
void set_browser_opener_for_testing(std::function<Result<void>(const std::string&)> opener);

// A TCP port on 127.0.0.1 that was free a moment ago. Error: "Kein freier Port: {}".
Result<uint16_t> free_loopback_port();

// 64 lower-case hex digits (two random UUIDs without dashes).
std::string make_pkce_verifier();
// URL-safe Base64 without padding of SHA-256 of the verifier: 43 characters.
std::string pkce_challenge_s256(std::string_view verifier);

// Waits on the bound listener for the redirect "/callback?…&state=<expected>": with a
// code it answers the success page and returns the code; with the right state and no
// code it answers the failure page and fails with "OAuth abgelehnt: {error or
// Unbekannt}". Any other request (another path, a missing or wrong state) gets the
// failure page (404 for another path) and the wait goes on. Errors: "OAuth-Timeout: Kein
// Callback nach 10 Minuten." once the deadline (measured on platform::monotonic_now)
// has passed; "Callback-Empfang Fehler: {}" when accepting fails.
Result<std::string> wait_for_oauth_callback(platform::LoopbackListener& listener, const std::string& expected_state);

}  // namespace tarvo::accounts
