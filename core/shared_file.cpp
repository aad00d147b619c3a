// open_shared_file: check as written, open, judge what was opened.
#include "core/shared_file.h"

#include <utility>

#include "core/access_gates.h"
#include "core/internal/active_roots.h"
#include "core/resolver.h"

namespace tarvo::core {

std::variant<OpenedSharedFile, SharedFileDenial> open_shared_file(const std::string& path, const StateSnapshot& snapshot,
                                                                  platform::OpenFor access) {
  // Every check below asks about the same items: their forms and roots are looked up once.
  const internal::PinnedItems pinned(snapshot.items);
  // The path as written, by the same check every local tool makes before it opens.
  switch (judge_local_path(path, snapshot)) {
    case LocalPathVerdict::kRed: return SharedFileDenial{SharedFileRefusal::kRed, {}};
    case LocalPathVerdict::kOutsideActiveItems: return SharedFileDenial{SharedFileRefusal::kOutside, {}};
    case LocalPathVerdict::kAllowed: break;
  }

  Result<platform::OpenedFile> opened = platform::open_file(path, access);
  if (!opened) return SharedFileDenial{SharedFileRefusal::kMissing, opened.error(), opened.error_kind(), opened.failure().code};

  const std::string& real = opened->real_path();
  std::string level = resolve_permission_at(path, real, snapshot.permissions, snapshot.items);
  if (level == kLevelRed) return SharedFileDenial{SharedFileRefusal::kRed, {}};
  if (!is_real_path_in_active_item(real, snapshot.items)) return SharedFileDenial{SharedFileRefusal::kOutside, {}};
  return OpenedSharedFile{std::move(opened).value(), std::move(level)};
}

}  // namespace tarvo::core
