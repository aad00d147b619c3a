// Comparing a presented secret with the expected one in time that does not depend on
// where they differ, so that answer times reveal nothing of the token.
#pragma once

#include <string_view>

namespace tarvo::connect::internal {

// True when both texts are equal. Both are hashed (SHA-256) and the digests compared
// with OpenSSL's constant-time comparison, so neither the position of the first
// difference nor the expected text's length shows in the time taken.
bool secrets_equal(std::string_view presented, std::string_view expected);

}  // namespace tarvo::connect::internal
