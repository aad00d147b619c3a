// Repeated member names in the records of a JSON text. The value tree of the JSON layer
// keeps only the last of two equal names, so the records that must refuse a repeated key
// look at the text itself. Pure; no allocation beyond the names of the watched objects.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvo::core::internal {

// For a text that the JSON reader accepted: the first member name (decoded, escapes
// resolved) that stands twice in the top-level object, or twice in one object that is an
// element of the array under the top-level member `record_array`. Nothing when there is
// none, when the top level is no object, or when the text cannot be scanned (the reader
// has judged its syntax already). Objects at other places are not looked at.
std::optional<std::string> repeated_record_member(std::string_view text, std::string_view record_array);

}  // namespace tarvo::core::internal
