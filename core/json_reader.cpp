#include "core/json_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/internal/json_float.h"
#include "core/internal/json_quoted_text.h"
#include "core/internal/json_string_scan.h"
#include "platform/utf8.h"

namespace tarvo::core {
namespace {

constexpr std::string_view kEofInList = "EOF while parsing a list";
constexpr std::string_view kEofInObject = "EOF while parsing an object";
constexpr std::string_view kEofInString = "EOF while parsing a string";
constexpr std::string_view kEofInValue = "EOF while parsing a value";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kEndOfHexEscape = "unexpected end of hex escape";
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string JsonReadError::text() const {
  if (line == 0) return description;
  return fmt::format("{} at line {} column {}", description, line, column);
}

void JsonReader::limit_values(size_t max_values) {
  remaining_values_ = max_values;
  too_many_values_ = fmt::format("too many values (more than {})", max_values);
}

JsonReader::JsonReader(std::string_view text)
    : data_(reinterpret_cast<const unsigned char*>(text.data())), size_(text.size()) {
  if (size_t bad = platform::find_invalid_utf8(text); bad != std::string_view::npos) {
    fail_at(bad + 1, "invalid UTF-8");
    refused_ = true;
  }
}

// ---------------------------------------------------------------------------------
// Errors. Most carry the position of the last consumed character ("fail"); those about
// the next character, not yet consumed, point at that one ("fail_peek"). Errors about a
// record's fields are positioned when the record is left.

bool JsonReader::fail_at(size_t index, std::string_view description) {
  const auto* begin = data_;
  const unsigned char* last_newline = nullptr;
  for (const unsigned char* p = begin + index; p > begin;) {
    --p;
    if (*p == '\n') {
      last_newline = p;
      break;
    }
  }
  size_t start_of_line = last_newline ? static_cast<size_t>(last_newline - begin) + 1 : 0;
  error_.description.assign(description);
  error_.line = 1 + static_cast<size_t>(std::count(begin, begin + start_of_line, '\n'));
  error_.column = index - start_of_line;
  return false;
}

bool JsonReader::fail_peek(std::string_view description) {
  return fail_at(std::min(size_, index_ + 1), description);
}

bool JsonReader::fail_unpositioned(std::string description) {
  error_.description = std::move(description);
  error_.line = 0;
  error_.column = 0;
  return false;
}

int JsonReader::skip_white_space() {
  while (index_ < size_) {
    unsigned char c = data_[index_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
    ++index_;
  }
  return -1;
}

// ---------------------------------------------------------------------------------
// Values.

bool JsonReader::read_value(Json& out) { return !refused_ && parse_any(out); }

bool JsonReader::parse_any(Json& out) {
  int c = skip_white_space();
  // Each value built costs tens of bytes whatever its text: "[]," is three bytes of input
  // and a heap allocation of its own.
  if (c >= 0 && remaining_values_-- == 0) return fail_peek(too_many_values_);
  switch (c) {
    case -1:
      return fail_peek(kEofInValue);
    case 'n':
      ++index_;
      if (!parse_ident("ull")) return false;
      out = nullptr;
      return true;
    case 't':
      ++index_;
      if (!parse_ident("rue")) return false;
      out = true;
      return true;
    case 'f':
      ++index_;
      if (!parse_ident("alse")) return false;
      out = false;
      return true;
    case '"': {
      const size_t begin = index_;
      ++index_;
      std::string_view text;
      if (!parse_string(text)) return false;
      if (text_met_) text_met_(JsonTextValue{begin, index_, member_, text, container_, place_});
      out = std::string(text);
      return true;
    }
    case '[':
    case '{': {
      if (--remaining_depth_ == 0) return fail_peek(kRecursionLimit);
      ++index_;
      bool ok = c == '[' ? parse_array(out) : parse_object(out);
      ++remaining_depth_;
      if (!ok) return false;
      return c == '[' ? end_array() : end_object();
    }
    default:
      break;
  }
  if (c == '-' || is_digit(c)) {
    bool positive = c != '-';
    if (!positive) ++index_;
    Number n;
    if (!parse_number(positive, n)) return false;
    switch (n.kind) {
      case NumberKind::kUnsigned: out = n.u; break;
      case NumberKind::kSigned: out = n.i; break;
      case NumberKind::kFloat: out = n.f; break;
    }
    return true;
  }
  return fail_peek(kExpectedValue);
}

bool JsonReader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (index_ >= size_) return fail(kEofInValue);
    if (data_[index_++] != static_cast<unsigned char>(expected)) return fail(kExpectedIdent);
  }
  return true;
}

// 1 when another element follows, 0 at the closing bracket, -1 on an error.
int JsonReader::has_next_element(bool& first) {
  int c = skip_white_space();
  if (c < 0) return fail_peek(kEofInList), -1;
  if (c == ']') return 0;
  if (first) {
    first = false;
    return 1;
  }
  if (c != ',') return fail_peek(kExpectedListCommaOrEnd), -1;
  ++index_;
  c = skip_white_space();
  if (c == ']') return fail_peek(kTrailingComma), -1;
  if (c < 0) return fail_peek(kEofInValue), -1;
  return 1;
}

// 1 when a member name follows (the cursor is at its quotation mark), 0 at the closing
// brace, -1 on an error.
int JsonReader::has_next_key(bool& first) {
  int c = skip_white_space();
  if (c < 0) return fail_peek(kEofInObject), -1;
  if (c == '}') return 0;
  if (first) {
    first = false;
    if (c == '"') return 1;
    return fail_peek(kKeyMustBeString), -1;
  }
  if (c != ',') return fail_peek(kExpectedObjectCommaOrEnd), -1;
  ++index_;
  c = skip_white_space();
  if (c == '"') return 1;
  if (c == '}') return fail_peek(kTrailingComma), -1;
  if (c < 0) return fail_peek(kEofInValue), -1;
  return fail_peek(kKeyMustBeString), -1;
}

bool JsonReader::parse_colon() {
  int c = skip_white_space();
  if (c == ':') {
    ++index_;
    return true;
  }
  return c < 0 ? fail_peek(kEofInObject) : fail_peek(kExpectedColon);
}

bool JsonReader::end_array() {
  int c = skip_white_space();
  if (c == ']') {
    ++index_;
    return true;
  }
  if (c == ',') {
    ++index_;
    return skip_white_space() == ']' ? fail_peek(kTrailingComma) : fail_peek(kTrailingCharacters);
  }
  return c < 0 ? fail_peek(kEofInList) : fail_peek(kTrailingCharacters);
}

bool JsonReader::end_object() {
  int c = skip_white_space();
  if (c == '}') {
    ++index_;
    return true;
  }
  if (c == ',') return fail_peek(kTrailingComma);
  return c < 0 ? fail_peek(kEofInObject) : fail_peek(kTrailingCharacters);
}

bool JsonReader::parse_array(Json& out) {
  out = Json::array();
  auto& items = *out.get_ptr<Json::array_t*>();
  const size_t container = ++containers_opened_;
  bool first = true;
  for (;;) {
    int next = has_next_element(first);
    if (next <= 0) return next == 0;
    items.emplace_back();
    if (text_met_) {
      member_.clear();
      container_ = container;
      place_ = items.size() - 1;
    }
    if (!parse_any(items.back())) return false;
  }
}

bool JsonReader::parse_object(Json& out) {
  out = Json::object();
  auto& members = *out.get_ptr<Json::object_t*>();
  const size_t container = ++containers_opened_;
  size_t place = 0;
  bool first = true;
  for (;;) {
    int next = has_next_key(first);
    if (next <= 0) return next == 0;
    ++index_;
    std::string_view name_text;
    if (!parse_string(name_text)) return false;
    std::string name(name_text);
    if (!parse_colon()) return false;
    if (text_met_) {
      member_ = name;
      container_ = container;
      place_ = place++;
    }
    // A repeated name keeps its last value.
    Json& slot = members[std::move(name)];
    if (!parse_any(slot)) return false;
  }
}

// ---------------------------------------------------------------------------------
// Numbers. The syntax walk (and so every error and its position) is serde_json's; the
// value of a float is the correctly rounded double of the digits as written.

bool JsonReader::parse_number(bool positive, Number& out) {
  const size_t start = positive ? index_ : index_ - 1;
  if (index_ >= size_) return fail(kEofInValue);
  int c = data_[index_++];
  uint64_t significand = 0;
  if (c == '0') {
    if (is_digit(peek_or_null())) return fail_peek(kInvalidNumber);
  } else if (c >= '1' && c <= '9') {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    significand = static_cast<uint64_t>(c - '0');
    for (;;) {
      int p = peek_or_null();
      if (!is_digit(p)) break;
      auto digit = static_cast<uint64_t>(p - '0');
      if (significand >= kMax / 10 && (significand > kMax / 10 || digit > kMax % 10)) {
        // More than 64 bits: the number becomes a double.
        while (is_digit(peek_or_null())) ++index_;
        p = peek_or_null();
        if (p == '.') return parse_fraction(start, positive, true, out);
        if (p == 'e' || p == 'E') return parse_exponent(start, positive, true, out);
        return finish_float(start, positive, true, out);
      }
      ++index_;
      significand = significand * 10 + digit;
    }
  } else {
    return fail(kInvalidNumber);
  }
  int p = peek_or_null();
  if (p == '.') return parse_fraction(start, positive, significand != 0, out);
  if (p == 'e' || p == 'E') return parse_exponent(start, positive, significand != 0, out);
  if (positive) {
    out.kind = NumberKind::kUnsigned;
    out.u = significand;
    return true;
  }
  auto negated = static_cast<int64_t>(~significand + 1);
  if (negated >= 0) {
    // "-0" and integers below the smallest int64.
    out.kind = NumberKind::kFloat;
    out.f = -static_cast<double>(significand);
  } else {
    out.kind = NumberKind::kSigned;
    out.i = negated;
  }
  return true;
}

bool JsonReader::parse_fraction(size_t start, bool positive, bool nonzero, Number& out) {
  ++index_;  // '.'
  size_t digits_from = index_;
  while (is_digit(peek_or_null())) {
    if (data_[index_] != '0') nonzero = true;
    ++index_;
  }
  if (index_ == digits_from) return peek() >= 0 ? fail_peek(kInvalidNumber) : fail_peek(kEofInValue);
  int p = peek_or_null();
  if (p == 'e' || p == 'E') return parse_exponent(start, positive, nonzero, out);
  return finish_float(start, positive, nonzero, out);
}

bool JsonReader::parse_exponent(size_t start, bool positive, bool nonzero, Number& out) {
  ++index_;  // 'e'
  bool positive_exp = true;
  int p = peek_or_null();
  if (p == '+') {
    ++index_;
  } else if (p == '-') {
    ++index_;
    positive_exp = false;
  }
  if (index_ >= size_) return fail(kEofInValue);
  int c = data_[index_++];
  if (!is_digit(c)) return fail(kInvalidNumber);
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  int32_t exp = c - '0';
  while (is_digit(peek_or_null())) {
    int32_t digit = data_[index_++] - '0';
    if (exp >= kMax / 10 && (exp > kMax / 10 || digit > kMax % 10)) {
      // An exponent beyond 32 bits: too large unless the number is zero or tiny.
      if (nonzero && positive_exp) return fail(kNumberOutOfRange);
      while (is_digit(peek_or_null())) ++index_;
      out.kind = NumberKind::kFloat;
      out.f = positive ? 0.0 : -0.0;
      return true;
    }
    exp = exp * 10 + digit;
  }
  return finish_float(start, positive, nonzero, out);
}

bool JsonReader::finish_float(size_t start, bool positive, bool nonzero, Number& out) {
  const char* first = reinterpret_cast<const char*>(data_ + start);
  const char* last = reinterpret_cast<const char*>(data_ + index_);
  double value = 0;
  auto res = std::from_chars(first, last, value);
  out.kind = NumberKind::kFloat;
  if (res.ec == std::errc()) {
    out.f = value;
    return true;
  }
  // Out of range: decide between overflow (an error) and underflow (zero) by the
  // decimal order of magnitude of the text.
  const char* p = first + (positive ? 0 : 1);
  int64_t order = 0;
  if (*p != '0') {
    while (p < last && is_digit(*p)) ++order, ++p;
  } else {
    ++p;
  }
  if (p < last && *p == '.') {
    ++p;
    if (order == 0) {
      while (p < last && *p == '0') --order, ++p;
    }
    while (p < last && is_digit(*p)) ++p;
  }
  int64_t exp = 0;
  if (p < last && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative_exp = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    std::from_chars(p, last, exp);
    if (negative_exp) exp = -exp;
  }
  if (nonzero && order + exp > 0) return fail(kNumberOutOfRange);
  out.f = positive ? 0.0 : -0.0;
  return true;
}

// ---------------------------------------------------------------------------------
// Strings. Called after the opening quotation mark; `out` views either the text itself
// (no escapes) or the scratch buffer, valid until the next string is read.

void JsonReader::skip_to_escape() {
  index_ = internal::next_json_string_special(std::string_view(reinterpret_cast<const char*>(data_), size_), index_);
}

bool JsonReader::parse_string(std::string_view& out) {
  size_t start = index_;
  bool copied = false;
  for (;;) {
    skip_to_escape();
    if (index_ == size_) return fail(kEofInString);
    unsigned char c = data_[index_];
    if (c == '"') {
      auto* begin = reinterpret_cast<const char*>(data_);
      if (!copied) {
        out = std::string_view(begin + start, index_ - start);
      } else {
        scratch_.append(begin + start, index_ - start);
        out = scratch_;
      }
      ++index_;
      return true;
    }
    if (c == '\\') {
      if (!copied) scratch_.clear();
      copied = true;
      scratch_.append(reinterpret_cast<const char*>(data_) + start, index_ - start);
      ++index_;
      if (!parse_escape()) return false;
      start = index_;
    } else {
      ++index_;
      return fail(kControlCharacter);
    }
  }
}

bool JsonReader::parse_escape() {
  if (index_ >= size_) return fail(kEofInString);
  switch (data_[index_++]) {
    case '"': scratch_ += '"'; return true;
    case '\\': scratch_ += '\\'; return true;
    case '/': scratch_ += '/'; return true;
    case 'b': scratch_ += '\b'; return true;
    case 'f': scratch_ += '\f'; return true;
    case 'n': scratch_ += '\n'; return true;
    case 'r': scratch_ += '\r'; return true;
    case 't': scratch_ += '\t'; return true;
    case 'u': return parse_unicode_escape();
    default: return fail(kInvalidEscape);
  }
}

bool JsonReader::parse_unicode_escape() {
  uint16_t n = 0;
  if (!decode_hex_escape(n)) return false;
  if (n >= 0xDC00 && n <= 0xDFFF) return fail(kLoneSurrogate);  // a trailing one, alone
  if (n < 0xD800 || n > 0xDBFF) {
    append_utf8(scratch_, n);
    return true;
  }
  // A leading surrogate must be followed at once by "\u" and a trailing one.
  for (char expected : {'\\', 'u'}) {
    int c = peek();
    if (c < 0) return fail(kEofInString);
    ++index_;
    if (c != expected) return fail(kEndOfHexEscape);
  }
  uint16_t n2 = 0;
  if (!decode_hex_escape(n2)) return false;
  if (n2 < 0xDC00 || n2 > 0xDFFF) return fail(kLoneSurrogate);
  append_utf8(scratch_, ((static_cast<uint32_t>(n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
  return true;
}

bool JsonReader::decode_hex_escape(uint16_t& out) {
  if (size_ - index_ < 4) {
    index_ = size_;
    return fail(kEofInString);
  }
  int value = 0;
  bool valid = true;
  for (int k = 0; k < 4; ++k) {
    int digit = hex_value(data_[index_ + k]);
    if (digit < 0) valid = false;
    value = value * 16 + std::max(digit, 0);
  }
  // All four characters count as consumed, also when one of them is not a digit.
  index_ += 4;
  if (!valid) return fail(kInvalidEscape);
  out = static_cast<uint16_t>(value);
  return true;
}

// ---------------------------------------------------------------------------------
// Skipping. Iterative, without a depth limit; strings are checked for their escapes
// but not for paired surrogates, numbers for their syntax but not their range.

bool JsonReader::skip_value() {
  if (refused_) return false;
  frames_.clear();
  int enclosing = 0;
  for (;;) {
    int c = skip_white_space();
    int frame = 0;
    switch (c) {
      case -1:
        return fail_peek(kEofInValue);
      case 'n':
        ++index_;
        if (!parse_ident("ull")) return false;
        break;
      case 't':
        ++index_;
        if (!parse_ident("rue")) return false;
        break;
      case 'f':
        ++index_;
        if (!parse_ident("alse")) return false;
        break;
      case '"':
        ++index_;
        if (!skip_string()) return false;
        break;
      case '[':
      case '{':
        if (enclosing != 0) frames_ += static_cast<char>(enclosing);
        enclosing = 0;
        ++index_;
        frame = c;
        break;
      default:
        if (c == '-') {
          ++index_;
        } else if (!is_digit(c)) {
          return fail_peek(kExpectedValue);
        }
        if (!skip_number()) return false;
        break;
    }

    bool accept_comma;
    if (frame != 0) {
      accept_comma = false;
    } else if (enclosing != 0) {
      accept_comma = true;
      frame = enclosing;
      enclosing = 0;
    } else if (!frames_.empty()) {
      accept_comma = true;
      frame = frames_.back();
      frames_.pop_back();
    } else {
      return true;
    }

    for (;;) {
      c = skip_white_space();
      if (c == ',' && accept_comma) {
        ++index_;
        break;
      }
      bool closes = (c == ']' && frame == '[') || (c == '}' && frame == '{');
      if (!closes) {
        if (c < 0) return fail_peek(frame == '[' ? kEofInList : kEofInObject);
        if (accept_comma) return fail_peek(frame == '[' ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
        break;
      }
      ++index_;
      if (frames_.empty()) return true;
      frame = frames_.back();
      frames_.pop_back();
      accept_comma = true;
    }

    if (frame == '{') {
      c = skip_white_space();
      if (c != '"') return c < 0 ? fail_peek(kEofInObject) : fail_peek(kKeyMustBeString);
      ++index_;
      if (!skip_string()) return false;
      c = skip_white_space();
      if (c != ':') return c < 0 ? fail_peek(kEofInObject) : fail_peek(kExpectedColon);
      ++index_;
    }
    enclosing = frame;
  }
}

bool JsonReader::skip_string() {
  for (;;) {
    skip_to_escape();
    if (index_ == size_) return fail(kEofInString);
    unsigned char c = data_[index_];
    if (c == '"') {
      ++index_;
      return true;
    }
    if (c != '\\') return fail(kControlCharacter);  // position before the character
    ++index_;
    if (!skip_escape()) return false;
  }
}

bool JsonReader::skip_escape() {
  if (index_ >= size_) return fail(kEofInString);
  switch (data_[index_++]) {
    case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
      return true;
    case 'u': {
      uint16_t ignored;
      return decode_hex_escape(ignored);
    }
    default:
      return fail(kInvalidEscape);
  }
}

bool JsonReader::skip_number() {
  int c = index_ < size_ ? data_[index_] : 0;
  if (index_ < size_) ++index_;
  if (c == '0') {
    if (is_digit(peek_or_null())) return fail_peek(kInvalidNumber);
  } else if (c >= '1' && c <= '9') {
    while (is_digit(peek_or_null())) ++index_;
  } else {
    return fail(kInvalidNumber);
  }
  int p = peek_or_null();
  if (p == '.') return skip_fraction();
  if (p == 'e' || p == 'E') return skip_exponent();
  return true;
}

bool JsonReader::skip_fraction() {
  ++index_;
  size_t digits_from = index_;
  while (is_digit(peek_or_null())) ++index_;
  if (index_ == digits_from) return fail_peek(kInvalidNumber);
  int p = peek_or_null();
  if (p == 'e' || p == 'E') return skip_exponent();
  return true;
}

bool JsonReader::skip_exponent() {
  ++index_;
  int p = peek_or_null();
  if (p == '+' || p == '-') ++index_;
  int c = index_ < size_ ? data_[index_] : 0;
  if (index_ < size_) ++index_;
  if (!is_digit(c)) return fail(kInvalidNumber);
  while (is_digit(peek_or_null())) ++index_;
  return true;
}

// ---------------------------------------------------------------------------------
// Typed reads.

// Reads the value at the cursor only to name it in "invalid type: {}, expected {}";
// a syntax error inside that value wins over the type error.
bool JsonReader::fail_invalid_type(std::string_view expecting) {
  std::string found;
  int c = peek_or_null();
  switch (c) {
    case 'n':
      ++index_;
      if (!parse_ident("ull")) return false;
      found = "null";
      break;
    case 't':
      ++index_;
      if (!parse_ident("rue")) return false;
      found = "boolean `true`";
      break;
    case 'f':
      ++index_;
      if (!parse_ident("alse")) return false;
      found = "boolean `false`";
      break;
    case '"': {
      ++index_;
      std::string_view text;
      if (!parse_string(text)) return false;
      found = "string ";
      internal::append_quoted_text(found, text);
      break;
    }
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default: {
      if (c != '-' && !is_digit(c)) return fail_peek(kExpectedValue);
      bool positive = c != '-';
      if (!positive) ++index_;
      Number n;
      if (!parse_number(positive, n)) return false;
      switch (n.kind) {
        case NumberKind::kUnsigned: found = fmt::format("integer `{}`", n.u); break;
        case NumberKind::kSigned: found = fmt::format("integer `{}`", n.i); break;
        case NumberKind::kFloat:
          found = "floating point `";
          internal::append_float(found, n.f);
          found += '`';
          break;
      }
      break;
    }
  }
  return fail(fmt::format("invalid type: {}, expected {}", found, expecting));
}

bool JsonReader::read_string(std::string& out) {
  if (refused_) return false;
  int c = skip_white_space();
  if (c < 0) return fail_peek(kEofInValue);
  if (c != '"') return fail_invalid_type("a string");
  ++index_;
  std::string_view text;
  if (!parse_string(text)) return false;
  out.assign(text);
  return true;
}

bool JsonReader::read_optional_value(std::optional<Json>& out) {
  if (refused_) return false;
  if (skip_white_space() == 'n') {
    ++index_;
    if (!parse_ident("ull")) return false;
    out.reset();
    return true;
  }
  Json value;
  if (!parse_any(value)) return false;
  out = std::move(value);
  return true;
}

bool JsonReader::finish() {
  if (refused_) return false;
  if (skip_white_space() >= 0) return fail_peek(kTrailingCharacters);
  return true;
}

// ---------------------------------------------------------------------------------
// Records.

bool JsonReader::read_record(std::string_view record_name, std::span<const RecordField> fields,
                             const std::function<bool(size_t)>& read_field) {
  if (refused_) return false;
  int c = skip_white_space();
  if (c < 0) return fail_peek(kEofInValue);
  if (c != '[' && c != '{') return fail_invalid_type(fmt::format("struct {}", record_name));
  if (--remaining_depth_ == 0) return fail_peek(kRecursionLimit);
  ++index_;
  bool ok = c == '[' ? read_record_array(record_name, fields, read_field)
                     : read_record_object(record_name, fields, read_field);
  ++remaining_depth_;
  if (ok) return c == '[' ? end_array() : end_object();
  if (error_.line == 0) {
    // A field error: the closing bracket, if it comes next, is read before the error
    // gets its position.
    JsonReadError field_error = std::move(error_);
    (void)(c == '[' ? end_array() : end_object());
    error_ = std::move(field_error);
    fail_at(index_, std::string(error_.description));
  }
  return false;
}

bool JsonReader::read_record_object(std::string_view record_name, std::span<const RecordField> fields,
                                    const std::function<bool(size_t)>& read_field) {
  std::vector<bool> seen(fields.size(), false);
  bool first = true;
  for (;;) {
    int next = has_next_key(first);
    if (next < 0) return false;
    if (next == 0) break;
    ++index_;
    std::string_view name;
    if (!parse_string(name)) return false;
    auto known = std::find_if(fields.begin(), fields.end(), [&](const RecordField& f) { return f.name == name; });
    if (known == fields.end()) {
      if (!parse_colon() || !skip_value()) return false;
      continue;
    }
    auto index = static_cast<size_t>(known - fields.begin());
    // Checked before the colon: a repeated name fails where the name ends.
    if (seen[index]) return fail_unpositioned(fmt::format("duplicate field `{}`", known->name));
    seen[index] = true;
    if (!parse_colon() || !read_field(index)) return false;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!seen[i] && fields[i].presence == FieldPresence::kRequired) {
      return fail_unpositioned(fmt::format("missing field `{}`", fields[i].name));
    }
  }
  (void)record_name;
  return true;
}

bool JsonReader::read_record_array(std::string_view record_name, std::span<const RecordField> fields,
                                   const std::function<bool(size_t)>& read_field) {
  bool first = true;
  for (size_t i = 0; i < fields.size(); ++i) {
    int next = has_next_element(first);
    if (next < 0) return false;
    if (next == 0) {
      if (fields[i].presence == FieldPresence::kDefaulted) continue;
      return fail_unpositioned(fmt::format("invalid length {}, expected struct {} with {} element{}", i,
                                           record_name, fields.size(), fields.size() == 1 ? "" : "s"));
    }
    if (!read_field(i)) return false;
  }
  return true;
}

}  // namespace tarvo::core
