#include "accounts/internal/state_edit.h"

#include "core/app_paths.h"
#include "platform/files.h"

namespace tarvo::accounts::internal {
namespace {

// Stands for "no state file" inside edit_state; never shown.
constexpr const char* kNoStateFile = "\x01no state file";

}  // namespace

Result<std::optional<core::Json>> read_state_tree() {
  auto path = core::state_file_path();
  if (!path) return Error(path.error());
  if (!platform::path_exists(*path)) return std::optional<core::Json>();
  auto text = platform::read_file(*path);
  if (!text) return Error(text.error());
  auto tree = core::parse_json(*text);
  if (!tree) return Error(tree.error());
  return std::optional<core::Json>(std::move(*tree));
}

Result<void> edit_state(const core::StateChange& change, MissingFile missing) {
  auto path = core::state_file_path();
  if (!path) return Error(path.error());
  core::StateEditTexts texts;
  texts.read = texts.parse = texts.write = "{}";
  if (missing == MissingFile::kNothingToDo) texts.missing = kNoStateFile;
  auto done = core::edit_state_file(*path, change, texts);
  if (!done && done.error() == kNoStateFile) return {};
  return done;
}

}  // namespace tarvo::accounts::internal
