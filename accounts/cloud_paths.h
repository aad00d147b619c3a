// Cloud paths and what every cloud feature shares about them: the split into provider
// word and rest, percent-encoding, the Graph address of a OneDrive item, the resolution
// of a Google Drive path to a file id (with this process's id cache) and the listing of
// a Drive folder, and the two page commands that add and remove shared cloud items.
// A Google Drive path starts at a shared item: its first segment is the name a picked
// item was shared under, whose stored "driveId" is where every walk begins. Dropbox and
// OneDrive paths are plain paths from the account's root.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace tarvo::accounts {

// ("google" | "onedrive" | "dropbox", rest) for a text that begins with "gdrive://",
// "onedrive://" or "dropbox://" (exact case); the rest as given, not trimmed.
std::optional<std::pair<std::string, std::string>> split_cloud_path(std::string_view path);

// Every byte except A-Z a-z 0-9 "-" "." "_" "~" as "%" and two upper-case hex digits:
// "a b/ä" -> "a%20b%2F%C3%A4".
std::string url_encode(std::string_view text);

// Form decoding: "+" is a blank; "%" and two hex digits the character whose code is that
// byte value, each byte alone ("%C3%A4" gives U+00C3 U+00A4, written as UTF-8); a "%"
// without two hex digits stays. Every other byte is copied.
std::string url_decode_form(std::string_view text);

// A name as a literal inside a Drive query's quotes: every "\\" written "\\\\" first,
// then every "'" written "\\'" (a name ending in "\\" cannot end the literal early).
std::string drive_query_literal(std::string_view name);

// A Drive name as the one segment of a path that names it, and back. A "/" of the name
// is written "%2F", and a "%" is written "%25" where the name goes on with "2F", or with
// "25" once or more and then "2F": there alone it would read as such a "/" or as a "%"
// so written. Every other character stays, so a name keeps the spelling the picker and
// the stored levels have always given it ("Q1/Q2" -> "Q1%2FQ2"; "100%", "Rabatt%25.txt"
// and "Größe ä.txt" unchanged); only a name holding "%2F" itself, which no path reached
// before, or "%25…2F" is written anew ("50%2Fx" -> "50%252Fx"). Lower-case "%2f" is no
// "/". The two are inverse on every name and every segment, so each name has one
// segment and each segment reaches one name: the path a listing names reaches the item
// whose level is stored under it, and no other.
std::string drive_segment_of_name(std::string_view name);
std::string drive_name_of_segment(std::string_view segment);

// The rest as Dropbox receives it: "/" + the rest's non-empty segments joined by "/"
// ("///Docs//a.txt/" -> "/Docs/a.txt"). A "\\" separates segments as "/" does, since the
// levels judge a Dropbox path so and Dropbox takes no backslash in a name
// ("Docs\\a.txt" -> "/Docs/a.txt"); the root is "/".
std::string dropbox_api_path(std::string_view rest);

// The same for a folder to list: "" for the root (Dropbox's own spelling of it), else
// dropbox_api_path.
std::string dropbox_folder_path(std::string_view rest);

// The Graph address of a OneDrive item: the rest's non-empty segments (split at "/" and,
// as for Dropbox, at "\\", which no OneDrive name holds), each url_encode'd and joined by
// "/" (P), under "<graph_host>/v1.0": "/me/drive/root:/P:" + suffix, or
// "/me/drive/root:/P" without a suffix, or "/me/drive/root" + suffix when P is empty.
// Every byte outside A-Z a-z 0-9 "-" "." "_" "~" is percent-encoded, so a "#", "%", "?"
// or blank in a name stays inside its segment as Graph reads it.
std::string onedrive_item_url(std::string_view rest, std::string_view suffix);

// One child of a Drive folder.
struct DriveFile {
  std::string id;
  std::string name;
  std::string mime_type;
  std::optional<uint64_t> size;
  std::optional<std::string> modified_time;
  bool is_folder = false;  // mime_type == "application/vnd.google-apps.folder"
};

// The Drive file id of a Google Drive path's rest: the first segment's shared item (read
// from the state file itself, its stored path compared as written) and one listing
// request per further segment, for the name drive_name_of_segment reads in it;
// a whole walk is kept in this process's cache, so repeating it asks nothing. Errors (in
// German, the path's segments as written):
//   "Unter drive.file gibt es kein durchsuchbares Gesamt-Drive. …" for an empty rest;
//   "Dieser Ordner ist für Tarvo nicht freigegeben: „F". …" (no such item, no state file);
//   "„F" wurde vor dem Update verbunden und muss …" (item without a Drive id);
//   the state file's path, read or JSON error;
//   "Pfad-Auflösung '{S}': {http error}", "Pfad-Response: {json error}",
//   "API-Fehler bei Pfad-Auflösung", "'{S}' wurde nicht gefunden oder …", "Keine ID".
// A failure leaves the cache as it was.
Result<std::string> gdrive_resolve_path(const std::string& token, std::string_view rest);

// (parent folder's id, file name) of a rest "Parent/…/name"; the name as
// drive_name_of_segment reads the last segment ("neu%2Fer.txt" -> "neu/er.txt").
// A rest without a parent fails with the "drive.file" text.
Result<std::pair<std::string, std::string>> gdrive_resolve_parent(const std::string& token, std::string_view rest);

// The children of a Drive folder, one page of at most 1000 in the answer's order.
// Errors: "Drive list: {}", "Drive list JSON: {}", "Drive API Fehler {code}: {message}",
// "Unerwartete Drive-API Antwort: {compact answer}".
Result<std::vector<DriveFile>> gdrive_list_files(const std::string& token, std::string_view folder_id);

// Removes every cached Drive id whose key begins with `prefix` (callers pass "gdrive://").
void forget_gdrive_ids(std::string_view prefix);

// Number of cached Drive ids (for tests).
size_t gdrive_id_cache_size();

// Page command add_cloud_folder: adds the shared cloud item `path` (type "file" when
// `is_file` is true, else "folder"; "kiActive" and "cloud" true; "driveId" when given),
// or updates the existing one of that path (same or no Drive id) and then forgets the
// cached Drive ids; a second Drive item of the same name is stored under "path (2)",
// "path (3)", … Errors: state_file_path's; the state file's read or JSON error (a
// damaged file is never replaced); "items-Array fehlt in tarvo-state.json";
// "Cloud-Ordner bereits vorhanden: {path}" (the same path again without `is_file` and
// `drive_id`); the system's text of a failed write. A failure writes nothing.
Result<void> add_cloud_folder(const std::string& path, const std::string& name,
                              const std::optional<std::string>& drive_id, std::optional<bool> is_file);

// Page command remove_cloud_folder: removes every item of that path and every level at
// or below it ("path" and "path/…"). A missing state file: nothing happens. Errors:
// state_file_path's, the read or JSON error (the file stays), the write error.
Result<void> remove_cloud_folder(const std::string& path);

}  // namespace tarvo::accounts
