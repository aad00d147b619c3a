// Replacing a text inside documents for patch_text: plainly in a text file, and inside the
// XML members of Office documents, where a change must leave the XML well-formed. The XML
// routines work on the text as stored (references such as "&amp;" are not decoded) and
// touch only character data: nothing inside a tag, an attribute value, a comment, a
// processing instruction, a CDATA section or a document type declaration is matched, and
// a match never begins or ends inside a character or entity reference. No XML parser:
// these are byte scans over input that the document's own program wrote.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvo::tools_change::internal {

struct Replaced {
  std::string text;   // the result; equal to the input when count is 0
  size_t count = 0;   // occurrences replaced
};

// Every non-overlapping occurrence of `search` in `text`, found from the start, each search
// resuming after the previous match, replaced by `replacement` in one pass (a replacement
// is never searched again). An empty `search` matches nothing.
Replaced replace_all(std::string_view text, std::string_view search, std::string_view replacement);

// As replace_all, but only occurrences that lie wholly inside one stretch of character
// data of `xml`, and neither begin nor end inside a reference. `replacement` goes in as
// given: callers pass it through escape_xml_text first.
Replaced replace_in_character_data(std::string_view xml, std::string_view search, std::string_view replacement);

// `text` made fit to stand as character data: "<", ">", '"' and "'" become "&lt;",
// "&gt;", "&quot;" and "&apos;"; "&" becomes "&amp;" unless it begins a complete
// reference that XML allows without a document type ("&amp;", "&lt;", "&gt;", "&quot;",
// "&apos;", "&#N;", "&#xH;" naming a character XML allows), which stays as written, since
// the reading tools show a document's text with its references as stored.
std::string escape_xml_text(std::string_view text);

// True when every character of `text` may appear in an XML 1.0 document (tab, line feed,
// carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD, U+10000 and above) and the text
// is valid UTF-8.
bool is_xml_text(std::string_view text);

// True when every element that starts in `fragment` also ends in it and no end tag closes
// an element opened before it (comments, processing instructions and CDATA sections are
// skipped); false for markup left open at its end.
bool is_balanced_fragment(std::string_view fragment);

// The position just after the markup that begins with "<" at `at` (a tag, whose quoted
// attribute values may hold ">", a comment, a processing instruction, a CDATA section or
// a document type declaration), or npos when it does not end.
size_t end_of_markup(std::string_view xml, size_t at);

}  // namespace tarvo::tools_change::internal
