// The canonical forms in which paths are compared: the normal form (NFC, "/" separators,
// "." and ".." folded lexically, case kept), the backslash form, the decoded form of a
// tool's path argument and the path of a "file://" address. Every comparison of paths
// (levels, shared items, excluded paths, backup copies) runs over these forms; lower-case
// forms come from core/unicode.h. Pure functions: no file-system access, nothing fails.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::core {

// The normal form: NFC; every "\" becomes "/"; split at "/" and walk the components:
// "." is dropped, ".." removes the last kept component unless the list is empty or that
// component is empty, is "..", or holds ":" (a drive) — a ".." is never kept itself —
// and every other component, empty ones included, is kept. Joined again with "/".
// So a trailing "/" survives ("C:\Docs\" gives "C:/Docs/"), the climb stops at the root
// ("/a/../../x" gives "/x", "C:\a\..\..\x" gives "C:/x") and a relative path cannot
// climb out ("../a" gives "a").
// An absolute path that folds down to nothing but its root gives "/" ("/a/.." gives "/"),
// because an empty text would name no folder at all.
std::string normalize_path(std::string_view path);

// normalize_path with the Unicode form kept: the separators and "." and ".." folded as
// there, each name spelled as given. The form of a path that is opened, since on disk a
// name is its bytes and its NFC may be another name.
std::string folded_path(std::string_view path);

// folded_path with "\" kept as a character of a name, as this system's file system reads
// it ("/S/p\q/../r.txt" gives "/S/r.txt"): where a path an AI wrote is opened here.
std::string folded_path_as_named(std::string_view path);

// The normal form of a path as this system's file system reads it: normalize_path, but a
// "\" stays a character of a name ("/S/p\q/r.txt" stays, "/S/p\q/../r.txt" gives
// "/S/r.txt"). Keys written on other systems read "\" as a separator, which the normal form
// serves; the file a tool opens here lies where this form says.
std::string normalize_path_as_named(std::string_view path);

// The normal form in which a path names a place on this disk: normalize_path_as_named for
// a path that begins with "/" (a local path, whose "\" this system's file system reads as
// a character of a name), normalize_path for any other (a cloud path, where "\"
// separates, a key written on another system, a relative text). The form in which the
// tools place, list and store what an AI's path names, so that "S/p\q" and "S/p/q" stay
// two folders; the judge reads both forms (core/resolver.h).
std::string normalize_path_here(std::string_view path);

// folded_path_as_named for a path that begins with "/", folded_path for any other: the
// form a path is opened in, names spelled as given.
std::string folded_path_here(std::string_view path);

// NFC, then every "/" replaced by "\". The form that other systems write stored keys in.
std::string to_backslash_path(std::string_view text);

// Each "%" followed by two hexadecimal digits (either case) becomes the byte they encode;
// every other byte, a lone "%" and "+" included, is kept. When the decoded bytes are not
// valid UTF-8, the input comes back unchanged (never a partial decoding).
std::string percent_decode(std::string_view text);

// percent_decode, but decoded bytes that are not valid UTF-8 are kept as bytes: a local
// path names a name on disk, which is bytes and need not be text. "kaputt%FF.txt" gives
// "kaputt", the byte 0xFF and ".txt"; a text whose decoding is valid UTF-8 means what
// percent_decode says it means. The inverse of core::shown_path.
std::string percent_decode_bytes(std::string_view text);

// A tool's path argument as the tools use it: percent_decode, then NFC. Separators and a
// "file://" prefix are left as they are.
std::string decode_path_argument(std::string_view text);

// A "file://" address (or a plain path) as a local path: a leading "file://" is removed
// (case-sensitive), the rest is percent-decoded as by percent_decode and brought to NFC.
// The path keeps its "/" separators and, from "file:///", its leading "/":
// "file:///home/u/My%20Docs/a.txt" gives "/home/u/My Docs/a.txt". An address with a host
// keeps the host as a first, relative component ("file://server/share/a" gives
// "server/share/a"), which lies in no shared folder. "FILE:///x" is not an address (the
// prefix test is exact) and comes back as "FILE:///x"; a plain path is only decoded.
std::string uri_to_path(std::string_view text);

// uri_to_path without the last step and decoded by percent_decode_bytes: the path in the
// Unicode form it was written in, bytes that are no UTF-8 kept, as a name on disk is
// looked up (core/path_on_disk.h).
std::string uri_to_path_as_written(std::string_view text);

// The form a backup copy and its original are recorded in: the normal form without empty
// components, so that "S//a.txt" and "S/a.txt", which the system opens as one file, are
// one original with one copy, and the copy is known as a copy by its plain spelling too.
std::string recorded_form(std::string_view path);

// The form of one entry of the state's `excluded` list as the resolver compares it:
// the lower-case form of its normal form, with every trailing "/" removed. An empty
// result means the entry is dropped (an empty text, or a lone "/").
std::string normalize_excluded_entry(std::string_view entry);

// True when the normal form of `path` (normalize_path_here: on this disk "/S/p\q/r.txt"
// lies in "/S/p\q", not in "/S/p/q") lies at or below `normal_folder` by whole names
// (lies_at_or_below, core/path_text.h; the caller brings the folder to that form), so
// that a folder "/a/share" holds "/a/share/f.txt" but not "/a/share2/f.txt".
// Case-sensitive. The test of find_path_with_prefix (core/list_predicates.h).
bool path_lies_at_or_below(std::string_view path, std::string_view normal_folder);

// The test of filter_listed_files (core/list_predicates.h): with a non-empty
// `normal_folder` (already in normalize_path_here's form), the path must lie at or below it
// (path_lies_at_or_below); with a non-empty `name_filter` (already lower-cased), the
// lower-case form of the path's final component (the text after its last "/") must
// contain it. Empty filters pass all.
bool listed_file_matches(std::string_view path, std::string_view normal_folder, std::string_view name_filter);

}  // namespace tarvo::core
