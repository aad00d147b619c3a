// How the reading and changing tools judge a file by its path alone: its extension, its
// MIME type, whether that type is read as text, whether the extension is one that must
// never be handled as text, and which way read_file answers it. Nothing here touches the
// file system. Extensions are compared after Unicode lower-casing.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::files {

// The lower-cased text after the last "." of the path's final component ("/" and "\"
// separate components; trailing separators are ignored). Empty when there is none: no ".", a name that
// begins with "." and has no other (".gitignore"), or the components "." and "..". A
// name ending in "." has the empty extension as well. Invalid UTF-8 is repaired first.
std::string lower_extension(std::string_view path);

// The MIME type by extension from the fixed table; "application/octet-stream" for every
// other extension and for a path without one.
std::string mime_for_path(std::string_view path);

// True for types beginning "text/" and for exactly "application/json",
// "application/xml" and "image/svg+xml".
bool is_text_mime(std::string_view mime);

// True when the lower-cased extension is one of the 38 binary extensions (pictures but
// svg, pdf, legacy and OOXML Office files, archives, media, fonts, exe, dll, so, dylib).
bool is_binary_extension(std::string_view path);

// True for "docx", "xlsx", "pptx", "odt", "ods" and "odp" (a lower-cased extension).
bool is_office_extension(std::string_view lower_ext);

// True for the four types read_file may send as an image content item: "image/png",
// "image/jpeg", "image/gif", "image/webp".
bool is_image_content_mime(std::string_view mime);

// How read_file answers a file, by its path, in the order it tests: text (a text MIME
// type, read strictly as UTF-8), office (extracted text), image (an image content item,
// if the file is small enough; the handler tests the size), binary (Base64).
enum class ReadKind { text, office, image, binary };
ReadKind read_kind_for_path(std::string_view path);

}  // namespace tarvo::files
