// The guards of the tools that write a whole new content (write_file, save_file): no
// plain text into an Office document or a binary file that exists.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::tools_change::internal {

// The text after the last "." of the final component, as written; empty for a name
// without "." or whose only "." is its first character.
std::string extension_as_written(std::string_view path);

// True for docx, xlsx, pptx, odt, ods, odp, doc, xls and ppt (a lower-cased extension).
bool is_office_extension(std::string_view lower_extension);

// True for an extension that is never written as text (files::is_binary_extension).
bool has_binary_extension(std::string_view path);

}  // namespace tarvo::tools_change::internal
