/*
 * CRYPTO_memcmp needs two buffers of one length, which texts of different sizes become by hashing
 * each into a 32-byte digest first.
 */
#include "connect/internal/token_compare.h"

#include "platform/crypto_library.h"

namespace tarvo::connect::internal {

bool secrets_equal(std::string_view presented, std::string_view expected) {
  unsigned char a[SHA256_DIGEST_LENGTH], b[SHA256_DIGEST_LENGTH];
  platform::crypto_library().SHA256(reinterpret_cast<const unsigned char*>(presented.data()), presented.size(), a);
  platform::crypto_library().SHA256(reinterpret_cast<const unsigned char*>(expected.data()), expected.size(), b);
  return platform::crypto_library().CRYPTO_memcmp(a, b, sizeof a) == 0;
}

}  // namespace tarvo::connect::internal
