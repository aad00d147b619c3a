#include "core/sealing.h"

#include <fmt/format.h>


#include "core/base64.h"
#include "platform/log_line.h"
#include "platform/user_seal.h"
#include "platform/utf8.h"

namespace tarvo::core {
namespace {

// One line per key file problem; the key's bytes never appear.
void tell_key_notices() {
  for (const auto& n : platform::take_user_key_notices()) {
    if (n.moved_to) {
      platform::write_log_line(fmt::format(
          "[TARVO] Schluesseldatei {} war unbrauchbar ({}); sie liegt jetzt unter {}, ein neuer Schluessel wurde "
          "angelegt. Damit verschluesselte Werte sind nicht mehr lesbar.\n",
          n.path, n.reason, *n.moved_to));
    } else {
      platform::write_log_line(
          fmt::format("[TARVO] Schluesseldatei {} ist unbrauchbar ({}) und wird nicht verwendet.\n", n.path, n.reason));
    }
  }
}

}  // namespace

std::string seal_secret(std::string_view text) {
  if (text.empty() || text.starts_with(kSealedPrefix)) return std::string(text);
  auto blob = platform::seal_for_user(text);
  tell_key_notices();
  if (!blob) {
    // Stored in plain text as before; the desktop app's start-up migration tries again.
    platform::write_log_line(
        "[TARVO] Zugangsdaten konnten nicht verschluesselt werden und bleiben unverschluesselt.\n");
    return std::string(text);
  }
  return std::string(kSealedPrefix) + base64_encode(*blob);
}

std::string unseal_secret(std::string_view text) {
  if (!text.starts_with(kSealedPrefix)) return std::string(text);
  auto blob = base64_decode(text.substr(kSealedPrefix.size()));
  if (!blob) return "";
  auto plain = platform::unseal_for_user(*blob);
  tell_key_notices();
  if (!plain) return "";
  return platform::to_valid_utf8(*plain);
}

bool seal_json_value_in_place(Json& value) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  if (text.empty() || std::string_view(text).starts_with(kSealedPrefix)) return false;
  std::string sealed = seal_secret(text);
  if (sealed == text) return false;
  value = std::move(sealed);
  return true;
}

bool is_secret_env_name(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (const char* word : {"TOKEN", "SECRET", "PASSWORD", "PASS", "KEY"}) {
    if (upper.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace tarvo::core
