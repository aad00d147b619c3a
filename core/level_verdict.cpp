// The window's level verdicts: the resolver's level with the reason of a red one.
#include "core/level_verdict.h"

#include <fmt/format.h>

#include <cstdint>

#include "core/cloud_paths.h"
#include "core/internal/active_roots.h"
#include "core/internal/resolver_forms.h"
#include "core/resolver.h"
#include "platform/real_path.h"

namespace tarvo::core {
namespace {

// The reason of a red level judged as written (`forms`) and where the path really lies.
// `twins` as for internal::resolve_at_real_location.
LevelVerdict verdict_at(std::string_view written, const internal::PathForms& forms, const std::string& real,
                        const StateSnapshot& snapshot, const internal::ItemRoots* roots, bool twins = true) {
  LevelVerdict verdict{
      internal::resolve_at_real_location(written, forms, real, snapshot, roots, nullptr, nullptr, twins)};
  // A stored text that is none of the five levels does not equal kRed, so it leaves with no forced
  // reason.
  if (verdict.level == Level::kRed) {
    verdict.forced = internal::forced_red_rule(written, forms, snapshot);
    // When the real location equals the normal form, a second look would only repeat the test just
    // made.
    if (verdict.forced == RedReason::kNone && real != forms.normal) {
      verdict.forced = internal::forced_red_rule(real, internal::path_forms(real), snapshot);
      // Its own name matched no pattern above: the protected name is its target's.
      if (verdict.forced == RedReason::kProtected) verdict.forced = RedReason::kLinkToProtected;
      // Not red as written: the red comes from where the path leads, which no level stored
      // under this spelling can change.
      if (verdict.forced == RedReason::kNone && internal::resolve_with_forms(written, forms, snapshot) != Level::kRed) {
        // Both name tests found nothing and the path as written is not red, so only its real
        // location can have made it so. A path already red as written keeps kNone, since there a
        // stored level decides.
        verdict.forced = RedReason::kLink;
      }
    }
  }
  // A forced reason short-circuits the lookup, so own stays false even if a level is stored for
  // this very path.
  verdict.own = verdict.forced == RedReason::kNone && internal::has_own_level(written, forms, snapshot);
  return verdict;
}

// The 64-bit FNV-1a hash: each byte is xored in before the multiplication, so the order of the
// bytes counts as well as their values. The result tells states apart by chance, not with
// certainty.
class Fnv {
 public:
  void add(std::string_view text) {
    // Length first, so that ("ab","c") and ("a","bc") differ.
    mix_number(text.size());
    for (unsigned char byte : text) mix(byte);
  }
  void add(bool flag) { mix(flag ? 1 : 0); }
  uint64_t value() const { return hash_; }

 private:
  void mix(unsigned char byte) { hash_ = (hash_ ^ byte) * 1099511628211ull; }
  void mix_number(size_t n) {
    // Lowest byte first, whatever the machine's byte order: a length of 258 feeds 2, 1 and then
    // six zeros.
    for (int i = 0; i < 8; ++i) mix(static_cast<unsigned char>(n >> (8 * i)));
  }
  uint64_t hash_ = 14695981039346656037ull;
};

}  // namespace

std::string_view red_reason_name(RedReason reason) {
  switch (reason) {
    case RedReason::kNone: return "";
    case RedReason::kProtected: return "protected";
    case RedReason::kOwnFile: return "own";
    case RedReason::kExcluded: return "excluded";
    case RedReason::kBackup: return "backup";
    case RedReason::kLink: return "link";
    case RedReason::kLinkToProtected: return "link_protected";
  }
  // Reached only by a value outside the enumeration, since every enumerator returns above.
  return "";
}

LevelVerdict resolve_level_verdict(std::string_view path, const StateSnapshot& snapshot) {
  // An overlong local path is red before its forms are built or the disk is asked, and carries no
  // reason. Cloud paths are exempt because they are never looked up on disk.
  if (path.size() > platform::kMaxOpenablePathBytes && !is_cloud_path(path)) return {Level::kRed};
  const internal::PathForms forms = internal::path_forms(path);
  // Neither an empty nor a cloud path has a place on this disk, so the rules are applied to the
  // text alone and kLink cannot result.
  if (path.empty() || is_cloud_path(path)) {
    LevelVerdict verdict{internal::resolve_with_forms(path, forms, snapshot)};
    if (verdict.level == Level::kRed) verdict.forced = internal::forced_red_rule(path, forms, snapshot);
    verdict.own = verdict.forced == RedReason::kNone && internal::has_own_level(path, forms, snapshot);
    return verdict;
  }
  Result<std::string> real = platform::real_location(std::string(path));
  // A location that cannot be determined counts as red, never as the level the spelling alone
  // would give.
  if (!real) return {Level::kRed, RedReason::kLink};
  return verdict_at(path, forms, *real, snapshot, nullptr);
}

// The spelling always ends in exactly the slash entry() relies on when it appends a name: "/a"
// becomes "/a/", while "/a/" stays as it is.
FolderLevels::FolderLevels(std::string_view folder, const StateSnapshot& snapshot)
    : snapshot_(snapshot),
      spelling_(!folder.empty() && folder.back() == '/' ? std::string(folder) : std::string(folder) + "/"),
      roots_(internal::shared_item_roots(snapshot.items)) {
  internal::PathForms forms = internal::path_forms(spelling_);
  normal_ = std::move(forms.normal);
  lower_ = std::move(forms.lower);
  // On failure real_ stays empty, and entry() then looks up every name on disk instead of only the
  // links.
  if (Result<std::string> real = platform::real_location(spelling_)) real_ = std::move(*real);
  twins_ = internal::backslash_twins_possible_below({normal_, lower_}, snapshot);
}

FolderLevels::~FolderLevels() = default;

LevelVerdict FolderLevels::entry(std::string_view name, bool is_link) const {
  const std::string path = spelling_ + std::string(name);
  if (path.size() > platform::kMaxOpenablePathBytes) return {Level::kRed};
  const internal::PathForms folder_forms{normal_, lower_};
  const internal::PathForms forms = internal::joined_path_forms(folder_forms, spelling_, name);
  std::string real;
  // The shortcut below holds only for an entry that is no link in a folder whose real location is
  // known; a link may lead anywhere.
  if (is_link || !real_) {
    Result<std::string> found = platform::real_location(path);
    if (!found) return {Level::kRed, RedReason::kLink};
    real = std::move(*found);
  } else {
    // The root already ends in a slash, so "etc" below it gives "/etc" and not "//etc".
    real = *real_ == "/" ? "/" + std::string(name) : *real_ + "/" + std::string(name);
  }
  // Twins are ruled out only if the folder allows none and the name joins plainly; either doubt
  // alone keeps them in the judgement.
  return verdict_at(path, forms, real, snapshot_, roots_.get(), twins_ || !internal::joins_plainly(folder_forms, name));
}

std::string level_inputs_fingerprint(const StateSnapshot& snapshot) {
  Fnv hash;
  // The explicit string_view matters: a bare literal would convert to bool and pick the other
  // overload. The section names keep lists apart: without them, and with no backups, "a" as the
  // only exclusion would hash like "a" as the only pattern.
  hash.add(std::string_view("permissions"));
  for (const auto& [path, level] : snapshot.permissions) {
    hash.add(path);
    hash.add(level.text());
  }
  hash.add(std::string_view("items"));
  for (const SharedItem& item : snapshot.items) hash.add(item.path);
  hash.add(std::string_view("excluded"));
  for (const std::string& entry : snapshot.excluded) hash.add(entry);
  hash.add(std::string_view("backups"));
  // Only the copy's path is hashed, so a change to the original's path alone leaves the
  // fingerprint as it was.
  for (const auto& [original, copy] : snapshot.backups) hash.add(copy);
  hash.add(std::string_view("protected"));
  for (const std::string& pattern : snapshot.protected_files.patterns) hash.add(pattern);
  hash.add(snapshot.protected_files.useDefaults);
  return fmt::format("{:016x}", hash.value());
}

}  // namespace tarvo::core
