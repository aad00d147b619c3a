// File-name patterns and the names that folder walks skip: the "*" wildcard matcher of the
// protected-file patterns, and the list of build, tool and hidden names that the visible-
// files list, the search and listing tools and the desktop file manager leave out (with
// everything inside them). Case is never folded here: callers lower-case both sides first
// when case is to be ignored.
#pragma once

#include <string_view>

namespace tarvo::core {

// True when `pattern` matches the whole `text`. "*" stands for any run of characters,
// also an empty one; every other character matches only itself (no "?", no classes, no
// escape). Both sides are compared as Unicode code points, exactly; ill-formed UTF-8
// counts as U+FFFD. Linear greedy matching with one remembered "*", so the time stays
// proportional to pattern length times text length at worst, whatever the pattern.
bool wildcard_match(std::string_view pattern, std::string_view text);

// True when a file or folder name begins with "." or "~$", equals one of "node_modules",
// "target", "dist", "build", "out", "__pycache__", ".venv", "venv", ".next", ".cache",
// ".gradle", ".idea", ".vscode", or ends with ".log". Case-sensitive.
bool is_ignored_name(std::string_view name);

}  // namespace tarvo::core
