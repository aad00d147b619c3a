// The traffic-light resolver and the membership tests of shared items.
#include "core/resolver.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "core/app_paths.h"
#include "core/cloud_paths.h"
#include "core/internal/active_roots.h"
#include "core/internal/resolver_forms.h"
#include "core/name_patterns.h"
#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/state_snapshot.h"
#include "core/unicode.h"
#include "platform/files.h"
#include "platform/plain_text.h"
#include "platform/real_path.h"
#include "platform/user_seal.h"

namespace tarvo::core {
namespace {

// Matched, lower case as they stand, against the whole lower-cased file name. Each has a
// "*" at most at its ends, so each is an exact, prefix, suffix or infix test; this is
// what wildcard_match would answer, without its general matching for every listed file.
struct BuiltInPattern {
  std::string_view text;  // with the stars removed
  bool star_before;
  bool star_after;
};

constexpr BuiltInPattern pattern(std::string_view p) {
  const bool before = p.starts_with('*');
  const bool after = p.size() > 1 && p.ends_with('*');
  p.remove_prefix(before ? 1 : 0);
  p.remove_suffix(after ? 1 : 0);
  return {p, before, after};
}

constexpr std::array<BuiltInPattern, 34> kBuiltInProtectedPatterns = {
    pattern(".env"),          pattern(".env.*"),           pattern("*.env"),           pattern("*.key"),
    pattern("*.pem"),         pattern("*.p12"),            pattern("*.pfx"),           pattern("id_rsa"),
    pattern("id_ed25519"),    pattern("id_dsa"),           pattern("*.pub"),           pattern("credentials.json"),
    pattern("credentials.yml"), pattern("credentials.yaml"), pattern("secrets.json"),  pattern("secrets.yml"),
    pattern("secrets.yaml"),  pattern("secret.txt"),       pattern(".htpasswd"),       pattern(".netrc"),
    pattern(".pgpass"),       pattern("config.local.*"),   pattern("local.settings.json"), pattern("*.passphrase"),
    pattern("*passphrase*"),  pattern("*passwort*"),       pattern("*password*"),      pattern("*api_key*"),
    pattern("*apikey*"),      pattern("*api-key*"),        pattern("*.token"),         pattern("*token.txt"),
    pattern("wallet.dat"),    pattern("*.wallet"),
};

bool matches(const BuiltInPattern& p, std::string_view name) {
  if (p.star_before && p.star_after) return name.find(p.text) != std::string_view::npos;
  if (p.star_before) return name.ends_with(p.text);
  if (p.star_after) return name.starts_with(p.text);
  return name == p.text;
}

// True when an absolute local path holds a "\": the file system here reads it as a
// character of a name, while the normal form (and keys written on other systems) read it
// as a separator, so the two readings may name different places. A relative text is also
// judged where it really lies, which is absolute.
bool reads_otherwise_as_named(std::string_view path) {
  return path.starts_with('/') && path.find('\\') != std::string_view::npos;
}

// "/" replaced by "\" in a text that is already NFC (to_backslash_path would normalise
// again).
std::string backslashed(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

const StoredLevel* find_level(const PermissionMap& permissions, const std::string& key) {
  auto it = permissions.find(key);
  return it == permissions.end() ? nullptr : &it->second;
}

// The names that the protected-file patterns see: the last component ("/" and, when
// `backslash_separates`, "\" separate; trailing separators and "." components ignored)
// in NFC and lower case, without trailing "." and " " (Windows ignores them), once cut at its first ":" (an
// alternate data stream goes: a.txt:zone is a.txt) and once whole, because here ":" is an
// ordinary character and x:y.pem is a real .pem file. Empty when there is no such name.
std::vector<std::string> protected_name_forms(std::string_view path, std::string (*case_form)(std::string_view),
                                              bool backslash_separates) {
  auto is_separator = [backslash_separates](char c) { return c == '/' || (backslash_separates && c == '\\'); };
  size_t end = path.size();
  std::string_view name;
  for (;;) {
    while (end > 0 && is_separator(path[end - 1])) --end;
    size_t start = end;
    while (start > 0 && !is_separator(path[start - 1])) --start;
    name = path.substr(start, end - start);
    if (name != ".") break;
    end = start;
  }
  if (name.empty() || name == "..") return {};

  auto strip = [](std::string form) {
    while (!form.empty() && (form.back() == '.' || form.back() == ' ')) form.pop_back();
    return form;
  };
  const std::string lower = case_form(platform::is_ascii(name) ? std::string(name) : to_nfc(name));
  std::vector<std::string> forms;
  if (size_t colon = lower.find(':'); colon != std::string::npos) {
    if (std::string cut = strip(lower.substr(0, colon)); !cut.empty()) forms.push_back(std::move(cut));
  }
  if (std::string whole = strip(lower); !whole.empty()) forms.push_back(std::move(whole));
  return forms;
}

bool matches_any(std::string_view pattern, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (wildcard_match(pattern, name)) return true;
  }
  return false;
}

// `names` and the user's patterns each in `case_form`; the built-in patterns are ASCII
// lower case, which every case form leaves as it is.
bool matches_protected(const std::vector<std::string>& names, const ProtectedFilesConfig& config,
                       std::string (*case_form)(std::string_view)) {
  if (names.empty()) return false;
  for (const std::string& pattern : config.patterns) {
    if (!pattern.empty() && matches_any(case_form(pattern), names)) return true;
  }
  if (!config.useDefaults) return false;
  for (const BuiltInPattern& pattern : kBuiltInProtectedPatterns) {
    for (const std::string& name : names) {
      if (matches(pattern, name)) return true;
    }
  }
  return false;
}

bool is_protected_name(std::string_view path, const ProtectedFilesConfig& config) {
  if (matches_protected(protected_name_forms(path, to_lower, true), config, to_lower)) return true;
  // Its name on disk may hold the pattern across a "\" ("x\password.txt").
  if (reads_otherwise_as_named(path) &&
      matches_protected(protected_name_forms(path, to_lower, false), config, to_lower))
    return true;
  // A case-insensitive service takes "ſecrets.json" for "secrets.json", and "id.Key" with
  // a KELVIN SIGN for "id.key": a cloud name is also tried in the caseless form its levels
  // are judged in.
  if (!is_cloud_path(path)) return false;
  return matches_protected(protected_name_forms(cloud_path_match_key(path), caseless_key, true), config, caseless_key);
}

// Tarvo's own places in lower-cased normal form, each as spelled and where it really
// lies: the app-data folder (with everything in it) and the sealing key (with the files
// named after it: its lock, a key being made, keys set aside).
void add_own_place(std::vector<std::string>& places, const std::string& path) {
  std::vector<std::string> spellings{path};
  if (Result<std::string> real = platform::real_location(path)) spellings.push_back(std::move(*real));
  for (const std::string& spelled : spellings) {
    std::string form = to_lower(normalize_path(spelled));
    while (form.size() > 1 && form.back() == '/') form.pop_back();
    if (form.empty() || form == "/" || std::find(places.begin(), places.end(), form) != places.end()) continue;
    places.push_back(std::move(form));
  }
}

}  // namespace

// Kept per thread for the folder names they were found from: every listed file is judged
// against them, and finding where they really lie costs a walk of their folders.
const internal::OwnPlaces& internal::own_places() {
  thread_local std::string seen_folder, seen_key;
  thread_local bool filled = false;
  thread_local OwnPlaces cached;
  Result<std::string> folder = app_data_dir();
  std::optional<std::string> key = platform::user_seal_key_path();
  std::string folder_text = folder ? *folder : std::string();
  std::string key_text = key.value_or(std::string());
  if (!filled || folder_text != seen_folder || key_text != seen_key) {
    internal::OwnPlaces places;
    if (!folder_text.empty()) add_own_place(places.folders, folder_text);
    if (!key_text.empty()) add_own_place(places.keys, key_text);
    cached = std::move(places);
    seen_folder = std::move(folder_text);
    seen_key = std::move(key_text);
    filled = true;
  }
  return cached;
}

namespace {

// The snapshot's excluded entries (normalize_excluded_entry, those that give "" left out)
// and backup copies (lower-cased normal form), kept per thread for the last lists seen: a
// folder listing judges every entry against the same snapshot, and comparing the lists is
// far cheaper than bringing every entry to its form again for every file.
struct StateForms {
  std::vector<std::string> excluded;
  std::vector<std::string> cloud_excluded;  // the cloud entries in cloud_path_match_key's form
  std::set<std::string> backups;
};

const StateForms& state_forms(const StateSnapshot& snapshot) {
  thread_local std::vector<std::string> seen_excluded;
  thread_local std::map<std::string, std::string> seen_backups;
  thread_local bool filled = false;
  thread_local StateForms cached;
  if (!filled || seen_excluded != snapshot.excluded || seen_backups != snapshot.backups) {
    StateForms forms;
    for (const std::string& entry : snapshot.excluded) {
      if (std::string form = normalize_excluded_entry(entry); !form.empty()) forms.excluded.push_back(std::move(form));
      if (is_cloud_path(entry)) forms.cloud_excluded.push_back(cloud_path_match_key(entry));
    }
    for (const auto& [key, copy] : snapshot.backups) forms.backups.insert(to_lower(normalize_path(copy)));
    cached = std::move(forms);
    seen_excluded = snapshot.excluded;
    seen_backups = snapshot.backups;
    filled = true;
  }
  return cached;
}

bool is_registered_backup(const std::string& lower_normal, const StateSnapshot& snapshot) {
  if (snapshot.backups.empty()) return false;
  const std::set<std::string>& backups = state_forms(snapshot).backups;
  if (backups.contains(lower_normal)) return true;
  // Copies are recorded without empty components (recorded_form), and the normal form of
  // a copy whose folder's name begins or ends with "\" ("T/\a_Backup/x") has one.
  if (lower_normal.find("//") == std::string::npos) return false;
  return backups.contains(recorded_form(lower_normal));
}

}  // namespace

namespace internal {

PathForms path_forms(std::string_view path) {
  PathForms forms;
  forms.normal = normalize_path(path);
  forms.lower = to_lower(forms.normal);
  return forms;
}

bool joins_plainly(const PathForms& folder, std::string_view name) {
  // A plain ASCII name is already in normal form and cannot join with what stands before
  // the "/" (no composition or case context crosses it).
  return !name.empty() && name != "." && name != ".." && folder.normal.ends_with('/') &&
         std::all_of(name.begin(), name.end(), [](char c) { return c > 0 && c < 0x7f && c != '\\'; });
}

PathForms joined_path_forms(const PathForms& folder, std::string_view folder_spelling, std::string_view name) {
  if (!joins_plainly(folder, name)) return path_forms(std::string(folder_spelling) + std::string(name));
  PathForms forms{folder.normal + std::string(name), folder.lower};
  forms.lower.reserve(forms.normal.size());
  for (char c : name) forms.lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return forms;
}

bool is_own_place_form(std::string_view lower_normal) { return is_own_place_form(lower_normal, own_places()); }

bool is_own_place_form(std::string_view lower_normal, const OwnPlaces& places) {
  while (lower_normal.size() > 1 && lower_normal.back() == '/') lower_normal.remove_suffix(1);
  for (const std::string& folder : places.folders) {
    if (lies_at_or_below(lower_normal, folder)) return true;
  }
  for (const std::string& key : places.keys) {
    if (lower_normal.starts_with(key) && (lower_normal.size() == key.size() || lower_normal[key.size()] == '.'))
      return true;
  }
  return false;
}

bool is_excluded_cloud_path(std::string_view path, const StateSnapshot& snapshot) {
  if (snapshot.excluded.empty()) return false;
  const std::string key = cloud_path_match_key(path);
  const std::vector<std::string>& entries = state_forms(snapshot).cloud_excluded;
  return std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) { return lies_at_or_below(key, entry); });
}

bool is_excluded_form(std::string_view form, const StateSnapshot& snapshot) {
  while (!form.empty() && form.back() == '/') form.remove_suffix(1);
  if (form.empty() || snapshot.excluded.empty()) return false;
  for (const std::string& entry : state_forms(snapshot).excluded) {
    if (form == entry) return true;
    if (form.size() > entry.size() && form.starts_with(entry) && form[entry.size()] == '/') return true;
  }
  return false;
}

}  // namespace internal

namespace {

// Whether a lookup under a backslash form can succeed at all. The backslash form of an
// absolute path begins with "\", so with no such key (the common case here) every
// backslash lookup of the call is skipped; the map is ordered, so one search tells.
bool backslash_forms_possible(const std::string& normal, const PermissionMap& permissions) {
  if (!normal.starts_with('/')) return true;
  auto it = permissions.lower_bound("\\");
  return it != permissions.end() && it->first.starts_with('\\');
}

const StoredLevel* own_level(std::string_view path, const std::string& normal, const std::string& lower,
                             bool backslash_forms, const PermissionMap& permissions) {
  std::string key(path);
  if (auto* level = find_level(permissions, key)) return level;
  if (auto* level = find_level(permissions, normal)) return level;
  if (backslash_forms) {
    key = normal;
    std::replace(key.begin(), key.end(), '/', '\\');
    if (auto* level = find_level(permissions, key)) return level;
  }
  if (lower != normal) {
    if (auto* level = find_level(permissions, lower)) return level;
    if (backslash_forms) {
      key = lower;
      std::replace(key.begin(), key.end(), '/', '\\');
      if (auto* level = find_level(permissions, key)) return level;
    }
  }
  return nullptr;
}

StoredLevel inherited_level(const std::string& normal, const std::string& lower_normal, bool backslash_forms,
                            const PermissionMap& permissions, const std::vector<SharedItem>& items) {
  std::vector<size_t> slashes;
  for (size_t i = 0; i < normal.size(); ++i) {
    if (normal[i] == '/') slashes.push_back(i);
  }
  if (slashes.empty()) return Level::kYellow;

  const internal::ItemForms& forms = internal::item_forms(items);
  // Lower-casing ASCII keeps every byte in place, so the ancestors' lower-case forms are
  // prefixes of the whole path's; other texts are lower-cased one ancestor at a time.
  const bool ascii = platform::is_ascii(normal);

  // Every listed file runs this for each of its folders: the four keys are built in
  // buffers that keep their capacity.
  std::string ancestor, lower, key;
  ancestor.reserve(normal.size());
  lower.reserve(lower_normal.size());
  key.reserve(std::max(normal.size(), lower_normal.size()));
  auto lookup_both_forms = [&](const std::string& form) -> const StoredLevel* {
    if (auto* level = find_level(permissions, form)) return level;
    if (!backslash_forms) return nullptr;
    key = form;
    std::replace(key.begin(), key.end(), '/', '\\');
    return find_level(permissions, key);
  };

  // Nearest ancestor first: the text before the last "/", then before the one before it.
  for (size_t k = slashes.size(); k-- > 0;) {
    // The empty first component of an absolute path is the root folder.
    const size_t end = slashes[k] == 0 ? 1 : slashes[k];
    ancestor.assign(normal, 0, end);
    if (ascii) {
      lower.assign(lower_normal, 0, end);
    } else {
      lower = to_lower(ancestor);
    }
    if (auto* level = lookup_both_forms(ancestor)) return *level;
    if (auto* level = lookup_both_forms(lower)) return *level;
    if (forms.normals.contains(ancestor) || forms.lowers.contains(lower)) return Level::kYellow;
  }
  return Level::kYellow;
}

// Rules 5 and 6 for `path` as the file system here names it (reads_otherwise_as_named): the
// "\" kept in its names, so that every folder on the way to the file a tool opens counts,
// spelled as the disk spells it. Keys in the backslash form are left to the normal form,
// where they stand for "/".
StoredLevel stored_level_as_named(std::string_view path, const PermissionMap& permissions,
                                  const std::vector<SharedItem>& items) {
  const std::string named = normalize_path_as_named(path);
  const std::string lower = to_lower(named);
  if (const StoredLevel* level = own_level(path, named, lower, false, permissions)) return *level;
  return inherited_level(named, lower, false, permissions, items);
}

// Rules 5 and 6 for the twins of a local path whose normal form is `normal`: a level
// stored under a name holding "\" ("S/p\q") counts for the place its normal form names
// ("S/p/q") too, as the normal form of every path in "S/p\q" counts for it. So each path
// that a stored key spells with a "\" where `normal` has a "/" (the key's place as named,
// then the rest of `normal`) is judged as named, and the stricter of them and `level` is
// answered. Such a key begins with an ancestor of `normal` followed by "\": one search of
// the ordered map per ancestor finds them all.
// The keys of `permissions` that begin with `prefix`, the ordered map's range of them.
auto keys_beginning_with(const PermissionMap& permissions, const std::string& prefix) {
  auto first = permissions.lower_bound(prefix);
  auto last = first;
  while (last != permissions.end() && last->first.starts_with(prefix)) ++last;
  return std::pair{first, last};
}

StoredLevel with_backslash_twins(StoredLevel level, const std::string& normal, const PermissionMap& permissions,
                                 const std::vector<SharedItem>& items) {
  if (!normal.starts_with('/') || level == Level::kRed) return level;
  std::string prefix;
  for (size_t slash = normal.find('/', 1); slash != std::string::npos; slash = normal.find('/', slash + 1)) {
    prefix.assign(normal, 0, slash);
    prefix += '\\';
    for (auto [it, last] = keys_beginning_with(permissions, prefix); it != last; ++it) {
      const std::string joined(without_trailing_slashes(normalize_path(it->first)));
      if (!lies_at_or_below(normal, joined)) continue;
      const std::string twin =
          std::string(without_trailing_slashes(normalize_path_as_named(it->first))) + normal.substr(joined.size());
      level = stricter_level(level, stored_level_as_named(twin, permissions, items));
      if (level == Level::kRed) return level;
    }
  }
  return level;
}

// The parent folder as the path rules of this system see it; nothing for the root and
// for an empty path.
std::optional<std::string> parent_folder(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path.empty() || path == "/") return std::nullopt;
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string();
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  return parent.empty() ? std::string("/") : std::string(parent);
}

}  // namespace

RedReason internal::forced_red_rule(std::string_view path, const PathForms& forms, const StateSnapshot& snapshot,
                                    const OwnPlaces* places) {
  if (is_protected_name(path, snapshot.protected_files)) return RedReason::kProtected;
  if (is_own_place_form(forms.lower, places != nullptr ? *places : own_places())) return RedReason::kOwnFile;
  if (is_excluded_form(forms.lower, snapshot) || (is_cloud_path(path) && is_excluded_cloud_path(path, snapshot)))
    return RedReason::kExcluded;
  if (is_registered_backup(forms.lower, snapshot)) return RedReason::kBackup;
  return RedReason::kNone;
}

namespace {

// "dropbox://", "onedrive://" or "gdrive://" of a cloud path.
std::string_view cloud_scheme(std::string_view path) { return path.substr(0, path.find("://") + 3); }

// The key function of a form (core/cloud_paths.h).
using CloudKey = std::string (*)(std::string_view);
CloudKey cloud_key(internal::CloudForm form) {
  return form == internal::CloudForm::kExact ? cloud_path_exact_key : cloud_path_match_key;
}

// The levels stored under the cloud keys of one scheme, by `key_of` (one form's key); keys
// that meet in that form give the stricter of their levels. The keys stay as stored.
std::map<std::string, StoredLevel, std::less<>> cloud_levels(std::string_view scheme, const PermissionMap& permissions,
                                                             CloudKey key_of) {
  std::map<std::string, StoredLevel, std::less<>> levels;
  // The keys of one scheme stand together in the ordered map.
  for (auto it = permissions.lower_bound(std::string(scheme)); it != permissions.end() && it->first.starts_with(scheme);
       ++it) {
    auto [at, added] = levels.emplace(key_of(it->first), it->second);
    if (!added) at->second = stricter_level(at->second, it->second);
  }
  return levels;
}

}  // namespace

bool internal::has_own_level(std::string_view path, const PathForms& forms, const StateSnapshot& snapshot) {
  const PermissionMap& permissions = snapshot.permissions;
  if (is_cloud_path(path))
    return cloud_levels(cloud_scheme(path), permissions, cloud_path_match_key).contains(cloud_path_match_key(path));
  if (own_level(path, forms.normal, forms.lower, backslash_forms_possible(forms.normal, permissions), permissions))
    return true;
  if (!reads_otherwise_as_named(path)) return false;
  const std::string named = normalize_path_as_named(path);
  return own_level(path, named, to_lower(named), false, permissions) != nullptr;
}

namespace {

// resolve_with_forms, with rule 6's answer given when `inherited` is not null, and the
// backslash twins left out where `twins` says none can be stored.
StoredLevel resolve_with_forms_below(std::string_view path, const internal::PathForms& forms,
                                     const StateSnapshot& snapshot, const internal::OwnPlaces* places,
                                     const StoredLevel* inherited, bool twins = true) {
  if (internal::forced_red_rule(path, forms, snapshot, places) != RedReason::kNone) return Level::kRed;
  if (is_cloud_path(path)) return resolve_cloud_permission(path, snapshot);

  const PermissionMap& permissions = snapshot.permissions;
  const std::vector<SharedItem>& items = snapshot.items;
  const bool backslash_forms = backslash_forms_possible(forms.normal, permissions);
  const StoredLevel* own = own_level(path, forms.normal, forms.lower, backslash_forms, permissions);
  StoredLevel level = own != nullptr         ? *own
                      : inherited != nullptr ? *inherited
                                             : inherited_level(forms.normal, forms.lower, backslash_forms, permissions, items);
  // Where the normal form joins places the disk keeps apart ("p\q" and "p/q"), the file
  // opened is judged by its own folders as well, and the stricter reading counts.
  if (reads_otherwise_as_named(path)) level = stricter_level(level, stored_level_as_named(path, permissions, items));
  return twins ? with_backslash_twins(std::move(level), forms.normal, permissions, items) : level;
}

}  // namespace

StoredLevel internal::resolve_with_forms(std::string_view path, const PathForms& forms, const StateSnapshot& snapshot,
                                         const OwnPlaces* places) {
  return resolve_with_forms_below(path, forms, snapshot, places, nullptr);
}

bool internal::backslash_twins_possible_below(const PathForms& folder, const StateSnapshot& snapshot) {
  const std::string& normal = folder.normal;
  if (!normal.starts_with('/')) return true;
  std::string prefix;
  for (size_t slash = normal.find('/', 1); slash != std::string::npos; slash = normal.find('/', slash + 1)) {
    prefix.assign(normal, 0, slash);
    prefix += '\\';
    if (auto [first, last] = keys_beginning_with(snapshot.permissions, prefix); first != last) return true;
  }
  return false;
}

StoredLevel internal::inherited_level_below(const PathForms& folder, const StateSnapshot& snapshot) {
  // Rule 6 of a plainly joined entry reads only the slashes of its normal form, whether it
  // is ASCII, and the text before each slash: all of them the folder's, whatever the name.
  // So any one plain name stands for all.
  const std::string normal = folder.normal + "x";
  const std::string lower = folder.lower + "x";
  const bool backslash_forms = backslash_forms_possible(normal, snapshot.permissions);
  return inherited_level(normal, lower, backslash_forms, snapshot.permissions, snapshot.items);
}

namespace {

// Rank of strictness: lower is stricter.
int strictness(const StoredLevel& level) {
  const std::optional<Level> known = level.known();
  if (!known) return 1;  // a text that is none of the five: just above "red"
  return *known == Level::kRed ? 0 : static_cast<int>(*known) + 1;
}

bool lies_in_an_item_lexically(std::string_view normal, const std::vector<SharedItem>& items) {
  return internal::lies_within_any(normal, internal::item_forms(items).local_normals);
}

}  // namespace

StoredLevel stricter_level(const StoredLevel& a, const StoredLevel& b) {
  return strictness(b) < strictness(a) ? b : a;
}

StoredLevel internal::resolve_at_real_location(std::string_view written, const PathForms& forms,
                                               std::string_view real_path, const StateSnapshot& snapshot,
                                               const ItemRoots* roots, const OwnPlaces* places,
                                               const StoredLevel* inherited, bool twins) {
  if (written.size() > platform::kMaxOpenablePathBytes) return Level::kRed;
  StoredLevel level = resolve_with_forms_below(written, forms, snapshot, places, inherited, twins);
  if (level == Level::kRed || real_path == forms.normal) return level;
  level = stricter_level(level, resolve_with_forms(real_path, path_forms(real_path), snapshot, places));
  const std::vector<SharedItem>& items = snapshot.items;
  if (level == Level::kRed) return level;

  // A real location inside an item's own spelling is judged there already. Elsewhere it
  // may lie in an item reached through a link, whose levels are stored under its spelling,
  // or in no item at all: only then are the items' real locations needed.
  if (lies_in_an_item_lexically(real_path, items)) return level;
  std::shared_ptr<const ItemRoots> shared_roots;
  if (roots == nullptr) roots = (shared_roots = shared_item_roots(items)).get();
  for (const std::string& spelled : roots->spellings_through_items(real_path)) {
    level = stricter_level(level, resolve_with_forms(spelled, path_forms(spelled), snapshot, places));
    if (level == Level::kRed) return level;
  }
  // Items are held as the disk names them: a written path whose "\" the normal form joins
  // is looked for in them as named too.
  const bool written_in_an_item =
      lies_in_an_item_lexically(forms.normal, items) ||
      (reads_otherwise_as_named(written) && lies_in_an_item_lexically(normalize_path_as_named(written), items));
  if (written_in_an_item && !roots->contains_any(real_path)) return Level::kRed;
  return level;
}

StoredLevel resolve_permission_at(std::string_view written, std::string_view real_path, const StateSnapshot& snapshot) {
  return internal::resolve_at_real_location(written, internal::path_forms(written), real_path, snapshot, nullptr);
}

StoredLevel resolve_permission(std::string_view path, const StateSnapshot& snapshot) {
  // No file can be opened under such a text, and walking its ancestors (one per
  // component, each a copy) would cost the square of its length.
  if (path.size() > platform::kMaxOpenablePathBytes && !is_cloud_path(path)) return Level::kRed;
  const internal::PathForms forms = internal::path_forms(path);
  if (path.empty() || is_cloud_path(path)) return internal::resolve_with_forms(path, forms, snapshot);
  Result<std::string> real = platform::real_location(std::string(path));
  if (!real) return Level::kRed;
  return internal::resolve_at_real_location(path, forms, *real, snapshot, nullptr);
}

namespace {

// resolve_target_permission of `target`, a form of the target path.
StoredLevel target_level(const std::string& target, const StateSnapshot& snapshot) {
  const PermissionMap& permissions = snapshot.permissions;
  StoredLevel level = resolve_permission(target, snapshot);
  if (level != Level::kYellow) return level;

  std::string current = target;
  while (std::optional<std::string> parent = parent_folder(current)) {
    if (*parent == current) break;
    current = std::move(*parent);
    if (!platform::path_exists(current)) continue;

    const std::string normal = normalize_path(current);
    const StoredLevel* stored = find_level(permissions, current);
    if (!stored) stored = find_level(permissions, normal);
    if (!stored) stored = find_level(permissions, backslashed(normal));

    if (is_shared_root(current, snapshot.items)) return stored ? *stored : Level::kYellow;
    level = resolve_permission(current, snapshot);
    if (level != Level::kYellow) return level;
    if (stored) return Level::kYellow;
  }
  return Level::kYellow;
}

}  // namespace

StoredLevel resolve_target_permission(std::string_view path, const StateSnapshot& snapshot) {
  // Paths here use "/": the normal form stands where other systems take its backslash form.
  StoredLevel level = target_level(normalize_path(path), snapshot);
  // The target is created where the disk reads its "\" as part of a name: the folders on
  // that way count as well.
  if (level != Level::kRed && reads_otherwise_as_named(path))
    level = stricter_level(level, target_level(normalize_path_as_named(path), snapshot));
  return level;
}

namespace {

// What one form knows of a scheme's keys: the levels stored (keys that meet giving the
// stricter) and the shared items.
struct CloudKeys {
  std::map<std::string, StoredLevel, std::less<>> levels;
  std::set<std::string, std::less<>> items;

  CloudKeys(std::string_view scheme, const StateSnapshot& snapshot, CloudKey key_of)
      : levels(cloud_levels(scheme, snapshot.permissions, key_of)) {
    for (const SharedItem& item : snapshot.items) {
      if (item.path.starts_with(scheme)) items.insert(key_of(item.path));
    }
  }

  // The answer at one step of a walk: the level stored under `key`, else "yellow" where a
  // shared item is `key` (`own`: the path itself is no ancestor, and an item there gives
  // nothing); nothing when neither.
  std::optional<StoredLevel> at(std::string_view key, bool own) const {
    if (auto it = levels.find(key); it != levels.end()) return it->second;
    if (!own && items.contains(key)) return StoredLevel(Level::kYellow);
    return std::nullopt;
  }
};

}  // namespace

internal::CloudFormLevels internal::cloud_form_levels(std::string_view path, const StateSnapshot& snapshot) {
  if (!is_cloud_path(path)) return {Level::kRed, Level::kRed};
  const std::string_view scheme = cloud_scheme(path);
  const CloudKeys exact(scheme, snapshot, cloud_path_exact_key);
  const CloudKeys widest(scheme, snapshot, cloud_path_match_key);
  // The walk goes from the path to the ancestor of a single segment and ends at the first
  // step that a key meets as written. In the widest form every key met on the way counts,
  // the stricter winning: a name that meets a stored one only when folded may be another
  // item at the provider, or the same one written in another case, and neither may lift
  // the level of a folder above it (a green "Docs/Geheim/Strasse" below a red
  // "Docs/Geheim" does not open "Docs/GEHEIM/Straße", which Dropbox and OneDrive keep in
  // the red folder).
  std::optional<StoredLevel> met;
  auto with_met = [&met](const StoredLevel& exact_level) {
    return CloudFormLevels{met ? stricter_level(*met, exact_level) : exact_level, exact_level};
  };
  // Both levels when a key meets the step as written, after the widest form's answer.
  auto step_ends_walk = [&](std::string_view step, bool own) -> std::optional<CloudFormLevels> {
    if (auto level = widest.at(cloud_path_match_key(step), own)) met = met ? stricter_level(*met, *level) : *level;
    if (auto level = exact.at(step, own)) return with_met(*level);
    return std::nullopt;
  };
  const std::string key = cloud_path_exact_key(path);
  if (auto levels = step_ends_walk(key, true)) return *levels;
  for (size_t cut = key.rfind('/'); cut != std::string::npos && cut >= scheme.size(); cut = key.rfind('/', cut - 1)) {
    if (auto levels = step_ends_walk(std::string_view(key).substr(0, cut), false)) return *levels;
  }
  // The scheme with one slash has always been the shortest prefix a Drive path was
  // looked up under; a level stored there still holds for the whole Drive.
  if (scheme == "gdrive://") {
    if (const StoredLevel* level = find_level(snapshot.permissions, "gdrive:/")) return with_met(*level);
  }
  return {met ? *met : StoredLevel(Level::kRed), Level::kRed};
}

bool internal::in_active_cloud_item(std::string_view path, const std::vector<SharedItem>& items, CloudForm form) {
  const CloudKey key_of = cloud_key(form);
  // Items whose paths meet in this form may be one item at the provider: they count as
  // one, switched off when any of them is, as two stored levels that meet give the stricter.
  std::map<std::string, bool, std::less<>> switches;
  for (const SharedItem& item : items) {
    if (!is_cloud_path(item.path)) continue;
    auto [at, added] = switches.emplace(key_of(item.path), item.kiActive);
    if (!added) at->second = at->second && item.kiActive;
  }
  const std::string key = key_of(path);
  return std::any_of(switches.begin(), switches.end(),
                     [&](const auto& item) { return item.second && lies_at_or_below(key, item.first); });
}

StoredLevel resolve_cloud_permission(std::string_view path, const StateSnapshot& snapshot) {
  if (!is_cloud_path(path) || is_excluded_path(path, snapshot)) return Level::kRed;
  const internal::CloudFormLevels levels = internal::cloud_form_levels(path, snapshot);
  return stricter_level(levels.widest, levels.exact);
}

bool is_tarvo_own_path(std::string_view path) {
  return !is_cloud_path(path) && internal::is_own_place_form(internal::path_forms(path).lower);
}

bool is_excluded_path(std::string_view path, const StateSnapshot& snapshot) {
  if (internal::is_excluded_form(internal::path_forms(path).lower, snapshot)) return true;
  return is_cloud_path(path) && internal::is_excluded_cloud_path(path, snapshot);
}

bool is_backup_file(std::string_view path, const StateSnapshot& snapshot) {
  return is_registered_backup(to_lower(normalize_path(path)), snapshot);
}

bool is_in_active_item(std::string_view path, const std::vector<SharedItem>& items) {
  if (is_cloud_path(path)) {
    return internal::in_active_cloud_item(path, items, internal::CloudForm::kWidest) &&
           internal::in_active_cloud_item(path, items, internal::CloudForm::kExact);
  }
  // A local path's "\" is part of a name, as for the items themselves.
  const std::string normal = normalize_path_here(path);
  if (!internal::lies_within_any(normal, internal::item_forms(items).active_normals)) return false;

  // A link inside a shared folder may lead anywhere; what counts is where the path really
  // leads, both as given (what a tool opens) and in normal form.
  const std::shared_ptr<const internal::ItemRoots> roots = internal::shared_item_roots(items);
  for (const std::string& form : {std::string(path), normal}) {
    Result<std::string> real = platform::real_location(form);
    if (!real || !roots->contains(*real)) return false;
  }
  return true;
}

bool is_real_path_in_active_item(std::string_view real_path, const std::vector<SharedItem>& items) {
  return internal::shared_item_roots(items)->contains(real_path);
}

bool is_shared_root(std::string_view path, const std::vector<SharedItem>& items) {
  return internal::item_forms(items).normals.contains(normalize_path(path));
}

}  // namespace tarvo::core
