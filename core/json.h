// The JSON layer of the whole program: values are nlohmann::json (objects keep their
// members in byte order of their names, which is the order every file and answer of
// Tarvo is written in); reading is our own strict reader, because the texts and
// positions of its errors are part of the protocol; writing is compact or pretty
// (two-space indentation) with one escaping rule: only '"', '\' and control characters
// below U+0020 are escaped (\b \f \n \r \t by name, the rest as \u00xx in lower case);
// "/" and non-ASCII characters are written as they are.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace tarvo::core {

using Json = nlohmann::json;

// Reads exactly one JSON value, optionally surrounded by white space (space, tab, CR, LF;
// a byte-order mark is not white space). Integers and floats stay apart. A member name
// given twice in one object keeps its last value. Arrays and objects may nest 127 deep.
// Error: "<description> at line L column C", e.g. "trailing characters at line 1 column 9".
Result<Json> parse_json(std::string_view text);

// Compact form: no white space between tokens.
std::string to_compact_json(const Json& value);

// Pretty form: two-space indentation, ": " after names, empty containers as {} and [].
std::string to_pretty_json(const Json& value);

}  // namespace tarvo::core
