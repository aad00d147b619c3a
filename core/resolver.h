// The traffic-light resolver: one level for any local or cloud path, from the user's
// sparse settings (levels stored by path, protected-file patterns, excluded paths, the
// backup bookkeeping), and the membership tests of shared items. The caller passes the
// snapshot its request took, and everything the resolver knows of the user's settings
// comes from that snapshot, so two requests that took different states are each judged
// by their own. It keeps two caches per thread, each checked against its source on every
// use: Tarvo's own places (app-data folder, key file) and the forms of the snapshot's
// excluded entries and backup copies. Only resolve_target_permission and
// is_in_active_item look at the disk.
//
// Paths are compared in several forms because state files written elsewhere carry them:
// unchanged, the normal form (core/path_forms.h), its backslash form and the lower-case
// forms of both. Case-insensitive lookups stay even though Linux names are case-sensitive.
//
// The normal form is lexical: it keeps empty components ("S//x") and never climbs over a
// component holding ":", while the system resolves such paths differently, and it knows
// nothing of links. So no decision rests on it alone: a local path is judged twice, as
// written and at its real location (every link resolved), and the stricter level wins.
// Every spelling of one file, and every link to it, gets that file's level.
//
// The normal form reads "\" as a separator, as keys written on other systems need; here
// it is a character of a name, so "S/p\q" is one folder and the file "S/p\q/r.txt" lies
// in it, not in "S/p/q". An absolute path holding a "\" is therefore also judged as the
// disk names it (normalize_path_as_named): its own level and its folders' levels looked
// up in that form too, and the stricter of both readings counts. So a level stored for
// "S/p\q" holds for everything in it, and "S/p/q" keeps its own level, while neither is
// ever looser than the level the normal form, which joins them, gives. The other way round
// too: a level stored for "S/p\q" makes "S/p/q" and everything in it at least as strict,
// as every path that a stored key spells with a "\" where the path has a "/" is judged as
// named as well.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/level.h"
#include "core/state_records.h"

namespace tarvo::core {

// The stored levels by path. A stored level is returned as stored, also a text that is none
// of the five (core/level.h); each caller's own tests decide what such a text allows.
using PermissionMap = std::map<std::string, StoredLevel>;

// The level of a local or cloud path; never fails. The first rule that gives a level wins:
//   1. the file name (last component, "/" and "\" both separating; for an absolute path
//      holding a "\", also the last component as the disk names it, "/" alone separating),
//      in NFC and lower case,
//      stripped of trailing "." and " ", matches a protected-file pattern (the snapshot's
//      protected_files: the user's own, lower-cased, then the 34 built-in ones when
//      useDefaults is on): "red". The name is tried cut at its first ":" (an
//      alternate data stream suffix) and whole (":" is an ordinary character here). A
//      cloud name is tried in caseless_key's form as well (patterns too), as the
//      provider may take "ſecrets.json" for "secrets.json".
//      So is a path that is one of Tarvo's own (is_tarvo_own_path): no stored level,
//      share or setting opens them;
//   2. the path is excluded (is_excluded_path): "red";
//   3. the path is a registered backup copy (is_backup_file): "red";
//   4. a cloud path: resolve_cloud_permission, nothing below applies;
//   5. its own level, looked up under the path unchanged, its normal form N, N's backslash
//      form, and (when they differ from N) the lower-case forms of both;
//   6. the nearest ancestor of N with a level (stored under the ancestor, its backslash
//      form or the lower-case forms of both); an ancestor that is a shared item (of any
//      kiActive, compared in normal and lower-case form) without a level gives "yellow":
//      levels stored above a shared item do not reach into it. The path itself is not
//      compared with the items. The root "/" counts as the first ancestor of an absolute
//      path;
//   7. "yellow".
// Rules 5-7 give, for an absolute path holding a "\", the stricter of the level they give
// the normal form and the level they give the path as named (normalize_path_as_named: its
// own level under the path unchanged, that form and its lower-case form; its nearest
// ancestor split at "/" alone, with a level under that form or its lower-case form, or a
// shared item there, whose path is compared in that form too). For any absolute path, a
// stored key beginning with "/" that holds a "\" and whose normal form is the path's
// normal form N or a folder above it names a twin of the path (the key as named, then the
// rest of N: "S/p\q/r.txt" for "S/p/q/r.txt" beside a key "S/p\q"); each twin is judged
// as named so too, and the stricter level counts.
// A local path (not cloud, not empty) is in addition judged at its real location
// (platform/real_path.h), by resolve_permission_at; when that location cannot be
// determined (a link loop, no access to a folder on the way, a NUL byte) the level is
// "red": nothing can be opened there, and nothing is told about it either. So is a local
// path longer than the system opens (platform::kMaxOpenablePathBytes), without walking it.
StoredLevel resolve_permission(std::string_view path, const StateSnapshot& snapshot);

// The stricter of two levels: "red", then any text that is none of the five (it grants
// what its callers' comparisons grant, which is never more than the five do), then
// "yellow", "orange", "teal", "green". Equal strictness: `a`.
StoredLevel stricter_level(const StoredLevel& a, const StoredLevel& b);

// The level of a local file judged on both of its spellings, the stricter winning:
//   - `written`, the path as the caller wrote it, by rules 1-7 of resolve_permission;
//   - `real_path`, where it really lies (absolute, every link resolved: for an opened file
//     the descriptor's real path), by the same rules; and, when it lies outside every
//     item's normal form, also spelled through each item that is reached through a link
//     and holds it (/home/u/Docs -> /data/docs: /data/docs/x is also judged as
//     /home/u/Docs/x, where its levels are stored);
//   - "red" when `written` lies inside a shared item (any kiActive) but `real_path` lies
//     within no item's normal form or real location: a link that leads out.
// So a link to a red, protected, excluded or backup file is "red", and a link to a red
// folder makes everything below it "red".
StoredLevel resolve_permission_at(std::string_view written, std::string_view real_path, const StateSnapshot& snapshot);

// The level of a write target that may not exist yet. resolve_permission of its normal
// form; when that is "yellow", the parent folders are asked, nearest first, skipping those
// that do not exist on disk: a shared root gives its own stored level (under the parent
// unchanged, its normal form or that form's backslash form) or "yellow"; any other parent
// whose own resolution is not "yellow" gives that level; a parent with a stored level of
// its own that resolves "yellow" gives "yellow". Nothing found: "yellow". An absolute
// target holding a "\" is judged so in its normal form and in its form as named
// (normalize_path_as_named), where the folders it is created in lie, the stricter counting.
StoredLevel resolve_target_permission(std::string_view path, const StateSnapshot& snapshot);

// The level of a cloud path ("gdrive://", "onedrive://", "dropbox://"); never fails.
// Excluded: "red". Else the path is judged in each of its two forms (core/cloud_paths.h:
// exact, as the provider is sure to mean it, and widest, caseless), path, stored keys and
// shared items each brought to the form, and the stricter of the two levels counts
// (stricter_level): a grant holds only where both forms give it, so it covers no item the
// provider keeps apart ("dropbox://Docs/Straße" beside a green "dropbox://Docs/Strasse"),
// and a refusal holds for every spelling the provider may take for the same item. In the
// exact form: the level stored for the path; else, for each ancestor from the nearest to
// the one of a single segment, a level stored for it, or "yellow" when a shared item (any
// kiActive) is that ancestor; else, for a Drive path, a level stored under "gdrive:/"
// exactly (the whole Drive); else "red" (cloud paths are closed unless something grants
// them), as for a text that is no cloud path. In the widest form the same walk goes on
// past every key that meets only there, down to the step the exact form stops at, and
// every level met on the way counts, the stricter winning: with "Docs/Geheim" red and
// "Docs/Geheim/Strasse" green, "Docs/GEHEIM/Straße" is red, as that folder lies in the
// red one for Dropbox and OneDrive. Where several stored keys meet in one form, the
// stricter of their levels counts there. The keys are read as stored, nothing is written
// back.
StoredLevel resolve_cloud_permission(std::string_view path, const StateSnapshot& snapshot);

// True when the path is one of Tarvo's own files: the lower-cased normal form of the path
// without trailing "/" lies within the app-data folder (core/app_paths.h: the state file,
// the activity log, the pending deletes, everything written there) or is the sealing key
// (platform/user_seal.h) or a file named after it followed by "." (its lock, a key being
// made, keys set aside). Both places are compared as spelled by the environment and where
// they really lie, in lower case; cloud paths are never Tarvo's own. Lexical for the path
// itself: callers that follow links judge the real location as well, as the resolver does.
bool is_tarvo_own_path(std::string_view path);

// True when the lower-cased normal form of the path without trailing "/" equals an entry
// of the snapshot's `excluded` (each compared as normalize_excluded_entry gives it, the
// entries that give "" left out), or lies below one ("/" right after the entry). An empty
// form is never excluded. A cloud path is also compared with the cloud entries in
// cloud_path_match_key's form, the widest of the two forms its levels are judged in,
// which holds every exclusion the exact form holds: the normal form keeps empty segments
// and folds no case beyond lower case, so "dropbox:///Docs/Geheim" and
// "onedrive://Akten/ſecret" would pass the entries "dropbox://Docs/Geheim" and
// "onedrive://Akten/Secret".
bool is_excluded_path(std::string_view path, const StateSnapshot& snapshot);

// True when the path, in lower-cased normal form (or, where that holds an empty
// component, in recorded_form's, as copies are recorded), is one of the backup copies
// (the values of `snapshot`'s `backups`, compared in lower-cased normal form): a tool
// passes its request's snapshot, so the same call never sees two versions of the state.
bool is_backup_file(std::string_view path, const StateSnapshot& snapshot);

// True when the path lies inside a shared item whose kiActive is true. Lexically, its
// normal form equals the item's normal form or continues it with "/" (an item
// /home/u/Doc does not admit /home/u/Documents/a.txt; an item that ends in "/" admits
// everything below it); case-sensitive. For a local path, in addition, the real location
// (every link resolved; platform/real_path.h) of both the path as given and its normal
// form must lie inside an active item's path or its real location, so a link inside a
// shared folder that leads out of every active item does not count as inside. A path
// whose real location cannot be determined is not inside. A cloud path is compared
// lexically only, with the cloud items, in both of its forms (core/cloud_paths.h), and is
// inside only when it is so in each: in each form, items whose paths meet count as one,
// switched off when any of them is.
bool is_in_active_item(std::string_view path, const std::vector<SharedItem>& items);

// True when `real_path` (absolute, every link resolved, such as an opened descriptor's
// real path) lies within an active item's normal form or real location. This is the test
// of what was really opened; is_in_active_item is the test of a path as written.
bool is_real_path_in_active_item(std::string_view real_path, const std::vector<SharedItem>& items);

// True when the normal form of the path equals the normal form of some item's path,
// whatever its kiActive. Case-sensitive.
bool is_shared_root(std::string_view path, const std::vector<SharedItem>& items);

}  // namespace tarvo::core
