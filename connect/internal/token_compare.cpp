#include "connect/internal/token_compare.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

namespace tarvo::connect::internal {

bool secrets_equal(std::string_view presented, std::string_view expected) {
  unsigned char a[SHA256_DIGEST_LENGTH], b[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(presented.data()), presented.size(), a);
  SHA256(reinterpret_cast<const unsigned char*>(expected.data()), expected.size(), b);
  return CRYPTO_memcmp(a, b, sizeof a) == 0;
}

}  // namespace tarvo::connect::internal
