// The app commands' access to tarvo-state.json: the whole file read and parsed as one
// JSON value, a missing file told apart from one that cannot be read, and the whole tree
// written back through the state file's one writer (core/state_file.h). Every error is
// the system's or the JSON reader's text alone, with no prefix.
#pragma once

#include <optional>
#include <string>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::apps::internal {

// The parsed file, or nothing when no file has that name. Errors: the system's text of a
// failed read; "stream did not contain valid UTF-8"; the JSON reader's text.
Result<std::optional<core::Json>> read_state_tree(const std::string& path);

// Writes the whole tree over the file (core::write_state_file). Error: the system's text.
Result<void> write_state_tree(const std::string& path, const core::Json& tree);

}  // namespace tarvo::apps::internal
