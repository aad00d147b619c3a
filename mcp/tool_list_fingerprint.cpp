/*
 * Reduces a tools/list answer to one 64-bit number. tool_list_fingerprint turns the descriptors
 * into a single message that does not depend on their order, and siphash_1_3 hashes it through
 * OpenSSL's MAC interface. The fetched algorithm is shared by all calls, and an OpenSSL step that
 * fails ends the process through fail, so callers have no error to handle.
 */
#include "mcp/tool_list_fingerprint.h"

#include "platform/crypto_library.h"
#include "platform/log_line.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace tarvo::mcp {
namespace {

[[noreturn]] void fail(const char* what) {
  // Only a broken OpenSSL installation gets here; a wrong fingerprint would be worse.
  platform::write_log_line(std::string("[TARVO MCP] SipHash nicht verfuegbar: ") + what + "\n");
  std::abort();
}

// Fetched on the first call and kept for the life of the process; the static's initialisation
// makes concurrent first calls wait for one fetch.
EVP_MAC* siphash_mac() {
  static EVP_MAC* mac = [] {
    OSSL_LIB_CTX* context = platform::crypto_library().OSSL_LIB_CTX_new();
    if (context == nullptr || platform::crypto_library().OSSL_PROVIDER_load(context, "default") == nullptr) fail("OpenSSL-Provider");
    EVP_MAC* fetched = platform::crypto_library().EVP_MAC_fetch(context, "SIPHASH", "provider=default");
    if (fetched == nullptr) fail("EVP_MAC_fetch");
    return fetched;
  }();
  return mac;
}

}  // namespace

uint64_t siphash_1_3(std::string_view bytes) {
  EVP_MAC_CTX* ctx = platform::crypto_library().EVP_MAC_CTX_new(siphash_mac());
  if (ctx == nullptr) fail("EVP_MAC_CTX_new");
  const unsigned char key[16] = {};
  // The parameters below hold pointers to these three variables, which must therefore outlive
  // EVP_MAC_init. Left out, OpenSSL would take its own defaults of 2 and 4 rounds and a 16-byte
  // result.
  size_t size = 8;
  unsigned int c_rounds = 1;
  unsigned int d_rounds = 3;
  const OSSL_PARAM params[] = {
      platform::crypto_library().OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size),
      platform::crypto_library().OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &c_rounds),
      platform::crypto_library().OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &d_rounds),
      platform::crypto_library().OSSL_PARAM_construct_end(),
  };
  unsigned char out[8] = {};
  size_t out_length = 0;
  const bool ok = platform::crypto_library().EVP_MAC_init(ctx, key, sizeof key, params) == 1 &&
                  platform::crypto_library().EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1 &&
                  platform::crypto_library().EVP_MAC_final(ctx, out, &out_length, sizeof out) == 1 && out_length == sizeof out;
  // Freed before the outcome is examined, so both outcomes release the context.
  platform::crypto_library().EVP_MAC_CTX_free(ctx);
  if (!ok) fail("EVP_MAC");
  uint64_t value = 0;
  // Reads the bytes as little-endian, last one first: 01 02 followed by six zeros becomes 0x0201.
  for (int i = 7; i >= 0; --i) value = (value << 8) | out[i];
  return value;
}

uint64_t tool_list_fingerprint(const core::Json& tool_list_result) {
  std::vector<std::string> texts;
  if (const core::Json* tools = core::json_array(tool_list_result, "tools")) {
    for (const auto& tool : *tools) texts.push_back(core::to_compact_json(tool));
  }
  // std::string compares through char_traits<char>, i.e. as unsigned bytes.
  std::sort(texts.begin(), texts.end());
  std::string message;
  uint64_t count = texts.size();
  // Lowest byte first whatever the machine's byte order: 258 texts give 02 01 and six zero bytes.
  for (int i = 0; i < 8; ++i) message.push_back(static_cast<char>((count >> (8 * i)) & 0xFF));
  for (const auto& text : texts) {
    message += text;
    // 0xFF occurs in no well-formed UTF-8, so it marks where a text ends; without it "ab","c" and
    // "a","bc" would give the same message.
    message.push_back(static_cast<char>(0xFF));
  }
  return siphash_1_3(message);
}

}  // namespace tarvo::mcp
