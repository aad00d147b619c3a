#include "platform/crypto_library.h"

namespace tarvo::platform {

const CryptoLibrary& crypto_library() {
  static const CryptoLibrary loaded = [] {
    const char* file_name = "libcrypto.so.3";
    const SystemLibrary library = required_system_library(file_name);
    CryptoLibrary table;
    TARVO_CRYPTO_FUNCTIONS(TARVO_LIBRARY_BIND)
    return table;
  }();
  return loaded;
}

}  // namespace tarvo::platform
