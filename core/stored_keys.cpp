// stored_key_form, is_roundabout_key and fold_roundabout_keys.
#include "core/stored_keys.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/cloud_paths.h"
#include "core/internal/active_roots.h"
#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/resolver.h"
#include "core/unicode.h"
#include "platform/real_path.h"

namespace tarvo::core {
namespace {

// "/" for every "\": the text the separators are read in, its Unicode form kept.
std::string slashed(std::string_view path) {
  std::string text(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// Folded as text: empty and "." components dropped, ".." taking back the one before it
// (never past the root, nor out of a relative path), no closing "/".
std::string folded_text(std::string_view text) {
  std::vector<std::string_view> kept;
  size_t start = 0;
  while (start <= text.size()) {
    size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) slash = text.size();
    const std::string_view part = text.substr(start, slash - start);
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!part.empty() && part != ".") {
      kept.push_back(part);
    }
    start = slash + 1;
  }
  std::string out = text.starts_with('/') ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  return out;
}

// Where an absolute local path really lies, its last name not followed; nothing when the
// system cannot tell.
std::optional<std::string> real_place(const std::string& text) {
  const std::string_view trimmed = without_trailing_slashes(text);
  const std::string_view name = last_name(trimmed);
  const std::optional<std::string_view> folder = parent_folder(trimmed);
  if (name.empty() || name == "." || name == ".." || !folder) {
    Result<std::string> whole = platform::real_location(std::string(trimmed));
    return whole ? std::optional<std::string>(std::move(*whole)) : std::nullopt;
  }
  Result<std::string> real_folder = platform::real_location(std::string(*folder));
  if (!real_folder) return std::nullopt;
  return join_below(*real_folder, name);
}

// The shares a key may be spelled through, looked at once and only when a key needs them.
// Built here rather than taken from the resolver's caches: the snapshot loader folds keys
// while it holds the snapshot cache, which those caches ask about.
class Shares {
 public:
  explicit Shares(const std::vector<SharedItem>& items) : items_(items) {}

  // The key of `real` (a real location as the disk spells it): spelled through the share
  // that holds it when that share is reached through a link and no share holds it as
  // spelled, else `real` itself; in NFC. The shares' real locations are the disk's
  // spelling too, so they are compared before the key is brought to NFC.
  std::string key_for(const std::string& real) {
    if (!forms_) forms_.emplace(items_);
    std::string key = to_nfc(real);
    if (internal::lies_within_any(key, forms_->local_normals)) return key;
    if (!roots_) roots_.emplace(items_);
    std::vector<std::string> spelled = roots_->spellings_through_items(real);
    return spelled.empty() ? key : to_nfc(spelled.front());
  }

 private:
  const std::vector<SharedItem>& items_;
  std::optional<internal::ItemForms> forms_;
  std::optional<internal::ItemRoots> roots_;
};

std::string key_form(std::string_view path, Shares& shares) {
  if (path.empty()) return std::string();
  if (is_cloud_path(path)) return cloud_path_exact_key(path);
  // The place is looked up as spelled, since a name on disk may be in another Unicode form
  // than its key; the key is that place in NFC. A local path keeps its "\" as the disk
  // does: "S/p\q/r.txt" lies in the folder "p\q", and its key must not name "S/p/q/r.txt",
  // another file with levels of its own.
  const std::string text = path.starts_with('/') ? std::string(path) : slashed(path);
  if (!text.starts_with('/')) return to_nfc(folded_text(text));
  std::optional<std::string> real = real_place(text);
  if (!real) return to_nfc(folded_text(text));
  // Levels of a share reached through a link are stored under the share's spelling; the
  // judge asks there as well as at the real location, and a grant must hold in both.
  return shares.key_for(*real);
}

}  // namespace

std::string stored_key_form(std::string_view path, const std::vector<SharedItem>& items) {
  Shares shares(items);
  return key_form(path, shares);
}

bool is_roundabout_key(std::string_view key) {
  // A key of another system (C:\Docs, a network share \\server\share) names no place
  // here whatever its spelling.
  if (key.empty() || (key.front() != '/' && key.front() != '\\') || key.starts_with("\\\\")) return false;
  if (key.size() > 1 && (key.back() == '/' || key.back() == '\\')) return true;
  size_t start = 0;
  while (start <= key.size()) {
    size_t end = key.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = key.size();
    const std::string_view part = key.substr(start, end - start);
    // The empty text before a leading "/" is the root, not a component.
    if (part == "." || part == ".." || (part.empty() && start > 0 && end < key.size())) return true;
    start = end + 1;
  }
  return false;
}

void fold_roundabout_keys(StateSnapshot& snapshot) {
  Shares shares(snapshot.items);
  std::vector<std::pair<std::string, StoredLevel>> placed;
  for (const auto& [key, level] : snapshot.permissions) {
    if (!is_roundabout_key(key)) continue;
    std::string place = key_form(key, shares);
    if (!place.empty() && place != key) placed.emplace_back(std::move(place), level);
  }
  for (auto& [place, level] : placed) {
    auto [at, added] = snapshot.permissions.emplace(place, level);
    if (!added) at->second = stricter_level(at->second, level);
  }

  // Excluded entries and backup copies are compared in lower-cased normal form, which
  // folds "." and ".." and a closing "/" already: only a place that form misses is added.
  std::vector<std::string> excluded;
  for (const std::string& entry : snapshot.excluded) {
    if (!is_roundabout_key(entry)) continue;
    std::string place = key_form(entry, shares);
    if (normalize_excluded_entry(place) != normalize_excluded_entry(entry) &&
        std::find(snapshot.excluded.begin(), snapshot.excluded.end(), place) == snapshot.excluded.end())
      excluded.push_back(std::move(place));
  }
  snapshot.excluded.insert(snapshot.excluded.end(), excluded.begin(), excluded.end());

  for (auto& [original, copy] : snapshot.backups) {
    if (!is_roundabout_key(copy)) continue;
    std::string place = key_form(copy, shares);
    if (to_lower(normalize_path(place)) != to_lower(normalize_path(copy))) copy = std::move(place);
  }
}

}  // namespace tarvo::core
