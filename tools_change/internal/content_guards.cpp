/*
 * Looks only at a path's name, never at the file: one function cuts out the extension, the other
 * compares an extension with a fixed list and expects lower case.
 */
#include "tools_change/internal/content_guards.h"

#include <array>
#include <algorithm>

#include "core/path_text.h"

namespace tarvo::tools_change::internal {

std::string extension_as_written(std::string_view path) {
  const std::string_view name = core::last_name(path);
  const size_t dot = name.rfind('.');
  // "a.tar.gz" gives "gz"; ".profile" and "name." both give an empty text.
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(name.substr(dot + 1));
}

bool is_office_extension(std::string_view lower_extension) {
  static constexpr std::array<std::string_view, 9> kOffice = {"docx", "xlsx", "pptx", "odt", "ods",
                                                              "odp",  "doc",  "xls",  "ppt"};
  return std::find(kOffice.begin(), kOffice.end(), lower_extension) != kOffice.end();
}

}  // namespace tarvo::tools_change::internal
