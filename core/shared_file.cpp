// open_shared_file: check as written, locate, judge what was located, open exactly that.
#include "core/shared_file.h"

#include <optional>
#include <utility>

#include "core/access_gates.h"
#include "core/cloud_paths.h"
#include "core/internal/active_roots.h"
#include "core/internal/resolver_forms.h"
#include "core/path_forms.h"
#include "core/resolver.h"
#include "platform/real_path.h"

namespace tarvo::core {
namespace {

// The refusal judge_local_path gives the path as written, if any.
std::optional<SharedFileDenial> refusal_as_written(const std::string& path, const StateSnapshot& snapshot) {
  switch (judge_local_path(path, snapshot)) {
    case LocalPathVerdict::kRed: return SharedFileDenial{SharedFileRefusal::kRed, {}};
    case LocalPathVerdict::kOutsideActiveItems: return SharedFileDenial{SharedFileRefusal::kOutside, {}};
    case LocalPathVerdict::kAllowed: break;
  }
  return std::nullopt;
}

SharedFileDenial missing(const Error& failure) {
  return SharedFileDenial{SharedFileRefusal::kMissing, failure.message, failure.kind, failure.code};
}

}  // namespace

std::variant<OpenedSharedFile, SharedFileDenial> open_shared_file(const std::string& path, const StateSnapshot& snapshot,
                                                                  platform::OpenFor access) {
  // Every check below asks about the same items: their forms and roots are looked up once.
  const internal::PinnedItems pinned(snapshot.items);
  const internal::PathForms forms = internal::path_forms(path);
  // The place the path names on this disk, where a "\" is part of a name; the judge also
  // reads the normal form, which joins such a name at its "\".
  const std::string here = path.find('\\') == std::string::npos ? forms.normal : normalize_path_here(path);

  // A path that no shared item holds as written, or that is red as written, is refused
  // before the disk is asked where it leads (the walk then only decides between the two).
  const bool judged_on_the_way = path.empty() || is_cloud_path(path) || path.size() > platform::kMaxOpenablePathBytes ||
                                 !internal::lies_within_any(here, internal::item_forms(snapshot.items).active_normals) ||
                                 internal::resolve_with_forms(path, forms, snapshot) == Level::kRed;
  if (judged_on_the_way) {
    if (auto refusal = refusal_as_written(path, snapshot)) return *refusal;
  }

  // Where the path leads, found by the kernel without opening anything there; judged on
  // that place as it would be judged as written, and only then opened.
  Result<platform::LocatedFile> located = platform::locate_file(path);
  if (!located) {
    // Nothing there: the answer is the one the path as written gets, else the system's.
    if (auto refusal = refusal_as_written(path, snapshot)) return *refusal;
    return missing(located.failure());
  }
  const std::string& real = located->real_path();
  StoredLevel level = internal::resolve_at_real_location(path, forms, real, snapshot, nullptr);
  if (level == Level::kRed) return SharedFileDenial{SharedFileRefusal::kRed, {}};
  const std::shared_ptr<const internal::ItemRoots> roots = internal::shared_item_roots(snapshot.items);
  // A spelling whose normal form leads elsewhere (".." after a link) must lead inside too.
  if (here != path) {
    Result<std::string> normal_real = platform::real_location(here);
    if (!normal_real || !roots->contains(*normal_real)) return SharedFileDenial{SharedFileRefusal::kOutside, {}};
  }
  if (!roots->contains(real)) return SharedFileDenial{SharedFileRefusal::kOutside, {}};

  Result<platform::OpenedFile> opened = platform::open_located(*located, access);
  if (!opened) return missing(opened.failure());
  return OpenedSharedFile{std::move(opened).value(), std::move(level)};
}

}  // namespace tarvo::core
