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

// The form in which a cloud path meets levels, shared items and exclusions, and the
// stored keys meet each other: the scheme followed by the path's non-empty segments
// joined by "/" (every provider, Drive's walk included, passes over empty segments),
// brought to caseless_key (core/unicode.h: NFC, and every two names that full case
// folding or the letter-by-letter upper case takes for one meet). For Dropbox and
// OneDrive a backslash separates segments like "/", as neither takes one in a name
// ("dropbox://Shared//SECRET/" -> "dropbox://shared/secret", "onedrive://A\\b" ->
// "onedrive://a/b", "onedrive://Akten/ΟΔΟσ" -> "onedrive://akten/οδοσ"). Google Drive
// keeps case in names, but whether its name lookup does cannot be told from here: a
// level that held for one case and not for another would be a way round it, so Drive
// paths are judged caseless too, the stricter level winning where keys meet. What is
// sent stays as written, and stored keys stay as stored. Any other text unchanged.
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
