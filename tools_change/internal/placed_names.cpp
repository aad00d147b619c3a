#include "tools_change/internal/placed_names.h"

#include <vector>

#include "core/path_forms.h"
#include "core/resolver.h"
#include "tools_change/change_steps.h"

namespace tarvo::tools_change::internal {
namespace {

constexpr std::string_view kNoParent = "Konnte Elternverzeichnis nicht ermitteln";

}  // namespace

std::string trimmed_normal(std::string_view path) {
  std::string normal = core::normalize_path(path);
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::optional<std::string> folder_of(std::string_view normal) {
  const size_t slash = normal.rfind('/');
  if (slash == std::string_view::npos || normal == "/") return std::nullopt;
  return slash == 0 ? std::string("/") : std::string(normal.substr(0, slash));
}

std::string last_name(std::string_view normal) {
  const size_t slash = normal.rfind('/');
  return std::string(slash == std::string_view::npos ? normal : normal.substr(slash + 1));
}

std::string real_place(const platform::OpenedFile& folder, std::string_view name) {
  return (folder.real_path() == "/" ? std::string() : folder.real_path()) + "/" + std::string(name);
}

Result<PlacedName> place_name(std::string_view path) {
  const std::string normal = trimmed_normal(path);
  const std::optional<std::string> folder_path = folder_of(normal);
  const std::string name = last_name(normal);
  if (!folder_path || name.empty() || name == "." || name == "..") return Error(std::string(kNoParent), ErrorKind::kInvalid);
  auto folder = platform::open_file(*folder_path, platform::OpenFor::kReading);
  // The name cannot be reached: whatever the reason, it names nothing for the tools.
  if (!folder) return Error(folder.error(), ErrorKind::kNotFound);
  if (folder->kind() != platform::OpenedKind::kDirectory) return Error("Not a directory", ErrorKind::kNotFound);
  std::string real = real_place(*folder, name);
  return PlacedName{std::move(*folder), name, std::move(real)};
}

Judgement judge_target(std::string_view written, std::string_view real, const core::StateSnapshot& snapshot) {
  if (!core::is_real_path_in_active_item(real, snapshot.items)) return {Verdict::kOutside, ""};
  const std::string level =
      core::stricter_level(core::resolve_target_permission(written, snapshot),
                           core::resolve_permission_at(written, real, snapshot));
  if (!allows_move_rename_delete(level)) return {Verdict::kLevel, level};
  return {Verdict::kAllowed, level};
}

std::variant<EnsuredFolder, Judgement, std::string> ensure_folder(std::string_view path,
                                                                  const core::StateSnapshot& snapshot) {
  const std::string normal = trimmed_normal(path);
  // Walk up to the nearest folder that exists; the names below it are made afterwards.
  std::vector<std::string> missing;
  std::string candidate = normal;
  std::optional<platform::OpenedFile> base;
  for (;;) {
    auto opened = platform::open_file(candidate, platform::OpenFor::kReading);
    if (opened) {
      if (opened->kind() != platform::OpenedKind::kDirectory)
        return std::string(missing.empty() ? "File exists" : "Not a directory");
      base.emplace(std::move(*opened));
      break;
    }
    if (opened.error_kind() != ErrorKind::kNotFound) return opened.error();
    std::optional<std::string> up = folder_of(candidate);
    if (!up) return opened.error();
    missing.push_back(last_name(candidate));
    candidate = std::move(*up);
  }

  std::string real = base->real_path();
  for (auto name = missing.rbegin(); name != missing.rend(); ++name) real = (real == "/" ? "" : real) + "/" + *name;
  if (Judgement judged = judge_target(normal, real, snapshot); judged.verdict != Verdict::kAllowed) return judged;

  platform::OpenedFile current = std::move(*base);
  for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
    auto made = platform::create_folder_in(current, *name);
    if (!made) return made.error();
    current = std::move(*made);
  }
  return EnsuredFolder{std::move(current), missing.empty()};
}

}  // namespace tarvo::tools_change::internal
