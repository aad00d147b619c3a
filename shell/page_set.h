// The embedded page set: every file of ui/, stored Brotli-compressed in the shell module
// under its path relative to ui/ with a leading "/" ("/index.html",
// "/fonts/manrope-latin-400.woff2"). The set is generated at build time
// (embed/embed_pages.cpp); this file looks a path up and unpacks it when it is served.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tarvo::shell {

struct PageFile {
  std::string_view path;       // "/" + the path below ui/
  const unsigned char* data;   // one Brotli stream
  size_t size;                 // bytes of the stream
  size_t original_size;        // bytes once unpacked
};

using PageSet = std::span<const PageFile>;

// The pages of ui/ as built into this module.
PageSet embedded_pages();

// The file stored under exactly `path`; "/" means "/index.html". Null when the set does
// not hold it (the caller answers 404 with no content).
const PageFile* find_page(PageSet pages, std::string_view path);

// The file's bytes. Error "Seite beschaedigt: <path>" when the stream does not unpack to
// exactly original_size bytes.
Result<std::string> unpack_page(const PageFile& page);

// The content type by the path's extension ("text/html", "text/css", "text/javascript",
// "image/png", "font/woff2", ...); "application/octet-stream" for anything else. Bare
// types without a charset: the web view takes the whole text as the type, and a script
// typed "text/javascript; charset=utf-8" would not run. The pages are UTF-8 throughout.
std::string_view page_content_type(std::string_view path);

}  // namespace tarvo::shell
