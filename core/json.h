// The JSON layer of the whole program: values are nlohmann::json (objects keep their
// members in byte order of their names, which is the order every file and answer of
// Tarvo is written in); reading is our own strict reader (core/json_reader.h), because
// the texts and positions of its errors are part of the protocol; writing is compact or
// pretty (two-space indentation) with one escaping rule: only '"', '\' and control
// characters below U+0020 are escaped (\b \f \n \r \t by name, the rest as \u00xx in
// lower case); "/" and non-ASCII characters are written as they are. Members are read
// through the kind-checked readers below, so that everywhere a member of the wrong kind
// counts as absent.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace tarvo::core {

using Json = nlohmann::json;

// Reads exactly one JSON value, optionally surrounded by white space (space, tab, CR, LF;
// a byte-order mark is not white space). Integers and floats stay apart: unsigned and
// negative integers that fit 64 bits are integers, everything else a double. A member
// name given twice in one object keeps its last value. Arrays and objects may nest 127
// deep.
// Error: "<description> at line L column C", e.g. "trailing characters at line 1 column 9"
// (the descriptions and positions of core/json_reader.h); text that is not UTF-8:
// "invalid UTF-8 at line L column C" naming the first bad byte.
Result<Json> parse_json(std::string_view text);

// Compact form: no white space between tokens. Floats in their shortest round-trip
// form (1.0, 0.1, 1e20, 1.5e-7), NaN and infinities as null; ill-formed UTF-8 in a string
// is written as U+FFFD. Binary values (never produced by the reader) as arrays of bytes.
std::string to_compact_json(const Json& value);

// Pretty form: two-space indentation, ": " after names, empty containers as {} and [],
// no line feed at the end. Otherwise as the compact form.
std::string to_pretty_json(const Json& value);

// The compact form of `value`, appended to `out`.
void append_compact_json(std::string& out, const Json& value);

// `text` as a JSON string (with its quotation marks), appended to `out`.
void append_json_string(std::string& out, std::string_view text);

// The same for a text the caller has already found to be well-formed UTF-8 (as
// platform::is_valid_utf8 answers): only escaped, not checked again. A text that is not
// would be written as it is, ill-formed.
void append_well_formed_json_string(std::string& out, std::string_view text);

// A JSON value already written in the compact form, by a writer that puts a large value
// (a listing of thousands of entries) straight into one string rather than into a tree
// first. The writer owns that the text is what to_compact_json gives for the value.
struct CompactJson {
  std::string text;
};

// Member readers. Each reads the member `key` of `object`; when `object` is not an object,
// has no such member, or the member is of another kind than the reader asks for, the
// member counts as absent. Pointers point into `object` and live as long as it does.

// The member of any kind, or nullptr when absent.
const Json* json_member(const Json& object, std::string_view key);
Json* json_member(Json& object, std::string_view key);

// The member when it is an array, or nullptr.
const Json* json_array(const Json& object, std::string_view key);
Json* json_array(Json& object, std::string_view key);

// The member when it is an object, or nullptr.
const Json* json_object(const Json& object, std::string_view key);
Json* json_object(Json& object, std::string_view key);

// The member's text when it is a string, or nullptr.
const std::string* json_text(const Json& object, std::string_view key);

// A copy of the member's text when it is a string, or `fallback` ("" unless given).
std::string json_text_or(const Json& object, std::string_view key, std::string_view fallback = {});

// The member's value when it is a boolean, or nothing.
std::optional<bool> json_bool(const Json& object, std::string_view key);

// The string elements of the member when it is an array, in order; elements of other
// kinds are skipped. Empty when the member is absent.
std::vector<std::string> json_text_elements(const Json& object, std::string_view key);

// The string members of the member when it is an object, by name; members of other
// kinds are skipped. Empty when the member is absent.
std::map<std::string, std::string> json_text_map(const Json& object, std::string_view key);

}  // namespace tarvo::core
