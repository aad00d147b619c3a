/*
 * Checks a desktop command's arguments against the kind the command asks for and words the
 * refusal. CommandArgs looks the key up, describe_mismatch picks the checker for the kind, and
 * only an empty description lets the value be converted; otherwise invalid() wraps the description
 * with key and command. The checkers pass a refused value to found(), which renders it for the
 * message.
 */
#include "core/internal/command_args.h"

#include <fmt/format.h>

#include "core/internal/json_float.h"
#include "core/internal/json_quoted_text.h"

namespace tarvo::core::internal {
namespace {

// What was found, in the JSON reader's words.
std::string found(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<uint64_t>());
    case Json::value_t::number_integer: return fmt::format("integer `{}`", value.get<int64_t>());
    case Json::value_t::number_float: {
      std::string out = "floating point `";
      append_float(out, value.get<double>());
      return out + "`";
    }
    case Json::value_t::string: {
      std::string out = "string ";
      append_quoted_text(out, value.get_ref<const std::string&>());
      return out;
    }
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    // What remains of nlohmann's kinds is binary, and discarded, the mark of a failed parse.
    default: return "bytes";
  }
}

std::string invalid_type(const Json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found(value), expected);
}

// Left without a body, so a kind that has no specialization below fails to build instead of going
// unchecked.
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

}  // namespace

std::string describe_bool_mismatch(const Json& value) {
  return value.is_boolean() ? "" : invalid_type(value, "a boolean");
}

std::string describe_text_mismatch(const Json& value) {
  return value.is_string() ? "" : invalid_type(value, "a string");
}

std::string describe_u64_mismatch(const Json& value) {
  // nlohmann keeps a value built from a C++ int signed even when it is not negative.
  if (value.is_number_unsigned() || (value.is_number_integer() && value.get<int64_t>() >= 0)) return "";
  // Only negative integers get this far: the kind is right but the value does not fit. A float
  // such as 1.0 falls through to the wrong-kind wording.
  if (value.is_number_integer()) return fmt::format("invalid value: {}, expected u64", found(value));
  return invalid_type(value, "u64");
}

std::string describe_i64_mismatch(const Json& value) {
  // Unsigned goes first because is_number_integer() is also true for unsigned values, and would
  // let 9223372036854775808, one above INT64_MAX, through.
  if (value.is_number_unsigned()) {
    if (value.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX)) return "";
    return fmt::format("invalid value: {}, expected i64", found(value));
  }
  if (value.is_number_integer()) return "";
  return invalid_type(value, "i64");
}

std::string describe_texts_mismatch(const Json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  for (const Json& element : value) {
    // Stops at the first element that is not text and describes that element, not the list: ["a",
    // 1] gives "invalid type: integer `1`, expected a string".
    if (!element.is_string()) return invalid_type(element, "a string");
  }
  return "";
}

Error CommandArgs::invalid(std::string_view key, const std::string& description) const {
  return Error(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, description));
}

template <class T>
Result<T> CommandArgs::required(std::string_view key) const {
  const Json* value = json_member(args_, key);
  if (value == nullptr) return invalid(key, fmt::format("command {} missing required key {}", command_, key));
  // The check must precede get(), which throws on most wrong kinds but converts between numbers
  // silently: -1 would come out as a huge uint64_t and 1.5 as 1.
  if (std::string mismatch = describe_mismatch<T>(*value); !mismatch.empty()) return invalid(key, mismatch);
  return value->template get<T>();
}

template <class T>
Result<std::optional<T>> CommandArgs::optional(std::string_view key) const {
  const Json* value = json_member(args_, key);
  // Null has to be caught before the kind check, which would refuse it.
  if (value == nullptr || value->is_null()) return std::optional<T>();
  if (std::string mismatch = describe_mismatch<T>(*value); !mismatch.empty()) return invalid(key, mismatch);
  return std::optional<T>(value->template get<T>());
}

// The template bodies are visible only in this file, so each kind used elsewhere needs its line
// here; an optional list of texts has none.
template Result<bool> CommandArgs::required<bool>(std::string_view) const;
template Result<std::string> CommandArgs::required<std::string>(std::string_view) const;
template Result<uint64_t> CommandArgs::required<uint64_t>(std::string_view) const;
template Result<int64_t> CommandArgs::required<int64_t>(std::string_view) const;
template Result<std::vector<std::string>> CommandArgs::required<std::vector<std::string>>(std::string_view) const;
template Result<std::optional<bool>> CommandArgs::optional<bool>(std::string_view) const;
template Result<std::optional<std::string>> CommandArgs::optional<std::string>(std::string_view) const;
template Result<std::optional<uint64_t>> CommandArgs::optional<uint64_t>(std::string_view) const;
template Result<std::optional<int64_t>> CommandArgs::optional<int64_t>(std::string_view) const;

}  // namespace tarvo::core::internal
