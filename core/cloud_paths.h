// Cloud paths: tools accept "gdrive://", "onedrive://" and "dropbox://" addresses beside
// local paths. They never reach the local file system; levels, the activity log and the
// dispatcher tell them apart with this one test. Also the two forms levels, shares and
// exclusions compare them in, and the one rule on their spelling that holds before
// anything else: no "." or ".." segments.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::core {

// True when the text begins with "gdrive://", "onedrive://" or "dropbox://" (exact,
// case-sensitive; nothing else is checked).
bool is_cloud_path(std::string_view path);

// A cloud path is judged in two forms, and the stricter answer counts (core/resolver.h):
// the exact one, in which a provider is sure to mean the item the text names, and the
// widest one, in which every spelling a provider might take for that item meets it. A
// grant must hold in both, so it covers no item the service keeps apart; a refusal in
// either holds.
//
// The exact form: the scheme followed by the path's non-empty segments joined by "/",
// each as written (no normalisation, no case folding). Every provider, Drive's walk
// included, passes over empty segments; for Dropbox and OneDrive a backslash separates
// segments like "/", as neither takes one in a name ("dropbox:///Docs//Straße\\" ->
// "dropbox://Docs/Straße", "gdrive://Docs\\a" unchanged: a Drive name may hold one). Any
// other text unchanged.
std::string cloud_path_exact_key(std::string_view path);

// The widest form: the exact form brought to caseless_key (core/unicode.h: NFC, and every
// two names that full case folding or the letter-by-letter upper case takes for one
// meet), on every provider ("dropbox://Shared//SECRET/" -> "dropbox://shared/secret",
// "onedrive://Akten/ΟΔΟσ" -> "onedrive://akten/οδοσ", "dropbox://Docs/Straße" ->
// "dropbox://docs/strasse"). No service folds this far (OneDrive takes two names for one
// only by the upper case of each letter, Drive only when they are equal), so this form
// only ever closes: a level that held for one spelling and not for another would be a
// way round it. What is sent stays as written, and stored keys stay as stored. Any other
// text unchanged.
std::string cloud_path_match_key(std::string_view path);

// True when a segment of the cloud path's rest is "." or "..": "dropbox://Akten/a/../x",
// "onedrive://./x", "gdrive://A/b/.". Such a text names one item as the levels read it and
// another once a web library or a service folds the dots, so every cloud path with one
// is refused before a level is judged or anything is sent. A backslash separates
// segments here as well as "/" (a service may take it for one). Dots inside a name
// ("a..b", ".hidden", "x.") and percent-encoded dots ("%2e%2e": nothing decodes them in
// a cloud path, so it is judged and sent as that name) are no such segments, nor is a
// Drive segment whose "%2F" stands for a "/" inside one name ("a%2F..%2Fb").
bool cloud_path_has_dot_segment(std::string_view path);

// The refusal of such a path: "Cloud-Pfad mit '.' oder '..' als Pfadteil nicht erlaubt: {path}".
std::string cloud_dot_segment_refusal(std::string_view path);

}  // namespace tarvo::core
