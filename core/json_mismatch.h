// How a JSON value that is not of the expected kind is described, in the words of the
// JSON reader's errors ("invalid type: string \"x\", expected a boolean"). Readers of
// typed arguments above core (the desktop commands) report mismatches with these texts,
// so every caller words a wrong argument the same way the pages have always seen it.
#pragma once

#include <string>

#include "core/json.h"

namespace tarvo::core {

// What a value is: "null", "boolean `true`", "integer `-1`", "floating point `1.5`",
// "string \"a\\tb\"" (the reader's quoted form), "sequence" or "map".
std::string describe_json_value(const Json& value);

// The description of a value that is not of the expected kind, e.g. "invalid type:
// integer `1`, expected a string"; "" when it is of that kind and fits. An integer out
// of range gives "invalid value: integer `-1`, expected u64" (or i64).
std::string describe_bool_mismatch(const Json& value);
std::string describe_text_mismatch(const Json& value);
std::string describe_u64_mismatch(const Json& value);
std::string describe_i64_mismatch(const Json& value);
std::string describe_texts_mismatch(const Json& value);  // a sequence of strings
std::string describe_text_map_mismatch(const Json& value);  // a map of strings
std::string describe_bool_map_mismatch(const Json& value);  // a map of booleans

}  // namespace tarvo::core
