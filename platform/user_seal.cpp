#include "platform/user_seal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <memory>

#include "platform/environment.h"
#include "platform/files.h"

namespace tarvo::platform {
namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::optional<std::string> read_key(const std::string& path) {
  auto bytes = read_file(path);
  if (!bytes || bytes->size() != kKeyBytes) return std::nullopt;
  return *bytes;
}

// Creates the key without a window in which another process could see a partial file:
// the key is written to a private scratch file and linked to its name; when another
// process won the race, its key is used.
std::optional<std::string> create_key(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    std::string dir = path.substr(0, slash);
    if (!path_exists(dir)) {
      (void)create_directories(dir);
      ::chmod(dir.c_str(), 0700);
    }
  }
  unsigned char key[kKeyBytes];
  if (RAND_bytes(key, sizeof key) != 1) return std::nullopt;
  std::string scratch = path + ".new-" + std::to_string(::getpid());
  int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  ssize_t n = ::write(fd, key, sizeof key);
  bool ok = n == static_cast<ssize_t>(sizeof key) && ::fsync(fd) == 0;
  ::close(fd);
  if (ok) ok = ::link(scratch.c_str(), path.c_str()) == 0 || errno == EEXIST;
  ::unlink(scratch.c_str());
  if (!ok) return std::nullopt;
  return read_key(path);
}

}  // namespace

std::optional<std::string> user_seal_key_path() {
  auto dir = user_config_dir();
  if (!dir) return std::nullopt;
  return *dir + "/studio.velmar.zub-key";
}

std::optional<std::string> seal_for_user(std::string_view plain) {
  auto path = user_seal_key_path();
  if (!path) return std::nullopt;
  auto key = read_key(*path);
  if (!key) key = create_key(*path);
  if (!key) return std::nullopt;

  std::string out(kNonceBytes + plain.size() + kTagBytes, '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  if (RAND_bytes(nonce, kNonceBytes) != 1) return std::nullopt;
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0, total = 0;
  auto* body = nonce + kNonceBytes;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key->data()), nonce) != 1 ||
      EVP_EncryptUpdate(ctx.get(), body, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1)
    return std::nullopt;
  total = len;
  if (EVP_EncryptFinal_ex(ctx.get(), body + total, &len) != 1) return std::nullopt;
  total += len;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, body + total) != 1)
    return std::nullopt;
  return out;
}

std::optional<std::string> unseal_for_user(std::string_view blob) {
  if (blob.size() < kNonceBytes + kTagBytes) return std::nullopt;
  auto path = user_seal_key_path();
  if (!path) return std::nullopt;
  auto key = read_key(*path);
  if (!key) return std::nullopt;

  auto* nonce = reinterpret_cast<const unsigned char*>(blob.data());
  size_t body_len = blob.size() - kNonceBytes - kTagBytes;
  std::string tag(blob.substr(kNonceBytes + body_len));
  std::string out(body_len, '\0');
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key->data()), nonce) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                        nonce + kNonceBytes, static_cast<int>(body_len)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1)
    return std::nullopt;
  int final_len = 0;
  if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &final_len) != 1)
    return std::nullopt;
  return out;
}

}  // namespace tarvo::platform
