#include "core/json.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/internal/json_float.h"
#include "core/json_reader.h"
#include "platform/utf8.h"

namespace tarvo::core {
namespace {

bool needs_escape(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

// Offset of the first byte from `from` that needs an escape, or text.size().
size_t next_escape(std::string_view text, size_t from) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    while (i + 8 <= text.size()) {
      uint64_t chunk;
      std::memcpy(&chunk, s + i, 8);
      uint64_t control = (chunk - kOnes * 0x20) & ~chunk;
      uint64_t quote = chunk ^ (kOnes * '"');
      quote = (quote - kOnes) & ~quote;
      uint64_t backslash = chunk ^ (kOnes * '\\');
      backslash = (backslash - kOnes) & ~backslash;
      uint64_t found = (control | quote | backslash) & kHigh;
      if (found != 0) return i + static_cast<size_t>(std::countr_zero(found)) / 8;
      i += 8;
    }
  }
  while (i < text.size() && !needs_escape(s[i])) ++i;
  return i;
}

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t start = 0;
  for (;;) {
    size_t i = next_escape(text, start);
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

}  // namespace tarvo::core
