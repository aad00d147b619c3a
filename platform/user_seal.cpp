#include "platform/user_seal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "platform/clock.h"
#include "platform/crypto_library.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/internal/io_fault.h"
#include "platform/internal/write_all.h"
#include "platform/shared_log.h"

namespace tarvo::platform {
namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::mutex g_notice_mutex;
std::vector<UserKeyNotice> g_pending_notices;
std::set<std::pair<std::string, bool>> g_noticed;  // (reason, replaced) already told

void notice(const std::string& path, std::string reason, std::optional<std::string> moved_to) {
  std::lock_guard lock(g_notice_mutex);
  if (!g_noticed.emplace(reason, moved_to.has_value()).second) return;
  g_pending_notices.push_back({path, std::move(reason), std::move(moved_to)});
}

// What reading the key found: the key, no file, a file that must not be used (with the
// reason), or a failure to read that says nothing about the file (kept as it is).
struct KeyRead {
  enum Kind { kKey, kMissing, kUnusable, kUnreadable } kind = kUnreadable;
  std::string key_or_reason;
};

// The key only from a regular file of this user, mode 0600, of exactly the key's length;
// a link is never followed, and no more than the key's length is read.
KeyRead read_key(const std::string& path) {
  if (internal::io_fault("read", path)) return {KeyRead::kUnreadable, {}};
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {KeyRead::kMissing, {}};
    if (errno == ELOOP) return {KeyRead::kUnusable, "ein Verweis"};
    return {KeyRead::kUnreadable, {}};
  }
  struct stat st {};
  KeyRead out{KeyRead::kUnreadable, {}};
  if (::fstat(fd, &st) != 0) {
    out = {KeyRead::kUnreadable, {}};
  } else if (!S_ISREG(st.st_mode)) {
    out = {KeyRead::kUnusable, S_ISDIR(st.st_mode) ? "ein Ordner" : "keine gewoehnliche Datei"};
  } else if (st.st_uid != ::geteuid()) {
    out = {KeyRead::kUnusable, "gehoert einem anderen Benutzer"};
  } else if ((st.st_mode & 07777) != 0600) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(st.st_mode & 07777));
    out = {KeyRead::kUnusable, std::string("Rechte ") + mode + " statt 600"};
  } else if (static_cast<uint64_t>(st.st_size) != kKeyBytes) {
    out = {KeyRead::kUnusable, std::to_string(st.st_size) + " Bytes statt 32"};
  } else {
    std::string key(kKeyBytes, '\0');
    const Result<size_t> got = internal::read_all_at(fd, key.data(), kKeyBytes, 0);
    out = got && *got == kKeyBytes ? KeyRead{KeyRead::kKey, std::move(key)} : KeyRead{KeyRead::kUnusable, "zu kurz"};
  }
  ::close(fd);
  return out;
}

// Creates the key without a window in which another process could see a partial file:
// the key is written to a private scratch file and linked to its name; when another
// process won the race, its key is used.
std::optional<std::string> create_key(const std::string& path) {
  unsigned char key[kKeyBytes];
  if (crypto_library().RAND_bytes(key, sizeof key) != 1) return std::nullopt;
  std::string scratch = path + ".new-" + std::to_string(::getpid());
  ::unlink(scratch.c_str());  // a leftover of a process with this id that died
  int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  ssize_t n = ::write(fd, key, sizeof key);
  // Exactly 0600 whatever the umask, or the next read would refuse the key.
  bool ok = n == static_cast<ssize_t>(sizeof key) && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
  ::close(fd);
  if (ok) ok = ::link(scratch.c_str(), path.c_str()) == 0 || errno == EEXIST;
  ::unlink(scratch.c_str());
  if (!ok) return std::nullopt;
  auto read = read_key(path);
  if (read.kind != KeyRead::kKey) return std::nullopt;
  return read.key_or_reason;
}

// The key for sealing: the stored one when it is sound; otherwise, under a lock beside
// it (two processes must not each move the other's fresh key aside), an unusable key is
// moved aside and a new one created.
std::optional<std::string> key_for_sealing(const std::string& path) {
  auto read = read_key(path);
  if (read.kind == KeyRead::kKey) return read.key_or_reason;
  if (read.kind == KeyRead::kUnreadable) return std::nullopt;

  auto slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    std::string dir = path.substr(0, slash);
    if (!path_exists(dir)) {
      (void)create_directories(dir);
      ::chmod(dir.c_str(), 0700);
    }
  }
  auto lock = ExclusiveFileLock::acquire(path + ".lock");
  if (!lock) return std::nullopt;
  read = read_key(path);
  if (read.kind == KeyRead::kKey) return read.key_or_reason;
  if (read.kind == KeyRead::kUnreadable) return std::nullopt;
  if (read.kind == KeyRead::kUnusable) {
    std::string aside = path + ".unbrauchbar-" + std::to_string(unix_seconds()) + "-" + std::to_string(::getpid());
    // rename moves a link itself, never what it points to.
    if (::rename(path.c_str(), aside.c_str()) != 0) {
      notice(path, read.key_or_reason, std::nullopt);
      return std::nullopt;
    }
    notice(path, read.key_or_reason, aside);
  }
  return create_key(path);
}

// The key for opening: the stored one when it is sound; never creates or moves one.
std::optional<std::string> key_for_opening(const std::string& path) {
  auto read = read_key(path);
  if (read.kind == KeyRead::kUnusable) notice(path, read.key_or_reason, std::nullopt);
  if (read.kind != KeyRead::kKey) return std::nullopt;
  return read.key_or_reason;
}

// HMAC-SHA-256 (RFC 2104) over SHA-256's 64-byte blocks; the keys here are 32 bytes.
std::string hmac_sha256(std::string_view key, std::string_view message) {
  constexpr size_t kBlock = 64;
  std::string inner(kBlock, '\x36'), outer(kBlock, '\x5c');
  for (size_t i = 0; i < key.size() && i < kBlock; ++i) {
    inner[i] = static_cast<char>(inner[i] ^ key[i]);
    outer[i] = static_cast<char>(outer[i] ^ key[i]);
  }
  inner.append(message);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  crypto_library().SHA256(reinterpret_cast<const unsigned char*>(inner.data()), inner.size(), digest);
  outer.append(reinterpret_cast<const char*>(digest), sizeof digest);
  crypto_library().SHA256(reinterpret_cast<const unsigned char*>(outer.data()), outer.size(), digest);
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::optional<std::string> digest_under(const std::optional<std::string>& key, std::string_view purpose,
                                        std::string_view message) {
  if (!key) return std::nullopt;
  // A key of its own per purpose: a digest can never stand in for a sealed blob or for
  // a digest made for another purpose.
  const std::string derived = hmac_sha256(*key, std::string("tarvo keyed digest\n").append(purpose));
  return hmac_sha256(derived, message);
}

}  // namespace

std::optional<std::string> user_keyed_digest(std::string_view purpose, std::string_view message,
                                             bool may_create_key) {
  auto path = user_seal_key_path();
  if (!path) return std::nullopt;
  return digest_under(may_create_key ? key_for_sealing(*path) : key_for_opening(*path), purpose, message);
}

bool user_keyed_digest_matches(std::string_view purpose, std::string_view message, std::string_view digest) {
  auto path = user_seal_key_path();
  if (!path) return false;
  auto expected = digest_under(key_for_opening(*path), purpose, message);
  return expected && digest.size() == expected->size() &&
         crypto_library().CRYPTO_memcmp(expected->data(), digest.data(), digest.size()) == 0;
}

std::vector<UserKeyNotice> take_user_key_notices() {
  std::lock_guard lock(g_notice_mutex);
  return std::exchange(g_pending_notices, {});
}

std::optional<std::string> user_seal_key_path() {
  auto dir = user_config_dir();
  if (!dir) return std::nullopt;
  return *dir + "/studio.velmar.zub-key";
}

std::optional<std::string> seal_for_user(std::string_view plain) {
  auto path = user_seal_key_path();
  if (!path) return std::nullopt;
  auto key = key_for_sealing(*path);
  if (!key) return std::nullopt;

  std::string out(kNonceBytes + plain.size() + kTagBytes, '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  if (crypto_library().RAND_bytes(nonce, kNonceBytes) != 1) return std::nullopt;
  CipherCtx ctx(crypto_library().EVP_CIPHER_CTX_new(), crypto_library().EVP_CIPHER_CTX_free);
  int len = 0, total = 0;
  auto* body = nonce + kNonceBytes;
  if (!ctx || crypto_library().EVP_EncryptInit_ex(ctx.get(), crypto_library().EVP_aes_256_gcm(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key->data()), nonce) != 1 ||
      crypto_library().EVP_EncryptUpdate(ctx.get(), body, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1)
    return std::nullopt;
  total = len;
  if (crypto_library().EVP_EncryptFinal_ex(ctx.get(), body + total, &len) != 1) return std::nullopt;
  total += len;
  if (crypto_library().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, body + total) != 1)
    return std::nullopt;
  return out;
}

std::optional<std::string> unseal_for_user(std::string_view blob) {
  if (blob.size() < kNonceBytes + kTagBytes) return std::nullopt;
  auto path = user_seal_key_path();
  if (!path) return std::nullopt;
  auto key = key_for_opening(*path);
  if (!key) return std::nullopt;

  auto* nonce = reinterpret_cast<const unsigned char*>(blob.data());
  size_t body_len = blob.size() - kNonceBytes - kTagBytes;
  std::string tag(blob.substr(kNonceBytes + body_len));
  std::string out(body_len, '\0');
  CipherCtx ctx(crypto_library().EVP_CIPHER_CTX_new(), crypto_library().EVP_CIPHER_CTX_free);
  int len = 0;
  if (!ctx || crypto_library().EVP_DecryptInit_ex(ctx.get(), crypto_library().EVP_aes_256_gcm(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key->data()), nonce) != 1 ||
      crypto_library().EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                        nonce + kNonceBytes, static_cast<int>(body_len)) != 1 ||
      crypto_library().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1)
    return std::nullopt;
  int final_len = 0;
  if (crypto_library().EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &final_len) != 1)
    return std::nullopt;
  return out;
}

}  // namespace tarvo::platform
