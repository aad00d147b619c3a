/*
 * Converts between bytes and padded Base64 through the crypto library's EVP block functions. The
 * strict decoder checks length, alphabet and padding before that call; the lenient reader strips
 * and re-pads its input, then passes it to the strict one.
 */
#include "core/base64.h"

#include <fmt/format.h>

#include "platform/crypto_library.h"

namespace tarvo::core {
namespace {
bool is_alphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}
}  // namespace

std::string base64_encode(std::string_view bytes) {
  // Every started group of three bytes takes four characters, so 4 bytes give 8. EVP_EncodeBlock
  // also writes a NUL after them, which lands on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = platform::crypto_library().EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  // An "=" further forward falls inside this range and fails: "A===" counts two as padding and is
  // refused at index 1.
  for (size_t i = 0; i < text.size() - padding; ++i) {
    if (!is_alphabet(text[i])) return std::nullopt;
  }
  // EVP_DecodeBlock is lax about what it skips; the checks above make the input exact.
  std::string out(3 * (text.size() / 4), '\0');
  int n = platform::crypto_library().EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as zero bytes, so "QQ==" returns 3 and loses 2 here, leaving
  // one byte.
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

Result<std::string> decode_base64_content(std::string_view content) {
  constexpr std::string_view kDataUrlMark = ";base64,";
  if (size_t mark = content.find(kDataUrlMark); mark != std::string_view::npos) {
    content.remove_prefix(mark + kDataUrlMark.size());
  }
  std::string cleaned;
  cleaned.reserve(content.size() + 2);
  for (char c : content) {
    if (is_alphabet(c)) cleaned += c;
  }
  const size_t kept = cleaned.size();
  switch (kept % 4) {
    // One character over carries 6 bits, less than a byte, so no padding can complete it.
    case 1:
      return Error(fmt::format(
          "Base64-Laenge ungueltig: {} Zeichen (Rest 1 mod 4) - es ging mindestens ein Zeichen verloren, die Daten "
          "kamen beschaedigt an. Bitte erneut senden - fuer Binaerdateien zuverlaessiger: save_file_chunked (mit "
          "expected_bytes/expected_sha256) oder run_node_script.",
          kept));
    case 2: cleaned += "=="; break;
    case 3: cleaned += "="; break;
    default: break;
  }
  std::optional<std::string> bytes = base64_decode(cleaned);
  if (!bytes) {
    return Error(fmt::format("Base64-Dekodierung fehlgeschlagen: {} (bereinigte Laenge: {} Zeichen).",
                             "ungueltige Base64-Daten", kept));
  }
  return std::move(*bytes);
}

}  // namespace tarvo::core
