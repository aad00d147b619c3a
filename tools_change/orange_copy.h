// Opening the orange copy of a file for writing, for every tool that writes one. The copy
// lies beside its orange original (tools_change/copy_names.h) and is reached only through
// the safe open: an existing file of that name is replaced only when it is an orange copy
// made before, a new one is created in the opened folder and never through a link.
// Its level "green" is recorded before the copy takes its name: a copy whose level the
// state does not hold would be no copy for the next call (it is never replaced) and, with
// an AI's content in it, would be reported made while it stands there unrecorded. And a
// new copy takes its name only once it holds its whole content (written and flushed
// beside the name first), so no failed or interrupted call leaves an empty or half copy
// that a later call would take for the original's content.
//
// "Made before" means: a regular file whose own level entry in the state is "green" (the
// copy's level is stored under its own path when it is made, in its stored-key form,
// core/stored_keys.h; an entry under the path as written counts too) and whose level, judged as
// written and where it really lies, is "green". A user's own file that merely carries the
// copy's name has no such entry (at most an inherited green), so it is never overwritten.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/resolver.h"
#include "core/state_records.h"
#include "platform/copy_rights.h"
#include "platform/result.h"
#include "platform/safe_open.h"

namespace tarvo::tools_change {

// A refusal the tool answers with "⚠ " and this text.
struct CopyRefusal {
  std::string text;
};
// A failed file operation, already worded by explain_file_error("Kopie erstellen", …).
struct CopyFailure {
  std::string text;
  // Set when a new copy could not be made with its content (its content could not be had,
  // or written): the error as it came, for a tool that words a failed write of the copy
  // in its own way. Nothing is then left at the copy's name, and no level.
  std::optional<Error> filling;
};

// The content of a copy that this call makes: asked only then, at most once. An error is
// the call's CopyFailure (as `filling`).
using NewCopyContent = std::function<Result<std::string_view>()>;

// True when the state stores the level `level` for `path` itself, under one of the
// spellings the resolver looks up (as given, normal form, its backslash form, and the
// lower-case forms of those).
bool has_own_level(std::string_view path, core::Level level, const core::PermissionMap& permissions);

// Opens `copy_path` for writing (its content is not yet changed), in order:
//   - the state file's write hold (core/state_file.h) is taken, so that the level below
//     is written right after the copy is opened or made, with no other writer between;
//     an entry `snapshot` refuses below is judged once more by the state as it is under
//     that hold, since a copy another process made and recorded meanwhile is a copy;
//   - an existing entry that can be opened: it must be a regular file with its own
//     "green" entry, judged "green" and lying in an active item; otherwise
//     CopyRefusal "Kopie nicht erstellt: {copy} existiert bereits und ist keine
//     Orange-Kopie. Benenne die Datei um oder verschiebe sie, dann erneut versuchen.";
//   - nothing there: the folder (the text before the last "/") is opened, the new file's
//     real place (the folder's real path and the name) must lie in an active item and
//     must not be "red" (else the same refusal); `content` is written to a scratch file
//     in that folder and flushed; the copy's level "green" is stored (the records as
//     core::set_path_permission stores them), and only then the scratch file takes the
//     copy's name, where nothing may stand by then; when it cannot, the stored level is
//     taken back. `content` failing, or its write: CopyFailure with `filling` and the
//     text explain_file_error("Kopie erstellen", error, copy);
//   - any other failure (a folder of that name: "Is a directory"; a dangling link of that
//     name, or a copy another writer has just made: platform::name_taken_error):
//     CopyFailure with explain_file_error("Kopie erstellen", error, copy);
//   - an existing copy's level "green" is stored again (core::set_path_permission).
// When the hold cannot be had (another Tarvo process holds it past its time, or the lock
// file cannot be opened), nothing is opened or made: CopyFailure "Kopie nicht erstellt:
// {the hold's text}" ("Konnte tarvo-state.json nicht sperren: …; nichts wurde
// geschrieben"). When the level cannot be written, nothing of the copy is written and no
// new copy is left: CopyFailure "Kopie nicht eingetragen, nichts geschrieben:
// {set_path_permission's text}" ("Schreibfehler: {system text}", …).
// `created`, when given, is set to whether the copy was made by this call (it then holds
// `content`, and nothing else need be written for it to hold that). A copy made here has
// `rights` (the original's, platform::copy_rights_of with CopyUse::kChanged) from before
// its content is written; an earlier copy keeps its own.
std::variant<platform::OpenedFile, CopyRefusal, CopyFailure> open_orange_copy(const std::string& copy_path,
                                                                             const core::StateSnapshot& snapshot,
                                                                             const platform::CopyRights& rights,
                                                                             const NewCopyContent& content,
                                                                             bool* created = nullptr);

// The rights of a copy of the original `path` (judged and opened here, as any shared
// file), for a tool that has not opened it: the original's, its owner also writing
// (platform::copy_rights_of with CopyUse::kChanged); the owner's alone when it cannot be
// opened.
platform::CopyRights orange_copy_rights(const std::string& path, const core::StateSnapshot& snapshot);

}  // namespace tarvo::tools_change
