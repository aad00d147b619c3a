// Taking a command's declared arguments out of the one JSON value of a page call. The
// declarations live in the command table, so the handler checks every call before the
// body runs (inline commands in the handler, tasks at their start); in declared order,
// stopping at the first failure, with the texts the pages have always received and the
// JSON reader's descriptions of a mismatch (core/json_mismatch.h), the same wording as
// desktop/command_args.h, which the libraries' own commands use.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::shell {
using core::Json;
}  // namespace tarvo::shell

namespace tarvo::shell::internal {

// The value kinds an argument may declare.
enum class ArgKind {
  kText,      // a JSON string
  kBool,      // true or false
  kU64,       // a whole number from 0 to 2^64-1
  kI64,       // a whole number of 64 bits with sign
  kTexts,     // an array of strings
  kTextMap,   // an object whose members are all strings
  kBoolMap,   // an object whose members are all booleans
};

struct ArgSpec {
  std::string_view key;  // lower camel case, compared exactly
  ArgKind kind;
  bool optional = false;  // absent or null: not given
};

// The checked values, one per declaration in declared order; an optional argument that
// was not given holds null. Accessors assume the declared kind (a programmer error
// otherwise).
class Arguments {
 public:
  explicit Arguments(std::vector<Json> values) : values_(std::move(values)) {}

  const std::string& text(size_t i) const { return values_.at(i).get_ref<const std::string&>(); }
  bool flag(size_t i) const { return values_.at(i).get<bool>(); }
  uint64_t u64(size_t i) const { return values_.at(i).get<uint64_t>(); }
  int64_t i64(size_t i) const { return values_.at(i).get<int64_t>(); }
  std::vector<std::string> texts(size_t i) const { return values_.at(i).get<std::vector<std::string>>(); }
  const Json& json(size_t i) const { return values_.at(i); }
  bool given(size_t i) const { return !values_.at(i).is_null(); }

  std::optional<std::string> optional_text(size_t i) const;
  std::optional<bool> optional_flag(size_t i) const;
  std::optional<uint64_t> optional_u64(size_t i) const;

 private:
  std::vector<Json> values_;
};

// Checks `args` (the call's value; anything but an object has no keys; keys not declared
// are ignored) against `specs` in order. Errors, for the first argument that fails:
//   "invalid args `<key>` for command `<command>`: command <command> missing required key <key>"
//   "invalid args `<key>` for command `<command>`: invalid type: <found>, expected <what>"
//   "invalid args `<key>` for command `<command>`: invalid value: integer `-1`, expected u64"
// JSON null is a wrong type for a required argument and "not given" for an optional one.
Result<Arguments> take_arguments(std::string_view command, std::span<const ArgSpec> specs, const Json& args);

}  // namespace tarvo::shell::internal
