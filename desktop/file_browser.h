// The file browser commands of the main window: one folder's listing as the pages draw it,
// the existence test of a path, opening a file with the user's program, and creating a
// folder. They run in the desktop process only and apply no level or policy: the user
// sees and opens their own files. What they report of levels is for drawing: every
// listed entry carries the level an AI gets for it, with the reason where no level the
// user stores can change it (core/level_verdict.h), and resolve_levels answers the same
// for any paths, so that the pages show the program's levels and never work one out
// themselves. The pickers (select_folder, select_files) need the GTK thread and live in
// the shell; the display text of a byte count is core's format_size (core/text_forms.h).
//
// Paths: read_directory, check_path and open_file (and the identity commands of
// folder_identity.h) take the page's text in the form browser_path gives (NFC, or the
// text as sent where that names something and its NFC does not) and report that form
// back. The separator stays "/": on Linux "\" is an ordinary character of a name.
// create_directory uses the text unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/state_records.h"
#include "platform/result.h"

namespace tarvo::desktop {

// The form in which the browser commands test, list and report a page's path: its NFC,
// unless the text is not in NFC and something stands at the text as sent (links
// followed), which is then taken as sent. The pages send what they stored in NFC, and the
// paths of listed entries as the disk spells them, which for a name stored decomposed
// (written on another system, unpacked from an archive) is not NFC: such a folder opens
// under the name it has.
std::string browser_path(std::string_view text);

// The last component of `path` (trailing "/" ignored); the whole text when it has none
// ("/", "", or a last component "..").
std::string last_component(std::string_view path);

// `folder` and `name` joined by one "/" (none added when `folder` ends with "/").
std::string join_path(std::string_view folder, std::string_view name);

// One entry of a folder listing.
struct FileEntry {
  std::string name;        // the stored name as UTF-8 (ill-formed bytes become U+FFFD)
  std::string path;        // join_path(listed folder, name)
  std::string entry_type;  // "directory" (a real folder) or "file" (anything else, links to folders too)
  uint64_t size = 0;       // the entry's own size (a link's, not its target's)
  std::string modified;    // last change of content, local "%d.%m.%Y %H:%M"
  std::string extension;   // files: text after the last "." (not a leading one), lower case; folders: ""
  uint32_t children_count = 0;  // folders: entries of that folder, nothing filtered; 0 for files
  std::string level;            // the level an AI gets for `path` (core::resolve_permission)
  bool level_own = false;       // a level is stored for `path` itself (drawn as not inherited)
  std::string level_reason;     // core::red_reason_name of why it is red whatever is stored; "" for none
};
// The members name, path, entry_type, size, modified, extension, children_count, level,
// level_own only when true and level_reason only when not empty (most entries inherit and
// few are held red, so a big listing does not carry them for nothing). (The bridge's JSON
// objects keep their members in byte order, so the page sees them sorted.)
core::Json to_json(const FileEntry& entry);

// The answer of read_directory.
struct DirectoryContents {
  std::string path;                // the listed folder, in browser_path form
  std::string name;                // last_component(path)
  std::vector<FileEntry> entries;  // folders first, then by lower-case name bytes; stable
  std::string token;               // listing_token of these entries' names and the levels' inputs
};
// The members path, name and entries (the token only where the caller asked for it).
core::Json to_json(const DirectoryContents& contents);
// core::to_compact_json(to_json(contents)), with the member "token" when `with_token`,
// byte for byte; written straight into one string sized beforehand, because a listing of
// ten thousand entries as a tree costs many times its text.
core::CompactJson to_compact_json(const DirectoryContents& contents, bool with_token);

// The state the levels of listings and of resolve_levels are judged by: this process's
// cached snapshot of the state file, or, when that cannot be read, the default one (only
// the built-in protected-file patterns and Tarvo's own files are red then; an AI gets
// nothing at all until the file reads again).
std::shared_ptr<const core::StateSnapshot> snapshot_for_levels();

// Lists the folder at browser_path(path), links followed to reach it. Names that
// core::is_ignored_name passes over (".git", "node_modules", "~$x", "*.log", …) are left
// out; a failing entry is skipped and a listing that breaks off returns what it has.
// Each entry's level is judged by `snapshot` (the first form: snapshot_for_levels()).
// Errors (the path in browser_path form):
//   "Pfad existiert nicht: <path>"                 nothing at the path (links followed)
//   "Kein Verzeichnis: <path>"                     it is not a folder
//   "Konnte Verzeichnis nicht lesen: <path> – <system text (os error N)>"
Result<DirectoryContents> read_directory(std::string_view path);
Result<DirectoryContents> read_directory(std::string_view path, const core::StateSnapshot& snapshot);

// A short text that names the set of entry names read_directory would list at `path`
// now, and the state its levels would be judged by (core::level_inputs_fingerprint of
// snapshot_for_levels()): it changes when an entry is added, removed or renamed or when a
// stored level, a share, an exclusion, a backup or the protected-file settings change, and
// stays the same while only sizes and times change (the pages redraw a folder only for
// the former). Only the names are read, so asking costs a small part of the listing.
// Errors: read_directory's.
Result<std::string> listing_token(std::string_view path);

// The answer of read_directory when the caller holds the listing of `token`, as compact
// JSON: with the path and name, the token, and either the member "unchanged" (true) when
// the folder still lists the same names under the same state (no entries: the caller
// keeps its own) or the whole listing. Errors: read_directory's.
Result<core::CompactJson> read_directory_since(std::string_view path, const std::string& token);

// The answer of resolve_levels: for each of `paths`, in order, {"level": the level an AI
// gets for it}, with "level_own": true where a level is stored for the path itself and
// "level_reason" (core::red_reason_name) where it is red whatever the user stores. Judged
// by snapshot_for_levels(); paths are taken as given. Never fails.
core::Json resolve_levels(const std::vector<std::string>& paths);

// The answer of check_path; `readable` is the same test as `exists` (nothing is opened).
struct PathCheck {
  bool exists = false;
  bool is_dir = false;
  bool is_file = false;
  bool readable = false;
};
core::Json to_json(const PathCheck& check);

// What stands at browser_path(path), links followed. Never fails.
PathCheck check_path(std::string_view path);

// Opens the file or folder at browser_path(path) with the user's program (xdg-open with
// the path as its one argument, never a shell; a relative path is given as "./<path>",
// so no path can pass for an option). `opener` stands in for xdg-open in tests.
// Errors: "Konnte Datei nicht öffnen: <reason>": the system's text when nothing exists at
// the path, or the opener's text.
using Opener = std::function<Result<void>(const std::string& path)>;
Result<void> open_file(std::string_view path, const Opener& opener = {});

// Creates the folder `path` (unchanged) and every missing folder above it; an existing
// folder is success. Error: "Konnte Verzeichnis nicht erstellen: <system text>".
Result<void> create_directory(std::string_view path);

}  // namespace tarvo::desktop
