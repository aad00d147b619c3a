// Cloud paths: tools accept "gdrive://", "onedrive://" and "dropbox://" addresses beside
// local paths. They never reach the local file system; levels, the activity log and the
// dispatcher tell them apart with this one test.
#pragma once

#include <string_view>

namespace tarvo::core {

// True when the text begins with "gdrive://", "onedrive://" or "dropbox://" (exact,
// case-sensitive; nothing else is checked).
bool is_cloud_path(std::string_view path);

}  // namespace tarvo::core
