// The guards of the tools that write a whole new content (write_file, save_file): no
// plain text into an Office document. Which extensions are binary is files/file_types.h's
// to say; the tools ask it directly.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::tools_change::internal {

// The text after the last "." of the final component, as written; empty for a name
// without "." or whose only "." is its first character.
std::string extension_as_written(std::string_view path);

// True for docx, xlsx, pptx, odt, ods, odp, doc, xls and ppt (a lower-cased extension).
bool is_office_extension(std::string_view lower_extension);

}  // namespace tarvo::tools_change::internal
