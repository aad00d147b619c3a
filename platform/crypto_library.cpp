/*
 * Defines crypto_library() through the shared table macro, fed with libcrypto's function list.
 */
#include "platform/crypto_library.h"

namespace tarvo::platform {

TARVO_LIBRARY_TABLE(CryptoLibrary, crypto_library, "libcrypto.so.3", TARVO_CRYPTO_FUNCTIONS)

}  // namespace tarvo::platform
