// The place a local path that an AI (or any caller) wrote names on this disk. Linux keeps
// each name as the bytes it was made with: a name copied from a Mac is often decomposed
// (NFD), one typed is composed (NFC), and the two are different names. A written path
// reaches the entry whose name it spells, or, where that name is not on disk, the one
// entry whose name has the same NFC form, one folder at a time; two such entries are
// named, not chosen. Levels are not asked here: the path found is judged and opened like
// any other (core/shared_file.h), its normal form being the written one's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/safe_open.h"

namespace tarvo::core {

struct PathOnDisk {
  // The path with each name spelled as it stands on disk, where one was found; the rest
  // as written.
  std::string path;
  // Set when a name matched two or more entries in NFC and none as written:
  // "Name nicht eindeutig: In {folder} stehen {n} Einträge, deren Namen sich nur in der
  // Unicode-Schreibweise unterscheiden: '{name}' ({name percent-encoded}), … Bitte den
  // Namen in genau einer dieser Schreibweisen angeben (prozentkodiert wie gezeigt)."
  std::optional<std::string> ambiguity;
};

// Where the local path `path` (percent escapes already decoded, "/" its only separator)
// leads on disk, as above (platform/disk_spelling.h, with NFC as the form). A path that is
// empty or holds a NUL byte, and every name below one that is missing, stays as written.
PathOnDisk path_on_disk(std::string_view path);

// A tool's path argument `raw` as the tools open it: percent escapes decoded by
// core::percent_decode_bytes, so that the spelling an answer shows for a name that is no
// UTF-8 reaches it (with `uri`, a "file://" address as core::uri_to_path_as_written reads
// it), the Unicode form kept; an absolute local path then as path_on_disk finds it, a
// relative one (which lies in no shared item until a tool places it) as written. A cloud
// path as core::decode_path_argument (or core::uri_to_path) gives it: in NFC, the form its
// levels are judged in.
PathOnDisk decode_path_on_disk(std::string_view raw, bool uri);

// True when the entry `name` of the opened folder `folder`, or another entry whose name
// has its NFC form, stands there: the test a new name must pass to be reached afterwards
// by its own spelling and by its NFC form alike. The entry `except` (the item being
// renamed) does not count. False when `folder` cannot be listed.
bool name_taken_in(const platform::OpenedFile& folder, std::string_view name, std::string_view except = {});

}  // namespace tarvo::core
