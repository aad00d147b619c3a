// The copy kept before a "teal" file is changed, and putting it back. One backup per
// original: every change of a teal file first overwrites its backup with the content the
// file has just then; the state's "backups" records original -> copy (keys spelled as the
// path is, as levels are; lower-cased keys of earlier versions are still read), its
// "backup_marks" records copy -> {"device", "inode", "sha256"} of what was written, and
// every copy (and a registered backup folder) gets the level "teal", while the resolver
// keeps each recorded copy "red" for the AI. A move or rename carries both records with
// the moved entry (core/moved_records.h: carry_backups). Two places, both joined with "/":
//   - file mode (the file has its own "teal" entry): beside the original,
//     /k/Angebot.docx -> /k/Angebot_Backup.docx;
//   - folder mode (an ancestor F is "teal"): a sibling folder F_Backup of F, each folder
//     level on the way suffixed too, /p/Ebene 1/Birne.docx -> /p_Backup/Ebene 1_Backup/
//     Birne_Backup.docx; that folder becomes a shared item of its own.
// The original is read through the safe open, judged on what was opened; the copy is
// written below an opened folder without following links (platform/safe_write.h).
// The restore runs in the desktop app; the two meet only through tarvo-state.json.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/state_records.h"
#include "platform/result.h"
#include "platform/safe_open.h"

namespace tarvo::tools_change {

// The backup name of a file name: the stem, "_Backup", the extension part, with the
// stem/extension rule of the orange copy (README -> README_Backup, .gitignore ->
// .gitignore_Backup, archiv.tar.gz -> archiv.tar_Backup.gz).
std::string backup_file_name(std::string_view name);

// The file-mode backup of `path`: backup_file_name of its last component, in its folder
// as written.
std::string file_mode_backup_path(std::string_view path);

// The folder-mode backup of the normal-form path `normal` below its "teal" ancestor
// `folder` (a normal-form prefix of `normal`): folder's parent / folder's name + "_Backup"
// / each folder level of the rest + "_Backup" / backup_file_name of the rest's last
// component. Empty folder levels ("a//b") name no folder and are skipped. Nothing when
// `folder` is the root "/" or empty (no place beside it) or `normal` has nothing below it.
std::optional<std::string> folder_mode_backup_path(std::string_view normal, std::string_view folder);

// The backup root of a "teal" folder: its parent joined with its name + "_Backup";
// nothing for "/" or "".
std::optional<std::string> backup_root_of(std::string_view folder);

// Keeps a copy of the file at `path` before it is changed, judged by `snapshot` (the state
// the change was judged with: its levels, items and backup records), in this order:
//   1. a recorded backup copy (core::is_backup_file): Ok(nothing);
//   2. the teal source: the path's own entry is "teal" (under its normal form N, N lower-
//      cased, N's backslash form, that lower-cased): file mode; else the nearest ancestor
//      of N with such an entry (the root "/" last): folder mode. None for the path as
//      written: the same search on the real path of the opened file (a link into a teal
//      folder is backed up like the file it leads to). None at all: Ok(nothing);
//   3. the original is `opened`, the file the change has opened and judged; without it
//      the path is opened through core::open_shared_file: nothing there ("No such file
//      or directory", "Not a directory"): Ok(nothing); judged "red" or outside every
//      active item: Err "Backup lesen: Zugriff verweigert: {path}"; another failure: Err
//      "Backup lesen: {system text}";
//   4. the backup path B (above); a teal root "/": Err "Backup-Ordner erstellen: neben dem
//      Wurzelordner ist kein Platz fuer einen Backup-Ordner";
//   5. the bytes: `content` when given, else the original's whole content: Err "Backup
//      lesen: {}" ("Is a directory" for a folder);
//   6. B's folder is opened and its missing levels created, never through a link: Err
//      "Backup-Ordner erstellen: {}" (file mode: the original's folder must lie in an
//      active item, "Backup-Ordner erstellen: Zugriff verweigert: {folder}"). Folder
//      mode: the root and each level are made no more open than the folder of the share
//      each stands for (the teal folder for the root, its folder of the same path for a
//      level): its permission bits without write for group and others, with the owner's
//      own rights, narrowed further by the umask. A recorded root that belongs to another
//      user now is not written into: Err "Backup-Ordner erstellen: {root}: der Ordner
//      gehoert einem anderen Benutzer (uid {n}); Tarvo legt dort keine Kopie ab.". An
//      existing backup root (a link included) that holds no recorded copy is somebody
//      else's folder and is neither used nor registered: Err "Backup-Ordner erstellen:
//      {root} existiert bereits und ist kein Backup-Ordner. Benenne den Ordner um oder
//      verschiebe ihn, dann erneut versuchen. Grund: {reason}." (a link, no folder, it
//      holds entries Tarvo did not make, it is another user's, another user may write in
//      it by its mode bits or ACL, the sticky bit excusing nothing, or a folder above it
//      lets another user swap it: platform::who_else_writes, first_untrusted_step);
//      except a folder of the user's that nobody else can write or swap and that holds
//      nothing else than what a maker that died before recording its copy left (nothing,
//      its scratch files, `_Backup` levels of the user's holding only those:
//      platform::remove_scratch_leftovers_in), which is emptied, narrowed to the mode a
//      new root gets and counts as made here; the user's own folders, empty or not, are
//      never removed. A root made here is removed again when a later step fails. A root that `snapshot` knows no copy in is judged, and a
//      missing one made, under the state file's lock (core::hold_state_writes) by the
//      records as they are then; the maker holds that lock until its copy is recorded and
//      in place, so another process's first copy in the same folder counts for this one.
//      The lock not got: Err "Backup-Ordner erstellen: {the hold's text}";
//   7. B replaced atomically: Err "Backup schreiben: {}". An existing entry at B that is
//      not a recorded copy (a value of "backups", compared exactly, in `snapshot` or in
//      the state as it is now: another process's copy takes its name only once recorded),
//      a link or a user's own teal file included, is never replaced: Err "Backup
//      schreiben: {B} existiert bereits und ist keine Backup-Kopie. Benenne die Datei um
//      oder verschiebe sie, dann erneut versuchen.";
//   8. "[TARVO BACKUP] {path} -> {B}\n" on standard error;
//   9. in one write of tarvo-state.json (internal/backup_records.h), or none: B's level
//      "teal"; "backups"[stored-key form of path] = stored-key form of B, and
//      "backup_marks"[stored-key form of B] = the identity of the file written and the
//      SHA-256 of its bytes, the stored-key form being where the path really lies, every
//      "//", "." and ".." resolved (core/stored_keys.h: "S//a" is recorded as "S/a", as
//      the system opens it; the checks of steps 1, 6 and 7 use that form, and the
//      recorded form of earlier versions, the normal form without empty levels, as
//      well); the backup root is registered in that form too; a lower-cased key of an
//      earlier version naming the same copy
//      is removed; a missing "backups" (or "backup_marks") is created; in folder mode the
//      backup root registered as a shared folder (item, "root_folders" when that list
//      exists, every project holding the teal folder, level "teal" unless a stricter
//      level is stored for it in any spelling). That write and B's rename are one hold
//      of the state file's lock, so of two changes of one file at once the copy at B is
//      the one the last record names. When that write fails (the state file's
//      lock not got within its time among the causes, or "backups" no object), the copy
//      is removed again (with a backup root made by this call), since an unrecorded copy
//      would not be red for the AI: Err "Backup nicht eingetragen, Kopie wieder entfernt:
//      {}". A copy that replaced an earlier one is removed all the same; the original
//      still holds what it held, as the change does not go on;
//  10. Ok(B).
Result<std::optional<std::string>> make_backup_copy(const std::string& path, const core::StateSnapshot& snapshot,
                                                    std::optional<std::string_view> content = std::nullopt,
                                                    const platform::OpenedFile* opened = nullptr);

// make_backup_copy of the file the change has opened, without content: the step every
// changing tool runs before it changes an existing teal file (installed into
// core/backup_hook.h at start-up).
Result<std::optional<std::string>> backup_before_change(const std::string& path, const platform::OpenedFile& opened,
                                                        const core::StateSnapshot& snapshot);

// The desktop command "restore_from_backup": copies the recorded backup of `original`
// back over it. The key is the stored-key form of `original` (core/stored_keys.h); when
// there is none, the recorded form of `original` with every "\" turned into "/"; when
// there is none either, that text lower-cased (as earlier versions keyed it).
// Answers "Original wiederhergestellt aus Backup:\n{original} <- {B}" (and prints
// "[TARVO BACKUP] Wiederhergestellt: {original} <- {B}\n" to standard output), or one of:
//   - the error of core::state_file_path; "tarvo-state.json nicht gefunden";
//     "Lesefehler: {}"; "JSON: {}";
//   - "Kein Backup gefunden fuer: {original}" (no such member, not a text, or an
//     unmarked copy, recorded by an earlier version under a lower-cased key, that is not
//     this very file's backup — beside it or in one of its folders' backup folders, for
//     the path as given or as really opened — but another spelling's);
//   - "Backup-Datei existiert nicht: {B}"; "Original-Datei existiert nicht: {original}"
//     (nothing is created);
//   - "Backup lesen: {}": the copy's last component is a link, it is no regular file, it
//     lies in no shared item, or it cannot be read; "Backup lesen: Die Backup-Datei wurde
//     nach dem Backup veraendert oder ersetzt und wird nicht zurueckgeschrieben: {B}"
//     when its mark (identity or digest) no longer matches or is unreadable (a copy
//     recorded before copies were marked has none and is put back as it is);
//   - "Original ueberschreiben: {}": the original is "red" (protected, excluded, a
//     backup copy, or reached through a link out of the share) or lies in no shared
//     item (AI switch on or off), is no regular file, or the write fails.
// The original is replaced atomically (scratch file, flush, rename), so a failed restore
// leaves it as it was; the state, the levels and the copy stay unchanged.
Result<std::string> restore_from_backup(const std::string& original);

}  // namespace tarvo::tools_change
