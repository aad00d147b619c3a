#include "desktop/minisign.h"

#include <sodium.h>

#include <string>
#include <vector>

#include "core/base64.h"

namespace tarvo::desktop {
namespace {

constexpr size_t kKeyIdBytes = 8;
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::string trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

const unsigned char* bytes_of(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

Result<void> verify_minisign(std::string_view bytes, std::string_view signature, std::string_view public_key) {
  if (sodium_init() < 0) return Error("libsodium konnte nicht gestartet werden");

  // The key file: "Ed", the key id and the 32-byte key.
  auto key_file = core::base64_decode(public_key);
  std::vector<std::string> key_lines = key_file ? lines_of(*key_file) : std::vector<std::string>{};
  auto key = key_lines.size() >= 2 ? core::base64_decode(trimmed(key_lines[1])) : std::nullopt;
  if (!key || key->size() != 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES || key->compare(0, 2, "Ed") != 0) {
    return Error("Ungültiger öffentlicher Schlüssel für Updates");
  }

  // The signature file, as text or as the Base64 of its text.
  std::string signature_text(signature);
  if (signature_text.rfind("untrusted comment:", 0) != 0) {
    auto decoded = core::base64_decode(trimmed(signature_text));
    if (!decoded) return Error("Ungültige Signatur");
    signature_text = *decoded;
  }
  std::vector<std::string> lines = lines_of(signature_text);
  if (lines.size() < 4 || lines[2].rfind(kTrustedPrefix, 0) != 0) return Error("Ungültige Signatur");
  auto sig = core::base64_decode(trimmed(lines[1]));
  auto global = core::base64_decode(trimmed(lines[3]));
  if (!sig || sig->size() != 2 + kKeyIdBytes + crypto_sign_BYTES || !global || global->size() != crypto_sign_BYTES) {
    return Error("Ungültige Signatur");
  }
  std::string algorithm = sig->substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") return Error("Ungültige Signatur");
  if (sig->compare(2, kKeyIdBytes, *key, 2, kKeyIdBytes) != 0) return Error("Signatur stammt von einem anderen Schlüssel");

  const unsigned char* key_bytes = bytes_of(*key) + 2 + kKeyIdBytes;
  const unsigned char* sig_bytes = bytes_of(*sig) + 2 + kKeyIdBytes;
  int checked;
  if (algorithm == "ED") {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0);
    checked = crypto_sign_verify_detached(sig_bytes, hash, sizeof hash, key_bytes);
  } else {
    checked = crypto_sign_verify_detached(sig_bytes, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                          key_bytes);
  }
  if (checked != 0) return Error("Signatur stimmt nicht");

  // The global signature covers the signature and the trusted comment together.
  std::string covered = sig->substr(2 + kKeyIdBytes) + lines[2].substr(kTrustedPrefix.size());
  if (crypto_sign_verify_detached(bytes_of(*global), bytes_of(covered), covered.size(), key_bytes) != 0) {
    return Error("Signatur stimmt nicht");
  }
  return {};
}

}  // namespace tarvo::desktop
