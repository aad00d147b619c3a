/*
 * Reads one member of a JSON object into a typed variable, or answers an error that names the key
 * and the command. The overloads at the end do no work of their own: the type of `into` selects
 * the template and the kind T it runs with. Both templates look the member up, ask
 * describe_mismatch<T> for an objection and convert the value only when that text is empty.
 */
#include "core/command_args.h"

#include <fmt/format.h>

#include "core/json_mismatch.h"

namespace tarvo::core {
namespace {

// Declared without a general body, so a new kind of argument needs its own specialization here
// before an overload for it can be built.
template <class T>
std::string describe_mismatch(const Json& value);
template <>
std::string describe_mismatch<bool>(const Json& value) { return describe_bool_mismatch(value); }
template <>
std::string describe_mismatch<std::string>(const Json& value) { return describe_text_mismatch(value); }
template <>
std::string describe_mismatch<uint64_t>(const Json& value) { return describe_u64_mismatch(value); }
template <>
std::string describe_mismatch<int64_t>(const Json& value) { return describe_i64_mismatch(value); }
template <>
std::string describe_mismatch<std::vector<std::string>>(const Json& value) { return describe_texts_mismatch(value); }
template <>
std::string describe_mismatch<std::map<std::string, std::string>>(const Json& value) {
  return describe_text_map_mismatch(value);
}
template <>
std::string describe_mismatch<std::map<std::string, bool>>(const Json& value) {
  return describe_bool_map_mismatch(value);
}

// The parameters come as command, key, but the text names the key first, so the two are swapped in
// the format call.
Error invalid(std::string_view command, std::string_view key, const std::string& description) {
  return Error(fmt::format("invalid args `{}` for command `{}`: {}", key, command, description));
}

template <class T>
Result<void> read_required(std::string_view command, const Json& args, std::string_view key, T& into) {
  const Json* value = json_member(args, key);
  if (value == nullptr) return invalid(command, key, fmt::format("command {} missing required key {}", command, key));
  // A null value is present and so passes the test above; it is rejected here as a mismatch.
  // `into` is written only after both tests, so a failed read leaves it as it was.
  if (std::string mismatch = describe_mismatch<T>(*value); !mismatch.empty()) return invalid(command, key, mismatch);
  into = value->template get<T>();
  return {};
}

template <class T>
Result<void> read_optional(std::string_view command, const Json& args, std::string_view key, std::optional<T>& into) {
  const Json* value = json_member(args, key);
  if (value == nullptr || value->is_null()) {
    // Clears a value the caller's variable may already hold, so that absent and null both end as
    // empty. A mismatch further down returns without touching it.
    into.reset();
    return {};
  }
  if (std::string mismatch = describe_mismatch<T>(*value); !mismatch.empty()) return invalid(command, key, mismatch);
  into = value->template get<T>();
  return {};
}

}  // namespace

// The required form and the optional one of each kind.
Result<void> read_command_arg(std::string_view c, const Json& a, std::string_view k, bool& into) {
  return read_required(c, a, k, into);
}
// T is deduced from inside the std::optional: std::optional<bool> gives T = bool, so both forms of
// a kind reject a mistyped value with the same description.
Result<void> read_command_arg(std::string_view c, const Json& a, std::string_view k, std::optional<bool>& into) {
  return read_optional(c, a, k, into);
}
Result<void> read_command_arg(std::string_view c, const Json& a, std::string_view k, std::string& into) {
  return read_required(c, a, k, into);
}
Result<void> read_command_arg(std::string_view c, const Json& a, std::string_view k, std::optional<std::string>& into) {
  return read_optional(c, a, k, into);
}
Result<void> read_command_arg(std::string_view c, const Json& a, std::string_view k, uint64_t& into) {
  return read_required(c, a, k, into);
}
Result<void> read_command_arg(std::string_view c, const Json& a, std::string_view k, std::optional<uint64_t>& into) {
  return read_optional(c, a, k, into);
}
Result<void> read_command_arg(std::string_view c, const Json& a, std::string_view k, int64_t& into) {
  return read_required(c, a, k, into);
}
Result<void> read_command_arg(std::string_view c, const Json& a, std::string_view k, std::optional<int64_t>& into) {
  return read_optional(c, a, k, into);
}
// A list of texts has the required form only, as has the map of booleans below; a std::optional of
// either matches no overload.
Result<void> read_command_arg(std::string_view c, const Json& a, std::string_view k, std::vector<std::string>& into) {
  return read_required(c, a, k, into);
}

Result<void> read_command_arg(std::string_view c, const Json& a, std::string_view k, std::map<std::string, bool>& into) {
  return read_required(c, a, k, into);
}
Result<void> read_command_arg(std::string_view c, const Json& a, std::string_view k,
                              std::map<std::string, std::string>& into) {
  return read_required(c, a, k, into);
}
Result<void> read_command_arg(std::string_view c, const Json& a, std::string_view k,
                              std::optional<std::map<std::string, std::string>>& into) {
  return read_optional(c, a, k, into);
}

}  // namespace tarvo::core
