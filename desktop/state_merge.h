// The save of the pages: their whole copy of the state comes in as JSON text and becomes
// the new tarvo-state.json. The merge enforces the team policy's two switches on new
// folders and changed levels, carries over the keys the pages do not own and merges levels
// entry by entry. The shared entries, the projects' folder paths, the root folders and the
// excluded paths are merged against what the pages last read of the file (their member
// "lastRead"): what the file gained since, from any process, is kept, what the user took
// out since stays out, and an entry on both sides keeps the pages' form. Against what the
// file held as the pages last saw it ("held" in "lastRead"), what the pages did not change
// since takes the file's state, also where another writer took it out; levels included.
// A save without it (an older page)
// keeps folder paths that other processes added to projects, except those the pages list
// as taken out of the app in "removedPaths". Writes
// go through write_state_file (state_file.h), so a failed save leaves the old file whole;
// every other writer, in this process or another, waits from the save's read to its write
// (hold_state_writes), so a switch of the tray or an MCP server's backup record meanwhile
// is neither lost nor undone. A save that cannot get that hold writes nothing.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::desktop {

// The form in which shared paths are compared: every "\" turned into "/", trailing "/"
// removed, then lower-cased (Unicode). "C:\Docs\" gives "c:/docs".
std::string normalize_for_compare(std::string_view path);

// The compare forms of the shared paths of a state: the non-empty text `path` of every
// "items" element whose `type` is not "project" (no text `type` counts as a folder), and
// every "root_folders" element that is a non-empty text or an object with a non-empty
// text `path`. Paths inside projects' `folderPaths` are not part of it.
std::set<std::string> collect_shared_folder_paths(const core::Json& state);

// The keep-tests used when the policy refuses new folders, each against the stored
// state's shared paths:
// - an "items" element: kept when it is a project, has no text `path`, or its path's
//   compare form is a stored shared path (an empty path never is);
// - a project's `folderPaths` entry: kept only when it is a text whose compare form is a
//   stored shared path;
// - a "root_folders" element (a text, or an object with `path`): kept when it has no such
//   text, the text is empty, or its compare form is a stored shared path.
bool is_unchanged_folder_item(const std::set<std::string>& stored_paths, const core::Json& element);
bool is_unchanged_project_path(const std::set<std::string>& stored_paths, const core::Json& entry);
bool is_unchanged_root_folder(const std::set<std::string>& stored_paths, const core::Json& element);

// What a save did besides storing the pages' state.
struct SaveOutcome {
  // The stored file could not be read as JSON: its bytes were kept here
  // ("<name>.json.corrupt") before the new state replaced it.
  std::optional<std::string> corrupt_copy;
};
// null, or {corrupt_copy}: the pages' answer to "save_state".
void to_json(core::Json& out, const SaveOutcome& outcome);

// Turns the pages' state `state_json` into the new state file at `path`.
//
// Its member "lastRead" (an object; of another kind it counts as absent) is never stored:
// it holds the "items", "root_folders" and "excluded" the pages last took in from the file
// (or sent, or took back). Where the pages, the file and "lastRead" all hold the list, the
// written list is the pages' one followed, in the stored order, by every stored element
// whose identity neither the pages' list nor "lastRead" holds (a project by its "id"; a
// folder or file, a root folder and a project's "folderPaths" entry by the path; an
// exclusion by the place it names as the resolver compares it,
// core::normalize_excluded_entry); each project of the pages gains so in its "folderPaths"
// against the same project of the file and of "lastRead". A path is compared as the pages
// compare it: written on Windows (a drive letter, or any "\") in the form of
// normalize_for_compare, else as written less its closing "/"s. "root_folders"
// that the pages do not send is carried over as stored. Without "lastRead", or with one
// that lacks "items", the pages' "items" is kept as sent but for the projects'
// "folderPaths", which gain every path of the same stored project that they lack
// (compared lower-cased, "\" as "/") unless "removedPaths" names it.
//
// "held" in "lastRead" (an object of "items", "excluded" and "permissions", each used only
// where it has its kind) is what the file held as the pages last saw it: read, taken in,
// or written by a save of theirs. Before the policy step, with each of the pages' lists and
// the file's:
//   - an element of "items" (a project by its id, a folder or file by its path), a path of a
//     project's "folderPaths" (where the file and "held" both hold that project), compared
//     as above, and an exclusion, compared as the file system names its place (a local
//     entry folded as text, in its case and Unicode form, "\" a character of a name; any
//     other as above), that "held" holds and the file no longer does, is taken out of the
//     pages' list: another writer took it out since;
//   - a level key the pages hold with the value "held" has (exact text, exact value) takes
//     the file's value, and goes when the file has none: an AI's move carried it away;
//   - a level key "held" has and the pages do not, which the file holds with the same value,
//     the pages took out: it is not carried over (unless the policy fixes the levels: then
//     it comes back, unrefused). A key the file changed since is kept.
// A level the pages changed or added, and an element they added, are theirs.
//
// Levels: the pages' keys, then each stored key they lack and did not take out. A key that
// lies below a key the pages hold red or yellow goes, sent or stored, as that folder's level
// covers its subtree: for a local key (beginning with "/") by whole names as the file
// system spells them ("/S/a" covers "/S/a/x", not "/S/A/x", "/S/ab/x" or "/S/p/q/x" under
// "/S/p\q"), for any other key in any case, "\" and "/" alike ("C:\Docs" covers
// "c:/docs/x").
//
// "apps" that the pages send themselves are stored with their secrets sealed, and a
// "********" the pages were shown keeps the secret stored under that app's name
// (core/app_secrets.h); "apps" that they leave out are carried over as stored. Returns
// success, or:
//   - the text of core::keep_masked_secrets ("Bitte gib den Wert für „…“ ein: …") when a
//     sent app holds a mask that stands for nothing stored: that app keeps its stored
//     entry (none when none is stored) and the rest HAS been written; when the policy
//     refused something too, its text below is the answer;
//   - "Ungültiges JSON: {}" with the reader's text, also ("kein JSON-Objekt") for a state
//     that is neither an object nor null; the file is not touched;
//   - "Konnte State nicht speichern: {}" when the stored file exists but cannot be read
//     (nothing is written: a save must not drop keys it could not see), when a damaged
//     file's copy cannot be written (the file stays as it is) or when the write fails
//     (the old file stays whole); it keeps its cause's kind and system code, so kBusy
//     when another process held the state lock past its wait, kNoSpace when the disk or
//     the quota is full (ENOSPC, EDQUOT), whatever words the system gave it;
//   - "[POLICY] Keine Berechtigung durch deine Firma. {} Wende dich an deinen
//     IT-Administrator." when the team policy refused new folders and/or changed levels:
//     the refused parts were taken out and the rest HAS been written.
// A stored file that is not UTF-8, not JSON or not a JSON object (null, a list, a number,
// a text: "oberste Ebene ist kein JSON-Objekt") is kept as "<name>.json.corrupt" (one
// "[TARVO] WARNUNG: ..." line on standard error, the copy named in the outcome) and the
// pages' state is written with the keys they do not own carried over from the last whole
// state this process read or wrote (core::last_whole_state), or with none when there is
// none; the policy, level and project steps are left out then. A missing file is met the
// same way without a copy: one that another program deleted while the window was open
// does not take the pause or the apps with it, and only where no whole state was ever
// read (a first start) is the pages' state written as sent. A null state is written as
// an empty object. On success "[TARVO] State saved: <path>" goes to standard output.
Result<SaveOutcome> merge_state_from_ui(const std::string& path, const std::string& state_json);

// The pages' command "save_state": merges into state_file_path_for_app(), which creates
// the app-data folder when missing. Errors: those of state_file_path_for_app
// ("App-Datenverzeichnis nicht gefunden: {}", "Konnte Verzeichnis nicht erstellen: {}");
// those of merge_state_from_ui.
Result<SaveOutcome> save_state(const std::string& state_json);

}  // namespace tarvo::desktop
