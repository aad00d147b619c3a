// Cloud paths: tools accept "gdrive://", "onedrive://" and "dropbox://" addresses beside
// local paths. They never reach the local file system; levels, the activity log and the
// dispatcher tell them apart with this one test.
#pragma once

#include <string_view>

namespace tarvo::core {

// True when the text begins with "gdrive://", "onedrive://" or "dropbox://" (exact,
// case-sensitive; nothing else is checked).
bool is_cloud_path(std::string_view path);

// True for "dropbox://" and "onedrive://" paths: those services ignore case and empty
// segments, so levels and shared items of such paths compare by cloud_path_match_key.
bool cloud_path_folds_case(std::string_view path);

// The form in which a cloud path meets levels and shared items: for a Dropbox or OneDrive
// path the scheme followed by its non-empty segments joined by "/", lower-cased
// ("dropbox://Shared//SECRET/" -> "dropbox://shared/secret"); any other text unchanged.
std::string cloud_path_match_key(std::string_view path);

}  // namespace tarvo::core
