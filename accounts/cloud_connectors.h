// The stored sign-in of one cloud provider: a CloudConnector in the array
// "cloud_connectors" of tarvo-state.json, its provider words, how it is found, saved and
// removed, and the page rows of the connected accounts. The access and refresh tokens
// are stored sealed (core/sealing.h) and opened when read; they never reach a page or a
// log. An unknown provider word is refused, never taken to mean Google Drive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::accounts {

enum class CloudProvider { kGoogleDrive, kOneDrive, kDropbox };

// The stored text: "google_drive", "one_drive", "dropbox".
std::string_view stored_provider_text(CloudProvider provider);

// The provider of a page or path word: "google", "onedrive", "dropbox" (exact case).
// Error: "Unbekannter Provider: {word}".
Result<CloudProvider> provider_of_word(std::string_view word);

// The stored text of a provider word, or the error of provider_of_word.
Result<std::string> cloud_storage_key(std::string_view word);

struct CloudConnector {
  CloudProvider provider = CloudProvider::kGoogleDrive;
  std::string client_id;
  std::optional<std::string> access_token;   // open (unsealed) in memory
  std::optional<std::string> refresh_token;  // open (unsealed) in memory
  std::optional<int64_t> token_expiry;       // Unix seconds
  std::optional<std::string> user_email;
};

// Whole seconds since 1970 (platform/clock.h); 0 before 1970.
int64_t unix_now();

// Writes the connector into the state file: the first entry of its provider is replaced
// in place, or the record appended; a "cloud_connectors" that is no array becomes a
// one-element array; absent values are written as null; tokens sealed. A missing state
// file is created. Errors: state_file_path's; the read or JSON error of an existing file
// (the file stays as it was); the system's write text.
Result<void> save_cloud_connector(const CloudConnector& connector);

// The first entry of the provider in a state tree that reads as a connector (provider
// one of the three texts, "client_id" a text, tokens texts or null, "token_expiry" an
// integer or null, "user_email" a text or null), with its tokens opened; entries of the
// provider that do not read are passed over.
std::optional<CloudConnector> find_cloud_connector(const core::Json& state, CloudProvider provider);

// Page command get_cloud_connectors: one row {provider, connected, user_email} per entry
// with a text "provider", in file order; never fails (no file, a damaged one: []).
core::Json get_cloud_connectors();

// Page command disconnect_cloud: removes every entry of the word's provider; "google"
// also forgets this process's Drive ids. A missing state file: nothing happens. Errors:
// "Unbekannter Provider: {word}"; state_file_path's; the read or JSON error (the file
// stays as it was); the system's write text.
Result<void> disconnect_cloud(const std::string& provider_word);

}  // namespace tarvo::accounts
