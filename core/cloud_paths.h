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

// True for "dropbox://" and "onedrive://" paths: those services ignore case, so their
// match keys are lower-cased. Google Drive names keep their case.
bool cloud_path_folds_case(std::string_view path);

// The form in which a cloud path meets levels and shared items, and the stored keys meet
// each other: the scheme followed by the path's non-empty segments joined by "/" (every
// provider, Drive's walk included, passes over empty segments), in NFC, and for Dropbox
// and OneDrive lower-cased as well, a backslash separating their segments like "/"
// ("dropbox://Shared//SECRET/" -> "dropbox://shared/secret", "onedrive://A\\b" -> "onedrive://a/b";
// "gdrive://A/U" + U+0308 -> "gdrive://A/Ü"). A provider may take a name decomposed and
// composed for one item, so a level must not tell them apart; what is sent stays as
// written, and stored keys stay as stored. Any other text unchanged.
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
