// Result<T>: a value or a German error text, the one way errors cross a library's edge.
// Modelled on absl::StatusOr and llvm::Expected; std::expected is C++23. Every library
// of Tarvo uses it, so it lives at the bottom of the stack. A Result is never empty: it
// holds either the value or the error, and asking for the wrong one is a programmer error.
// An error carries a small kind beside its text, so a caller that must tell "nothing
// there" from "no access" branches on the kind; the text is only ever shown.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace tarvo {

// What kind of failure an error is, where the system's code tells it (platform sets it
// from errno, see error_kind_of) or Tarvo's own rules refused; every other error is kOther.
enum class ErrorKind {
  kNotFound,   // nothing of that name (ENOENT)
  kNotFolder,  // a name on the way is no folder (ENOTDIR)
  kExists,     // something already has that name (EEXIST, ENOTEMPTY)
  kAccess,     // not allowed (EACCES, EPERM, EROFS)
  kBusy,       // held by someone else (EBUSY, ETXTBSY, EAGAIN)
  kNoSpace,    // the disk or the quota is full (ENOSPC, EDQUOT)
  kInvalid,    // a name or argument that cannot work (EINVAL, ENAMETOOLONG, and ELOOP:
               // a link where none may be followed)
  kNotOwn,     // in a private folder (platform/private_folder.h): a link (a further hard
               // link too), or an entry of another user, which is never used
  kRefused,    // not the system's failure: one of Tarvo's rules on where an AI may act
               // refused it (a level, an AI switch, an exclusion, the team policy)
  kOther,
};

// The failure side: a text for people (German where the system speaks German), its kind,
// and the system's error number where one caused it (platform::system_error sets it; 0
// otherwise), for the few answers that name that number.
struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::kOther;
  int code = 0;
  explicit Error(std::string text, ErrorKind error_kind = ErrorKind::kOther, int system_code = 0)
      : message(std::move(text)), kind(error_kind), code(system_code) {}
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(v_); }
  const T& value() const& { assert(ok()); return std::get<0>(v_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  // The error text; only valid when !ok().
  const std::string& error() const { assert(!ok()); return std::get<1>(v_).message; }
  // The error's kind; only valid when !ok().
  ErrorKind error_kind() const { assert(!ok()); return std::get<1>(v_).kind; }
  // The whole error, to pass it on with its kind; only valid when !ok().
  const Error& failure() const { assert(!ok()); return std::get<1>(v_); }

  T value_or(T fallback) const { return ok() ? std::get<0>(v_) : std::move(fallback); }

 private:
  std::variant<T, Error> v_;
};

// Result<void>: success, or an error text.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { assert(failed_); return error_.message; }
  ErrorKind error_kind() const { assert(failed_); return error_.kind; }
  const Error& failure() const { assert(failed_); return error_; }

 private:
  Error error_{std::string()};
  bool failed_ = false;
};

}  // namespace tarvo
