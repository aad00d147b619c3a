// Taking a desktop command's arguments out of the one JSON value a page call carries.
// The key of each argument is its name in lower camel case, compared exactly; a missing
// or mistyped argument rejects the whole call before the command's body runs, with the
// texts the pages have always received ("invalid args `{}` for command `{}`: {}"). The
// descriptions of a mismatch follow the JSON reader's wording ("invalid type: string
// \"x\", expected a boolean").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::core::internal {

// The argument kinds a command may declare: bool, std::string, uint64_t, int64_t and
// std::vector<std::string>.
class CommandArgs {
 public:
  // `args` must outlive this object. A value that is not an object has no keys.
  CommandArgs(std::string_view command, const Json& args) : command_(command), args_(args) {}

  // A required argument. Errors: "invalid args `<key>` for command `<command>`: command
  // <command> missing required key <key>" when the key is absent; "invalid args `<key>`
  // for command `<command>`: <description>" when the value has another kind (null
  // included) or does not fit (a negative number for an unsigned one: "invalid value:
  // integer `-1`, expected u64").
  template <class T>
  Result<T> required(std::string_view key) const;

  // An optional argument: absent or null gives nothing; otherwise as `required`.
  template <class T>
  Result<std::optional<T>> optional(std::string_view key) const;

 private:
  Error invalid(std::string_view key, const std::string& description) const;

  std::string_view command_;
  const Json& args_;
};

// The description of a value that is not of the expected kind, e.g. "invalid type:
// integer `1`, expected a string"; "" when it is of that kind and fits.
std::string describe_bool_mismatch(const Json& value);
std::string describe_text_mismatch(const Json& value);
std::string describe_u64_mismatch(const Json& value);
std::string describe_i64_mismatch(const Json& value);
std::string describe_texts_mismatch(const Json& value);

}  // namespace tarvo::core::internal
