// Result<T>: a value or a German error text, the one way errors cross a library's edge.
// Modelled on absl::StatusOr and llvm::Expected; std::expected is C++23. Every library
// of Tarvo uses it, so it lives at the bottom of the stack. A Result is never empty: it
// holds either the value or the text, and asking for the wrong one is a programmer error.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace tarvo {

// The failure side: a text for people (German where the system speaks German).
struct Error {
  std::string message;
  explicit Error(std::string text) : message(std::move(text)) {}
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

  T value_or(T fallback) const { return ok() ? std::get<0>(v_) : std::move(fallback); }

 private:
  std::variant<T, Error> v_;
};

// Result<void>: success, or an error text.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error.message)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { assert(failed_); return error_; }

 private:
  std::string error_;
  bool failed_ = false;
};

}  // namespace tarvo
