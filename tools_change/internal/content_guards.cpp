#include "tools_change/internal/content_guards.h"

#include <array>
#include <algorithm>

#include "files/file_types.h"

namespace tarvo::tools_change::internal {

std::string extension_as_written(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(name.substr(dot + 1));
}

bool is_office_extension(std::string_view lower_extension) {
  static constexpr std::array<std::string_view, 9> kOffice = {"docx", "xlsx", "pptx", "odt", "ods",
                                                              "odp",  "doc",  "xls",  "ppt"};
  return std::find(kOffice.begin(), kOffice.end(), lower_extension) != kOffice.end();
}

bool has_binary_extension(std::string_view path) { return files::is_binary_extension(path); }

}  // namespace tarvo::tools_change::internal
