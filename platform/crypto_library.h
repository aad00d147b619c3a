// OpenSSL's libcrypto, loaded the first time a run hashes, seals, encodes Base64 or
// compares a token, instead of by every start: each AI connection starts a server
// process, and mapping and relocating libcrypto was a large part of a start that never
// needs it. The OpenSSL headers give the types and constants; the functions come from
// the loaded library through one table. Every caller in the tree uses this table, so
// the executable never names libcrypto at link time.
#pragma once

#include "platform/system_library.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace tarvo::platform {

// The functions of libcrypto the program calls; add one here before calling it.
#define TARVO_CRYPTO_FUNCTIONS(X)                                                                      \
  X(CRYPTO_memcmp)                                                                                     \
  X(EVP_CIPHER_CTX_ctrl) X(EVP_CIPHER_CTX_free) X(EVP_CIPHER_CTX_new) X(EVP_aes_256_gcm)              \
  X(EVP_DecodeBlock) X(EVP_EncodeBlock)                                                                \
  X(EVP_DecryptFinal_ex) X(EVP_DecryptInit_ex) X(EVP_DecryptUpdate)                                    \
  X(EVP_EncryptFinal_ex) X(EVP_EncryptInit_ex) X(EVP_EncryptUpdate)                                    \
  X(EVP_DigestFinal_ex) X(EVP_DigestInit_ex) X(EVP_DigestUpdate) X(EVP_MD_CTX_free) X(EVP_MD_CTX_new)  \
  X(EVP_sha256) X(SHA256)                                                                              \
  X(EVP_MAC_CTX_free) X(EVP_MAC_CTX_new) X(EVP_MAC_fetch) X(EVP_MAC_final) X(EVP_MAC_init)             \
  X(EVP_MAC_update) X(OSSL_LIB_CTX_new) X(OSSL_PARAM_construct_end) X(OSSL_PARAM_construct_size_t)     \
  X(OSSL_PARAM_construct_uint) X(OSSL_PROVIDER_load)                                                   \
  X(RAND_bytes)

struct CryptoLibrary {
  TARVO_CRYPTO_FUNCTIONS(TARVO_LIBRARY_MEMBER)
};

// The table, loaded ("libcrypto.so.3") and bound on the first call, safe from any
// thread; a missing library or function ends the process (required_system_library).
const CryptoLibrary& crypto_library();

}  // namespace tarvo::platform
