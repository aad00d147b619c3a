// The one way every cloud operation gets an access token: the provider's connector is
// read from tarvo-state.json, renewed with its refresh token when it expires within 120
// seconds, written back (freshly sealed, on every success) and its access token handed
// out. Nothing is kept in memory between calls. OneDrive hands out a new refresh token
// with each renewal and may void the old one, so its whole read-renew-write runs under
// an advisory lock beside the state file: a second process waits, then finds the
// renewed token instead of renewing with a voided one. Tokens are never logged.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace tarvo::accounts {

// The access token for the provider word ("google", "onedrive", "dropbox"). Errors:
//   "Unbekannter Provider: {word}";
//   state_file_path's; "Nicht verbunden. Bitte zuerst unter Apps → Cloud verbinden."
//   (no state file, no readable connector); the read or JSON error of the state file;
//   "Kein Refresh-Token – bitte Dropbox neu verbinden." / "… OneDrive …" /
//   "Kein Refresh-Token – bitte neu verbinden." (Google) when a renewal is due;
//   the client setting's text when the provider's client is not set up;
//   "Dropbox Refresh: {}", "OneDrive Refresh: {}", "Refresh: {}" (not sent, no answer);
//   "Dropbox Refresh JSON: {}", "OneDrive Refresh JSON: {}", "Refresh-Response: {}";
//   "Dropbox Token-Refresh fehlgeschlagen: {error}", "OneDrive …", "Token-Refresh
//   fehlgeschlagen: {error}" (an answer whose "error" is a text);
//   "Kein access_token beim Refresh"; "Kein access_token"; the save's error.
// Any failure before the save leaves the state file untouched.
Result<std::string> cloud_access_token(std::string_view provider_word);

}  // namespace tarvo::accounts
