#include "apps/internal/state_tree.h"

#include "core/state_file.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace tarvo::apps::internal {

Result<std::optional<core::Json>> read_state_tree(const std::string& path) {
  // One open decides: a missing file is told by the open's own error, not by a check before it.
  auto bytes = platform::read_file(path);
  if (!bytes) {
    if (bytes.error_kind() == ErrorKind::kNotFound) return std::optional<core::Json>();
    return Error(bytes.error());
  }
  if (!platform::is_valid_utf8(*bytes)) return Error("stream did not contain valid UTF-8");
  auto tree = core::parse_json(*bytes);
  if (!tree) return Error(tree.error());
  return std::optional<core::Json>(std::move(*tree));
}

Result<void> write_state_tree(const std::string& path, const core::Json& tree) {
  return core::write_state_file(path, tree);
}

}  // namespace tarvo::apps::internal
