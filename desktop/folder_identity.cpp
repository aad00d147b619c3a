#include "desktop/folder_identity.h"

#include <fmt/format.h>

#include "core/path_text.h"
#include "desktop/file_browser.h"
#include "platform/files.h"

namespace tarvo::desktop {

std::string identity_text(const platform::PathIdentity& identity) {
  std::string text = fmt::format("linux:{}:{}:{}", identity.device, static_cast<uint32_t>(identity.inode >> 32),
                                 static_cast<uint32_t>(identity.inode & 0xffffffffu));
  if (identity.has_birth) text += fmt::format(":{}.{:09}", identity.birth_seconds, identity.birth_nanoseconds);
  return text;
}

std::optional<std::string> file_identity(const std::string& path) {
  auto identity = platform::path_identity(path);
  if (!identity) return std::nullopt;
  return identity_text(*identity);
}

core::Json get_folder_id(std::string_view path) {
  auto id = file_identity(browser_path(path));
  return core::Json{{"id", id ? core::Json(*id) : core::Json(nullptr)}};
}

core::Json find_renamed_path_by_id(std::string_view path_text, std::string_view folder_id) {
  const core::Json not_found = core::Json{{"found", false}};
  if (folder_id.empty()) return not_found;
  const std::string path = browser_path(path_text);
  if (file_identity(path) == folder_id) {
    return core::Json{{"found", true}, {"new_path", path}, {"renamed", false}};
  }
  // The parent: everything before the last component ("/" for "/a"); none for "/" or a
  // bare name.
  const std::optional<std::string_view> parent_text = core::parent_folder(core::without_trailing_slashes(path));
  if (!parent_text) return not_found;
  const std::string parent(*parent_text);
  if (!platform::is_directory(parent)) return not_found;
  auto records = platform::read_folder_records(parent);
  if (!records) return not_found;
  for (const platform::FolderRecord& record : *records) {
    const std::string candidate = join_path(parent, record.name);
    if (file_identity(candidate) == folder_id) {
      return core::Json{{"found", true}, {"new_path", candidate}, {"name", record.name}, {"renamed", true}};
    }
  }
  return not_found;
}

}  // namespace tarvo::desktop
