/*
 * Finds a page by a linear scan for its exact path, inflates its Brotli stream into a string, and
 * derives the content type from the path's ending alone. No function here keeps state between
 * calls.
 */
#include "shell/page_set.h"

#include <brotli/decode.h>
#include <fmt/format.h>

#include <algorithm>

namespace tarvo::shell {

const PageFile* find_page(PageSet pages, std::string_view path) {
  if (path == "/") path = "/index.html";
  auto it = std::find_if(pages.begin(), pages.end(), [path](const PageFile& page) { return page.path == path; });
  // Points into the table behind the span, so it stays valid as long as that table does.
  return it == pages.end() ? nullptr : &*it;
}

Result<std::string> unpack_page(const PageFile& page) {
  std::string out(page.original_size, '\0');
  // Goes in as the room in `out` and comes back as the bytes written, so a short stream shows as a
  // smaller number.
  size_t out_size = out.size();
  // One extra byte of room would let a longer stream show itself; the exact size check
  // below catches both a short and an over-long stream.
  BrotliDecoderResult result = BrotliDecoderDecompress(page.size, page.data, &out_size,
                                                       reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != page.original_size) {
    return Error(fmt::format("Seite beschaedigt: {}", page.path));
  }
  return out;
}

std::string_view page_content_type(std::string_view path) {
  struct Type {
    std::string_view extension;
    std::string_view content_type;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html"},  {".css", "text/css"},
      {".js", "text/javascript"}, {".json", "application/json"},
      {".png", "image/png"},                   {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},                {".woff2", "font/woff2"},
      {".woff", "font/woff"},                  {".txt", "text/plain"},
  };
  for (const Type& type : kTypes) {
    // The length test keeps the subtraction from wrapping on short paths. For "/app.js", 7 - 3 = 4
    // and substr(4) is ".js".
    if (path.size() >= type.extension.size() && path.substr(path.size() - type.extension.size()) == type.extension) {
      return type.content_type;
    }
  }
  return "application/octet-stream";
}

}  // namespace tarvo::shell
