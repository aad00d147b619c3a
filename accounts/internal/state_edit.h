// How the account commands read and change tarvo-state.json: the whole tree through
// core/state_file.h, so that a file that cannot be read or is not JSON fails with its
// own text and is never replaced by a tree started from "{}".
#pragma once

#include <optional>

#include "core/json.h"
#include "core/state_file.h"
#include "platform/result.h"

namespace tarvo::accounts::internal {

// The state file's tree, or nothing when there is no state file. Errors: the error of
// state_file_path, the system's read text, the JSON reader's text.
Result<std::optional<core::Json>> read_state_tree();

enum class MissingFile {
  kStartEmpty,   // a missing file is the tree {} and is created by the write
  kNothingToDo,  // a missing file: success, nothing written
};

// Reads the tree, applies `change` and writes it back. Errors: state_file_path's; the
// system's read text; the JSON reader's text (also for a top level that is no object);
// the change's own error; the system's write text. On any error nothing is written.
Result<void> edit_state(const core::StateChange& change, MissingFile missing = MissingFile::kStartEmpty);

}  // namespace tarvo::accounts::internal
