// The level the main window shows for a path: the level an AI gets for it
// (resolve_permission, judged as written and where it really lies) and, where the path is
// red whatever the user stores, why. The window draws these answers and refuses a level
// change for such a path; it never works a level out on its own, so what it shows and
// what an AI is allowed cannot drift apart. The entries of one folder are judged with
// what they share worked out once (FolderLevels), so that a listing of ten thousand
// entries stays cheap.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/level.h"
#include "core/state_records.h"

namespace tarvo::core {

namespace internal {
class ItemRoots;
}

// Why a path is red whatever level the user stores for it or above it.
enum class RedReason {
  kNone,       // the level follows what the user stores (it may still be a stored "red")
  kProtected,  // the file name matches a protected-file pattern (the user's own or a built-in one)
  kOwnFile,    // one of Tarvo's own files (core/resolver.h: is_tarvo_own_path)
  kExcluded,   // the path, or a folder above it, was taken out of Tarvo (the state's "excluded")
  kBackup,     // a registered backup copy
  kLink,       // a link whose real location lies outside the shared items, is red there,
               // or cannot be determined
  kLinkToProtected,  // a link whose own name matches no protected-file pattern, but the
                     // name of what it leads to does
};

// The reason as the pages name it: "protected", "own", "excluded", "backup", "link",
// "link_protected"; "" for kNone.
std::string_view red_reason_name(RedReason reason);

struct LevelVerdict {
  StoredLevel level;                    // exactly what resolve_permission answers
  RedReason forced = RedReason::kNone;  // kNone unless `level` is "red"
  bool own = false;                     // a level is stored for the path itself: not inherited
  bool operator==(const LevelVerdict&) const = default;
};

// The verdict for one local or cloud path: its level is resolve_permission(path,
// snapshot). A red level carries the first reason that holds for the path as written
// (protected name, own file, excluded, backup), else for where it really lies, a protected
// name there being kLinkToProtected (the name the user sees is not the protected one); a
// path red only because of where it really leads carries kLink. A stored "red" carries kNone: the
// user may change it. `own` tells whether the resolver's own-level rule finds a level
// stored for the path as written (always false for a forced red, which no stored level
// decides).
LevelVerdict resolve_level_verdict(std::string_view path, const StateSnapshot& snapshot);

// The verdicts for the entries of one listed folder, each the one resolve_level_verdict
// gives for the folder's spelling, "/" and the entry's name. The folder's forms, its real
// location and the shared items' roots are looked up once, when it is made; an entry that
// is no link lies right below the folder's real location, so only links are looked up on
// disk. Holds a reference to `snapshot`, which must outlive it.
class FolderLevels {
 public:
  FolderLevels(std::string_view folder, const StateSnapshot& snapshot);
  ~FolderLevels();

  // `name` as the folder lists it; `is_link` when the entry itself is a symbolic link.
  LevelVerdict entry(std::string_view name, bool is_link) const;

 private:
  const StateSnapshot& snapshot_;
  std::string spelling_;              // the folder as given, ending in "/"
  std::string normal_, lower_;        // the normal form of spelling_ and its lower-case form
  std::optional<std::string> real_;   // where the folder really lies; none when unknown
  bool twins_ = true;                 // a key may name a backslash twin of an entry's path
  std::shared_ptr<const internal::ItemRoots> roots_;
};

// A short text that changes whenever `snapshot` changes in something a level depends on:
// the stored levels, the shared items, the excluded paths, the backup copies and the
// protected-file settings. A listing's token carries it, so that a folder whose names
// stay the same is listed again when its levels may have changed.
std::string level_inputs_fingerprint(const StateSnapshot& snapshot);

}  // namespace tarvo::core
