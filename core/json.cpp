#include "core/json.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "core/internal/json_float.h"
#include "core/internal/json_string_scan.h"
#include "core/json_reader.h"
#include "platform/utf8.h"

namespace tarvo::core {
namespace {

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // A large text gets its room at once (plus a little for escapes), not by repeated growth.
  if (text.size() > 4096) out.reserve(out.size() + text.size() + text.size() / 32 + 2);
  out += '"';
  size_t start = 0;
  for (;;) {
    size_t i = internal::next_json_string_special(text, start);
    out.append(text.data() + start, i - start);
    if (i == text.size()) break;
    auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
        break;
    }
    start = i + 1;
  }
  out += '"';
}

template <class Int>
void append_integer(std::string& out, Int value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

void append_scalar(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      out += "null";
      break;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer:
      append_integer(out, value.get<int64_t>());
      break;
    case Json::value_t::number_unsigned:
      append_integer(out, value.get<uint64_t>());
      break;
    case Json::value_t::number_float: {
      double f = value.get<double>();
      if (std::isfinite(f)) {
        internal::append_float(out, f);
      } else {
        out += "null";
      }
      break;
    }
    case Json::value_t::string:
      append_json_string(out, *value.get_ptr<const Json::string_t*>());
      break;
    default:
      break;
  }
}

void append_pretty(std::string& out, const Json& value, size_t depth) {
  auto newline_indent = [&](size_t level) {
    out += '\n';
    out.append(level * 2, ' ');
  };
  if (value.is_object()) {
    if (value.empty()) {
      out += "{}";
      return;
    }
    out += '{';
    bool first = true;
    for (const auto& [name, member] : *value.get_ptr<const Json::object_t*>()) {
      if (!first) out += ',';
      first = false;
      newline_indent(depth + 1);
      append_json_string(out, name);
      out += ": ";
      append_pretty(out, member, depth + 1);
    }
    newline_indent(depth);
    out += '}';
  } else if (value.is_binary()) {
    Json bytes = Json::array();
    for (uint8_t byte : value.get_binary()) bytes.push_back(byte);
    append_pretty(out, bytes, depth);
  } else if (value.is_array()) {
    const auto& array = *value.get_ptr<const Json::array_t*>();
    if (array.empty()) {
      out += "[]";
      return;
    }
    out += '[';
    bool first = true;
    for (const auto& item : array) {
      if (!first) out += ',';
      first = false;
      newline_indent(depth + 1);
      append_pretty(out, item, depth + 1);
    }
    newline_indent(depth);
    out += ']';
  } else {
    append_scalar(out, value);
  }
}

}  // namespace

Result<Json> parse_json(std::string_view text) {
  JsonReader reader(text);
  Json value;
  if (!reader.read_value(value) || !reader.finish()) return Error(reader.error().text());
  return value;
}

void append_json_string(std::string& out, std::string_view text) {
  if (platform::find_invalid_utf8(text) != std::string_view::npos) {
    append_escaped(out, platform::to_valid_utf8(text));
  } else {
    append_escaped(out, text);
  }
}

void append_well_formed_json_string(std::string& out, std::string_view text) { append_escaped(out, text); }

void append_compact_json(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [name, member] : *value.get_ptr<const Json::object_t*>()) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, name);
        out += ':';
        append_compact_json(out, member);
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : *value.get_ptr<const Json::array_t*>()) {
        if (!first) out += ',';
        first = false;
        append_compact_json(out, item);
      }
      out += ']';
      break;
    }
    case Json::value_t::binary: {
      out += '[';
      bool first = true;
      for (uint8_t byte : value.get_binary()) {
        if (!first) out += ',';
        first = false;
        append_integer(out, byte);
      }
      out += ']';
      break;
    }
    default:
      append_scalar(out, value);
      break;
  }
}

std::string to_compact_json(const Json& value) {
  std::string out;
  append_compact_json(out, value);
  return out;
}

std::string to_pretty_json(const Json& value) {
  std::string out;
  append_pretty(out, value, 0);
  return out;
}

const Json* json_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The writable overloads are the read-only ones: only the caller's access differs.
Json* json_member(Json& object, std::string_view key) {
  return const_cast<Json*>(json_member(std::as_const(object), key));
}

const Json* json_array(const Json& object, std::string_view key) {
  const Json* value = json_member(object, key);
  return value != nullptr && value->is_array() ? value : nullptr;
}

Json* json_array(Json& object, std::string_view key) {
  return const_cast<Json*>(json_array(std::as_const(object), key));
}

const Json* json_object(const Json& object, std::string_view key) {
  const Json* value = json_member(object, key);
  return value != nullptr && value->is_object() ? value : nullptr;
}

Json* json_object(Json& object, std::string_view key) {
  return const_cast<Json*>(json_object(std::as_const(object), key));
}

const std::string* json_text(const Json& object, std::string_view key) {
  const Json* value = json_member(object, key);
  return value != nullptr && value->is_string() ? value->get_ptr<const Json::string_t*>() : nullptr;
}

std::string json_text_or(const Json& object, std::string_view key, std::string_view fallback) {
  const std::string* text = json_text(object, key);
  return text != nullptr ? *text : std::string(fallback);
}

std::optional<bool> json_bool(const Json& object, std::string_view key) {
  const Json* value = json_member(object, key);
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

std::vector<std::string> json_text_elements(const Json& object, std::string_view key) {
  std::vector<std::string> out;
  const Json* array = json_array(object, key);
  if (array == nullptr) return out;
  for (const Json& element : *array) {
    if (element.is_string()) out.push_back(element.get<std::string>());
  }
  return out;
}

std::map<std::string, std::string> json_text_map(const Json& object, std::string_view key) {
  std::map<std::string, std::string> out;
  const Json* members = json_object(object, key);
  if (members == nullptr) return out;
  for (const auto& [name, value] : members->items()) {
    if (value.is_string()) out.emplace(name, value.get<std::string>());
  }
  return out;
}

}  // namespace tarvo::core
