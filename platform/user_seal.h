// Sealing bytes for the current user, the Linux stand-in for the Windows per-user data
// protection: AES-256-GCM under a random 256-bit key that is created once per user, mode
// 0600, in the user's configuration folder ("studio.velmar.zub-key"), outside the
// app-data folder. A blob is nonce (12 bytes) || ciphertext || tag (16 bytes). A blob
// sealed under another user's key (another account, another machine) does not open.
// The key is used only from a regular file owned by this user, mode 0600, exactly 32
// bytes long; a link is never followed and no more than 32 bytes are read. Sealing moves
// any other key file aside ("<key>.unbrauchbar-<seconds>-<pid>", under a lock on
// "<key>.lock") and creates a new key; values sealed under the old one no longer open.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::platform {

// The sealed blob, or nothing when no key can be had or encryption fails. Never prompts.
std::optional<std::string> seal_for_user(std::string_view plain);

// The plain bytes, or nothing when the blob is damaged, too short or sealed under
// another key. Never creates a key.
std::optional<std::string> unseal_for_user(std::string_view blob);

// HMAC-SHA-256 of `message` under a key derived for `purpose` from this user's sealing
// key (never the sealing key itself), so that a record written by one of this user's
// Tarvo processes can be recognised by another. The 32 raw bytes, or nothing when no key
// can be had. Only `may_create_key` lets a missing key be created (as sealing does).
std::optional<std::string> user_keyed_digest(std::string_view purpose, std::string_view message,
                                             bool may_create_key);

// Whether `digest` is user_keyed_digest(purpose, message) under the existing key,
// compared in constant time. False without a key; never creates one.
bool user_keyed_digest_matches(std::string_view purpose, std::string_view message, std::string_view digest);

// Why a key file was not used, for one warning line of the caller's. Each reason is
// told once per process (once more when the key is then moved aside).
struct UserKeyNotice {
  std::string path;
  std::string reason;                   // e.g. "Rechte 644 statt 600", "ein Verweis"
  std::optional<std::string> moved_to;  // where the unusable key went; nothing: left in place
};
// The notices since the last call (usually none).
std::vector<UserKeyNotice> take_user_key_notices();

// Where the key lives (created on first seal), or nothing without a configuration folder.
std::optional<std::string> user_seal_key_path();

}  // namespace tarvo::platform
