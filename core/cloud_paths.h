// Cloud paths: tools accept "gdrive://", "onedrive://" and "dropbox://" addresses beside
// local paths. They never reach the local file system; levels, the activity log and the
// dispatcher tell them apart with this one test. Also the forms levels compare them in,
// and the one rule on their spelling that holds before anything else: no "." or ".."
// segments.
#pragma once

#include <string>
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

// True when a segment of the cloud path's rest is "." or "..": "dropbox://Akten/a/../x",
// "onedrive://./x", "gdrive://A/b/.". Such a text names one item as the levels read it and
// another once a web library or a service folds the dots, so every cloud path with one
// is refused before a level is judged or anything is sent. A backslash separates
// segments here as well as "/" (a service may take it for one). Dots inside a name
// ("a..b", ".hidden", "x.") and percent-encoded dots ("%2e%2e": nothing decodes a cloud
// path, so it is judged and sent as that name) are no such segments.
bool cloud_path_has_dot_segment(std::string_view path);

// The refusal of such a path: "Cloud-Pfad mit '.' oder '..' als Pfadteil nicht erlaubt: {path}".
std::string cloud_dot_segment_refusal(std::string_view path);

}  // namespace tarvo::core
