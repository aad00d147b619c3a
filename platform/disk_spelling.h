// How a written path is spelled on disk. Linux keeps a name as the bytes it was made
// with, so a name copied from a Mac is often decomposed while a person or an AI types it
// composed, and two names that read alike can stand side by side. This finds, one name at
// a time, the entry a written name stands for: the entry of exactly that name, else the
// one whose name has the same form (the caller's Unicode form; platform knows none). It
// only reads folders: what the result names is opened and judged by the safe open
// (platform/safe_open.h) like any other path, so a name changed in between leads nowhere
// that is not judged.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/safe_open.h"

namespace tarvo::platform {

// The form two names are compared in when neither is spelled as written (e.g. NFC).
using NameForm = std::function<std::string(std::string_view)>;

struct DiskSpelling {
  // `path` with every name that was found spelled as it stands on disk; from the first
  // name found nowhere, or one that cannot be told (see `rivals`), on as written.
  std::string path;
  // Two or more entries of `folder` whose names have the form of the written name while
  // none is spelled as written: none was chosen. Empty otherwise.
  std::vector<std::string> rivals;
  std::string folder;  // where the rivals stand, as spelled in `path`
};

// The spelling of `path` on disk. It is split at "/" only ("\" is an ordinary character
// here) and walked from the root ("/") or the working folder, as the kernel walks it:
// "", "." and ".." are kept as they are, each folder is entered by the name chosen for it
// (links followed), and a name is chosen in its folder as entry_names_like tells. A
// folder that cannot be entered or listed ends the search: the rest stays as written, and
// the open that follows reports why. A path the kernel finds as written comes back as it
// is after one look at the whole of it (what the walk would give), so only a path that
// is not on disk so is walked. Never fails; a path holding a NUL byte comes back as it is.
DiskSpelling spelling_on_disk(const std::string& path, const NameForm& form);

// The names of the opened folder's entries that `name` (one component) stands for:
// `name` alone when an entry of exactly that name stands there (a link, a dangling one
// too); else, in listing order, every entry whose name has the same `form` as `name`;
// none when no entry has. Nothing either when `folder` is no folder or cannot be listed.
std::vector<std::string> entry_names_like(const OpenedFile& folder, std::string_view name, const NameForm& form);

}  // namespace tarvo::platform
