// The walk over the folder of a shared item whose AI switch is off, for the answers that
// tell the AI how many names matched there (list_files, search_in_files). Only names are
// looked at, never contents. Hidden, build and tool names (core::is_ignored_name), the
// paths the request's snapshot excludes and Tarvo's own files (core::is_tarvo_own_path)
// are skipped with everything below them, also where a link leads to them
// (core::is_excluded_where_it_lies); a link is followed only when it really leads to a
// place inside the item's folder, so a link cannot make names from elsewhere on the disk
// appear; a folder already on the current path (same device and inode) is not entered
// again, so link cycles end. Unreadable folders add nothing.
#pragma once

#include <functional>
#include <string>

#include "core/state_records.h"

namespace tarvo::tools_read::internal {

// Walks `folder` depth first, in the order the file system lists each folder, and calls
// on_file(path, name) for every file: the path is the folder path joined with "/" and the
// names, the name its last component. When on_file returns true, the rest of the folder
// being listed is left out; the walks of the folders above go on.
void walk_inactive_folder(const std::string& folder, const core::StateSnapshot& snapshot,
                          const std::function<bool(const std::string& path, const std::string& name)>& on_file);

}  // namespace tarvo::tools_read::internal
