// Sealing bytes for the current user, the Linux stand-in for the Windows per-user data
// protection: AES-256-GCM under a random 256-bit key that is created once per user, mode
// 0600, in the user's configuration folder ("studio.velmar.zub-key"), outside the
// app-data folder. A blob is nonce (12 bytes) || ciphertext || tag (16 bytes). A blob
// sealed under another user's key (another account, another machine) does not open.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvo::platform {

// The sealed blob, or nothing when no key can be had or encryption fails. Never prompts.
std::optional<std::string> seal_for_user(std::string_view plain);

// The plain bytes, or nothing when the blob is damaged, too short or sealed under
// another key. Never creates a key.
std::optional<std::string> unseal_for_user(std::string_view blob);

// Where the key lives (created on first seal), or nothing without a configuration folder.
std::optional<std::string> user_seal_key_path();

}  // namespace tarvo::platform
