// The strict JSON reader under parse_json and under every record reader (JSON-RPC
// requests, later the team policy). Its error texts and the positions in them are part
// of the protocol: they are the texts of serde_json, which clients and stored logs have
// always seen ("expected `,` or `}` at line 1 column 17"). A position is the line and
// byte column of the last character the reader consumed, both counted from 1 (column 0
// when it stopped right after a line feed or before the first character).
//
// Limits: objects and arrays nest at most 127 deep (the 128th level is "recursion limit
// exceeded"); member values that a record reader skips are not counted. Numbers stay
// apart by kind: unsigned integers, negative integers, and doubles for everything with
// a fraction or an exponent, for "-0" and for integers beyond 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json.h"

namespace tarvo::core {

// Why and where a read stopped.
struct JsonReadError {
  std::string description;  // e.g. "trailing comma", "missing field `method`"
  size_t line = 0;          // 0 while the position is not known yet
  size_t column = 0;

  // "<description> at line L column C", or only the description without a position.
  std::string text() const;
};

// What a record reader does when one of its fields is not given.
enum class FieldPresence {
  kRequired,   // object form: "missing field `x`"; array form: "invalid length i, ..."
  kOptional,   // object form: fine; array form: still an "invalid length" error
  kDefaulted,  // fine in both forms; the field keeps its default
};

struct RecordField {
  std::string_view name;
  FieldPresence presence = FieldPresence::kRequired;
};

// A text value met by read_value (a member's name is no value): where its JSON string
// stands in the text, from its opening to its closing quotation mark (both included), the
// name of the member whose value it is ("" for an element of an array and for a text
// standing alone), the text with its escapes decoded, and which object or array holds it:
// `container` numbers the containers of one reader from 1 in the order they open (0 for a
// text standing alone), `place` counts the elements or members before it in that
// container. So texts that stand side by side ({"name":…,"value":…}, ["Name","value"])
// can be told apart from texts in different containers. The views last for the call only.
struct JsonTextValue {
  size_t begin = 0;
  size_t end = 0;
  std::string_view member;
  std::string_view text;
  size_t container = 0;
  size_t place = 0;
};

// A cursor over one text. Each read_* call reads one JSON value at the cursor (after
// white space) and returns false on the first error, which error() then describes;
// after a failed call the reader must not be used again.
class JsonReader {
 public:
  // `text` must outlive the reader. Text that is not well-formed UTF-8 is refused as a
  // whole: every read fails with "invalid UTF-8 at line L column C" naming the first
  // bad byte.
  explicit JsonReader(std::string_view text);

  // At most `max_values` values (containers and scalars, at any depth) are built by the
  // reads that follow; one more fails with "too many values (more than N)". Values that
  // are skipped do not count. Without a call, no limit.
  void limit_values(size_t max_values);

  // Any value. In objects a name given twice keeps its last value.
  bool read_value(Json& out);

  // `met` is called for every text value the following read_value calls build, at any
  // depth, in the order of the text (both values of a name given twice), so a caller can
  // change a value in the text in place and leave the rest byte for byte.
  void on_text_values(std::function<void(const JsonTextValue&)> met) { text_met_ = std::move(met); }

  // A string; anything else is "invalid type: <what was found>, expected a string".
  bool read_string(std::string& out);

  // null gives nullopt, any other value that value.
  bool read_optional_value(std::optional<Json>& out);

  // Steps over one value of any kind and depth, checking its syntax only.
  bool skip_value();

  // A record: either an object whose members are matched by exact name (others are
  // skipped, a known name given twice is "duplicate field `x`", missing names are
  // judged by their presence rule in declared order) or an array holding the fields in
  // declared order (a missing element is "invalid length i, expected struct Name with
  // N elements"; an element beyond the last field is "trailing characters"). Any other
  // value is "invalid type: <what>, expected struct Name". `read_field(i)` is called
  // with the cursor before the value of field i and must read it with one read_* call.
  bool read_record(std::string_view record_name, std::span<const RecordField> fields,
                   const std::function<bool(size_t field)>& read_field);

  // True when only white space is left; otherwise "trailing characters".
  bool finish();

  const JsonReadError& error() const { return error_; }

 private:
  enum class NumberKind { kUnsigned, kSigned, kFloat };
  struct Number {
    NumberKind kind = NumberKind::kUnsigned;
    uint64_t u = 0;
    int64_t i = 0;
    double f = 0;
  };

  int peek() const { return index_ < size_ ? data_[index_] : -1; }
  int peek_or_null() const { return index_ < size_ ? data_[index_] : 0; }
  int skip_white_space();

  bool fail_at(size_t index, std::string_view description);
  bool fail(std::string_view description) { return fail_at(index_, description); }
  bool fail_peek(std::string_view description);
  bool fail_unpositioned(std::string description);

  bool parse_any(Json& out);
  bool parse_array(Json& out);
  bool parse_object(Json& out);
  int has_next_element(bool& first);
  int has_next_key(bool& first);
  bool parse_colon();
  bool end_array();
  bool end_object();
  bool parse_ident(std::string_view rest);
  bool parse_number(bool positive, Number& out);
  bool parse_long_integer(size_t start, bool positive);
  bool parse_fraction(size_t start, bool positive, bool nonzero, Number& out);
  bool parse_exponent(size_t start, bool positive, bool nonzero, Number& out);
  bool finish_float(size_t start, bool positive, bool nonzero, Number& out);
  bool parse_string(std::string_view& out);
  bool parse_escape();
  bool parse_unicode_escape();
  bool decode_hex_escape(uint16_t& out);
  void skip_to_escape();
  bool skip_string();
  bool skip_escape();
  bool skip_number();
  bool skip_fraction();
  bool skip_exponent();
  bool fail_invalid_type(std::string_view expecting);
  bool read_record_object(std::string_view record_name, std::span<const RecordField> fields,
                          const std::function<bool(size_t)>& read_field);
  bool read_record_array(std::string_view record_name, std::span<const RecordField> fields,
                         const std::function<bool(size_t)>& read_field);

  bool refused() const { return refused_; }

  const unsigned char* data_;
  size_t size_;
  bool refused_ = false;
  size_t index_ = 0;
  int remaining_depth_ = 128;
  size_t remaining_values_ = SIZE_MAX;
  std::string too_many_values_;
  std::string scratch_;
  std::string frames_;
  JsonReadError error_;
  std::function<void(const JsonTextValue&)> text_met_;
  // The member being read, the container holding it and its place there, kept only for
  // text_met_.
  std::string member_;
  size_t container_ = 0;
  size_t place_ = 0;
  size_t containers_opened_ = 0;
};

}  // namespace tarvo::core
