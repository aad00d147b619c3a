#include "core/json_mismatch.h"

#include <fmt/format.h>

#include <cstdint>

#include "core/internal/json_float.h"
#include "core/internal/json_quoted_text.h"

namespace tarvo::core {
namespace {

std::string invalid_type(const Json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_json_value(value), expected);
}

}  // namespace

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<uint64_t>());
    case Json::value_t::number_integer: return fmt::format("integer `{}`", value.get<int64_t>());
    case Json::value_t::number_float: {
      std::string out = "floating point `";
      internal::append_float(out, value.get<double>());
      return out + "`";
    }
    case Json::value_t::string: {
      std::string out = "string ";
      internal::append_quoted_text(out, value.get_ref<const std::string&>());
      return out;
    }
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "bytes";
  }
}

std::string describe_bool_mismatch(const Json& value) {
  return value.is_boolean() ? "" : invalid_type(value, "a boolean");
}

std::string describe_text_mismatch(const Json& value) {
  return value.is_string() ? "" : invalid_type(value, "a string");
}

std::string describe_u64_mismatch(const Json& value) {
  // nlohmann keeps a value built from a C++ int signed even when it is not negative.
  if (value.is_number_unsigned() || (value.is_number_integer() && value.get<int64_t>() >= 0)) return "";
  if (value.is_number_integer()) return fmt::format("invalid value: {}, expected u64", describe_json_value(value));
  return invalid_type(value, "u64");
}

std::string describe_i64_mismatch(const Json& value) {
  if (value.is_number_unsigned()) {
    if (value.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX)) return "";
    return fmt::format("invalid value: {}, expected i64", describe_json_value(value));
  }
  if (value.is_number_integer()) return "";
  return invalid_type(value, "i64");
}

std::string describe_texts_mismatch(const Json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  for (const Json& element : value) {
    if (!element.is_string()) return invalid_type(element, "a string");
  }
  return "";
}

std::string describe_text_map_mismatch(const Json& value) {
  if (!value.is_object()) return invalid_type(value, "a map");
  for (const auto& [name, element] : value.items()) {
    if (!element.is_string()) return invalid_type(element, "a string");
  }
  return "";
}

std::string describe_bool_map_mismatch(const Json& value) {
  if (!value.is_object()) return invalid_type(value, "a map");
  for (const auto& [name, element] : value.items()) {
    if (!element.is_boolean()) return invalid_type(element, "a boolean");
  }
  return "";
}

}  // namespace tarvo::core
