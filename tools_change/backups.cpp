// make_backup_copy, backup_before_change and restore_from_backup. Where a copy goes is
// internal/backup_paths.h's arithmetic, what is recorded about it internal/backup_records.h's.
#include "tools_change/backups.h"

#include <fmt/format.h>

#include <cstdio>
#include <map>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "core/app_paths.h"
#include "core/json.h"
#include "core/path_forms.h"
#include "core/path_on_disk.h"
#include "core/resolver.h"
#include "core/shared_file.h"
#include "core/state_file.h"
#include "core/state_snapshot.h"
#include "core/stored_keys.h"
#include "core/unicode.h"
#include "platform/copy_rights.h"
#include "platform/disk_changes.h"
#include "platform/folder_way.h"
#include "platform/files.h"
#include "platform/log_line.h"
#include "platform/opened_reads.h"
#include "platform/safe_open.h"
#include "platform/safe_write.h"
#include "tools_change/content_bytes.h"
#include "tools_change/internal/backup_paths.h"
#include "tools_change/internal/backup_records.h"

namespace tarvo::tools_change {

using internal::BackupPlace;
using internal::CopyMark;
using internal::find_teal_source;
using internal::folder_mode_place;
using internal::holds_recorded_copy;
using internal::is_backup_of;
using internal::is_recorded_copy;
using internal::leaf_of;
using internal::mark_of;
using internal::parent_of;
using internal::recorded_form;
using internal::TealSource;

namespace {

bool names_nothing(const core::SharedFileDenial& denial) {
  return denial.reason == core::SharedFileRefusal::kMissing &&
         (denial.kind == ErrorKind::kNotFound || denial.kind == ErrorKind::kNotFolder);
}

// The state file's write hold, which every process takes to record a copy.
Result<core::StateWriteHold> hold_backup_records() {
  Result<std::string> state_path = core::state_file_path();
  if (!state_path) return Error(state_path.error());
  return core::hold_state_writes(*state_path);
}

// What keeps another user out of a backup folder: the words for one fact against it
// (platform/folder_way.h), said of `subject` ("er" for the folder itself, or a folder on
// the way to it).
std::string foreign_writer_text(const platform::UntrustedStep& step, const std::string& subject) {
  using Why = platform::UntrustedStep::Why;
  const auto named = [&](const char* id_kind) {
    if (step.named == std::to_string(step.named_id)) return fmt::format("{} {}", id_kind, step.named_id);
    return fmt::format("{} ({} {})", step.named, id_kind, step.named_id);
  };
  switch (step.why) {
    case Why::kFolderOwner:
      return fmt::format("{} gehoert einem anderen Benutzer (uid {})", subject, step.uid);
    case Why::kOpenToAll:
      return fmt::format("{} ist fuer alle Benutzer beschreibbar (Modus {:04o})", subject, step.mode);
    case Why::kOpenToGroup:
      return fmt::format("{} ist fuer seine Gruppe (gid {}) beschreibbar, zu der noch andere Benutzer gehoeren "
                         "(Modus {:04o})",
                         subject, step.gid, step.mode);
    case Why::kAclUser:
      return fmt::format("{} gibt in seiner ACL dem Benutzer {} Schreibrecht", subject, named("uid"));
    case Why::kAclGroup:
      return fmt::format("{} gibt in seiner ACL der Gruppe {}, zu der noch andere Benutzer gehoeren, Schreibrecht",
                         subject, named("gid"));
    case Why::kLinkOwner:
      return fmt::format("der Link {} auf dem Weg dorthin gehoert einem anderen Benutzer (uid {})", step.path, step.uid);
  }
  return subject;
}

// Why the folder `found` at a backup root is not taken over as the user's own, or
// nothing: it must be this user's, nobody else may write in it, and no other user may be
// able to swap it (or a folder above it, where it really lies) for their own, as for the
// data folder. Errors: the system's text when that cannot be looked at.
Result<std::optional<std::string>> why_not_own(const platform::OpenedFile& found) {
  Result<std::optional<platform::UntrustedStep>> writer = platform::who_else_writes(found);
  if (!writer) return writer.failure();
  if (*writer) return std::optional<std::string>(foreign_writer_text(**writer, "er"));
  Result<std::optional<platform::UntrustedStep>> way = platform::first_untrusted_step(found.real_path());
  if (!way) return way.failure();
  if (*way) {
    return std::optional<std::string>(
        fmt::format("{}, so koennte ein anderer Benutzer ihn gegen seinen eigenen austauschen",
                    foreign_writer_text(**way, fmt::format("der Ordner {} darueber", (*way)->path))));
  }
  return std::optional<std::string>();
}

// Opens the backup folder `root` (its last component inside the opened `anchor`), never
// through a link: a new one is made here, no more open than `most_open`; an existing one
// only when it already holds a recorded copy and is still the user's, so a folder of the
// user's that merely carries the name (a red one, or one never shared) is neither written
// into nor shared by the registration. A folder made here that then gets no copy is
// removed again, or it would block every later copy.
//
// Another process may have made the folder a moment ago and not yet recorded its copy in
// it. So a folder the judged state knows no copy in is decided under the state file's
// hold, by the records as they are now; and whoever makes the folder keeps that hold
// until its first copy there is recorded and in place (or the folder is gone again). No
// process decides on Tarvo's new folder before its record is written, and what counts is
// still only a recorded copy: a folder the user made, or a link, at the name never does.
// Under that hold no maker is at work, so a folder without a recorded copy that holds
// nothing, or only scratch files no running write holds and `_Backup` levels holding
// only those, is what a dead maker left. It is taken over only where a maker of this
// user's could have left it: the user's own, nobody else able to write in it or to swap
// it. Another user who may add names there could have planted a level or a copy's name
// for Tarvo to write into, or read and replace the copies later.
struct BackupRoot {
  platform::OpenedFile folder;
  bool made = false;  // made by this call: removed again when the copy fails
  std::optional<core::StateWriteHold> hold;  // held from the making until the copy is in place
};
Result<BackupRoot> open_backup_root(const platform::OpenedFile& anchor, const std::string& root,
                                    const std::string& root_key, const std::map<std::string, std::string>& backups,
                                    unsigned most_open) {
  const std::string name = leaf_of(root);
  const auto taken = [&](const std::string& reason) {
    return Error(fmt::format("Backup-Ordner erstellen: {} existiert bereits und ist kein Backup-Ordner. Benenne den "
                             "Ordner um oder verschiebe ihn, dann erneut versuchen. Grund: {}.",
                             root, reason));
  };
  const auto unjudged = [&](const std::string& error) {
    return Error(fmt::format("Backup-Ordner erstellen: {}: {}", root, error));
  };
  // A backup folder by `records`, under the key it is stored by now or the one an earlier
  // version recorded.
  const auto holds_copy = [&](const std::map<std::string, std::string>& records) {
    return holds_recorded_copy(root_key, records) || holds_recorded_copy(recorded_form(root), records);
  };
  // A recorded backup folder that is now another user's was put in the place of Tarvo's:
  // no copy goes into it.
  const auto recorded = [&](platform::OpenedFile folder) -> Result<BackupRoot> {
    Result<std::optional<platform::UntrustedStep>> writer = platform::who_else_writes(folder);
    if (!writer) return unjudged(writer.error());
    if (*writer && (*writer)->why == platform::UntrustedStep::Why::kFolderOwner) {
      return Error(fmt::format("Backup-Ordner erstellen: {}: {}; Tarvo legt dort keine Kopie ab.", root,
                               foreign_writer_text(**writer, "der Ordner")));
    }
    return BackupRoot{std::move(folder), false, std::nullopt};
  };
  // Whether the entry at the name is a backup folder by `records`; a link of that name is
  // somebody else's, whatever it leads to (open_entry_in refuses it as kInvalid; the name
  // itself is always a fit one here).
  const auto judge = [&](Result<platform::OpenedFile> found,
                         const std::map<std::string, std::string>& records) -> Result<BackupRoot> {
    if (found) {
      if (found->kind() != platform::OpenedKind::kDirectory) return taken("an dieser Stelle steht kein Ordner");
      if (!holds_copy(records)) return taken("er enthaelt Eintraege, die Tarvo nicht angelegt hat");
      return recorded(std::move(*found));
    }
    if (found.error_kind() == ErrorKind::kInvalid) return taken("an dieser Stelle steht ein symbolischer Link");
    return Error(fmt::format("Backup-Ordner erstellen: {}", found.error()));
  };
  Result<platform::OpenedFile> found = platform::open_entry_in(anchor, name, platform::OpenFor::kReading);
  if (found && found->kind() == platform::OpenedKind::kDirectory && holds_copy(backups)) {
    return recorded(std::move(*found));
  }
  if (!found && found.error_kind() != ErrorKind::kNotFound) return judge(std::move(found), backups);

  Result<core::StateWriteHold> hold = hold_backup_records();
  if (!hold) return Error(fmt::format("Backup-Ordner erstellen: {}", hold.error()));
  Result<core::StateSnapshot> now = core::cached_state_snapshot();
  if (!now) return Error(fmt::format("Backup-Ordner erstellen: {}", now.error()));
  found = platform::open_entry_in(anchor, name, platform::OpenFor::kReading);
  // A maker that died (killed, or ended by its client) before its first copy was recorded
  // left the folder with nothing in it, or only its scratch files and levels: that folder
  // is this system's own, and taken as made here. Whatever else it holds makes it the
  // user's; a folder another user could have made or filled is judged before anything in
  // it is removed.
  if (found && found->kind() == platform::OpenedKind::kDirectory && !holds_copy(now->backups)) {
    Result<std::optional<std::string>> foreign = why_not_own(*found);
    if (!foreign) return unjudged(foreign.error());
    if (*foreign) return taken(**foreign);
    Result<bool> emptied = platform::remove_scratch_leftovers_in(
        *found, [](std::string_view entry) { return entry.ends_with(internal::kBackupSuffix); });
    if (!emptied) return Error(fmt::format("Backup-Ordner erstellen: {}", emptied.error()));
    if (!*emptied) return taken("er enthaelt Eintraege, die Tarvo nicht angelegt hat");
    // Taken as made here, so no more open than one made here would be.
    if (Result<void> narrowed = platform::narrow_permission_bits(*found, most_open); !narrowed) {
      return Error(fmt::format("Backup-Ordner erstellen: {}", narrowed.error()));
    }
    return BackupRoot{std::move(*found), true, std::move(*hold)};
  }
  if (found || found.error_kind() != ErrorKind::kNotFound) return judge(std::move(found), now->backups);
  Result<platform::OpenedFile> made = platform::create_folder_in(anchor, name, most_open);
  if (!made && made.error_kind() == ErrorKind::kExists) return taken("ein anderes Programm hat ihn eben erst angelegt");
  if (!made) return Error(fmt::format("Backup-Ordner erstellen: {}", made.error()));
  return BackupRoot{std::move(*made), true, std::move(*hold)};
}

// The most open mode a backup folder standing for the share's folder `mirrored` gets: its
// permission bits, less everyone's write but the owner's (the copies are Tarvo's records,
// which nobody else replaces), and the owner's own rights, so Tarvo can write its copies
// there. A folder that cannot be looked at gives the owner's alone.
unsigned backup_folder_mode(const std::string& mirrored) {
  constexpr unsigned kOwnerAll = 0700;
  Result<platform::OpenedFile> folder = platform::open_file(mirrored, platform::OpenFor::kReading);
  if (!folder) return kOwnerAll;
  Result<unsigned> bits = platform::permission_bits_of(*folder);
  if (!bits) return kOwnerAll;
  return (*bits & 0755U) | kOwnerAll;
}

// A copy of the snapshot's items with every AI switch on: the restore is the user's own
// act, so any shared item counts as the share, active or not.
std::vector<core::SharedItem> all_items_on(std::vector<core::SharedItem> items) {
  for (core::SharedItem& item : items) item.kiActive = true;
  return items;
}

}  // namespace

Result<std::optional<std::string>> make_backup_copy(const std::string& path, const core::StateSnapshot& snapshot,
                                                    std::optional<std::string_view> content,
                                                    const platform::OpenedFile* opened) {
  using Copy = std::optional<std::string>;
  // Records are kept under the place the path names (core/stored_keys.h); those of
  // earlier versions under the path as written, empty levels dropped.
  const std::string original_key = core::stored_key_form(path, snapshot.items);
  if (core::is_backup_file(path, snapshot) || core::is_backup_file(recorded_form(path), snapshot) ||
      core::is_backup_file(original_key, snapshot))
    return Copy();

  std::optional<TealSource> source = find_teal_source(path, snapshot.permissions);
  // The file the change holds is the one copied; only a caller without one has it opened
  // here, and a path that leads nowhere has no original to keep.
  std::optional<core::OpenedSharedFile> own;
  if (!opened) {
    if (!source && !platform::path_exists(path)) return Copy();
    auto reached = core::open_shared_file(path, snapshot, platform::OpenFor::kReading);
    if (const auto* denial = std::get_if<core::SharedFileDenial>(&reached)) {
      if (!platform::path_exists(path) ||
          names_nothing(*denial)) {
        return Copy();
      }
      if (!source) return Copy();
      auto refused = [&] { return Error(fmt::format("Backup lesen: Zugriff verweigert: {}", path)); };
      return core::answer_denial<Error>(*denial, {refused, refused, [](const core::SharedFileDenial& missing) {
                                                   return Error(fmt::format("Backup lesen: {}", missing.detail));
                                                 }});
    }
    own.emplace(std::move(std::get<core::OpenedSharedFile>(reached)));
    opened = &own->file;
  }
  const platform::OpenedFile& original = *opened;

  // Written where the path as given puts it; a link leading into a teal folder from a
  // place without a level is backed up by where it leads.
  std::string named = path;
  if (!source) {
    source = find_teal_source(original.real_path(), snapshot.permissions);
    if (!source) return Copy();
    named = original.real_path();
  }

  BackupPlace place;
  if (source->folder) {
    std::optional<BackupPlace> folder_place = folder_mode_place(source->normal, *source->folder);
    if (!folder_place) {
      if (!backup_root_of(*source->folder)) {
        return Error("Backup-Ordner erstellen: neben dem Wurzelordner ist kein Platz fuer einen Backup-Ordner");
      }
      return Error(fmt::format("Backup-Ordner erstellen: kein Dateiname unter {}", *source->folder));
    }
    place = std::move(*folder_place);
  } else {
    place.path = file_mode_backup_path(named);
    place.anchor = parent_of(named);
    place.name = leaf_of(place.path);
  }

  Result<platform::OpenedFile> anchor = platform::open_file(place.anchor, platform::OpenFor::kReading);
  if (!anchor) return Error(fmt::format("Backup-Ordner erstellen: {}", anchor.error()));
  // Beside the original means in the folder that really holds it, or (for a link) in the
  // share where the link lies; a shared single file has its copy beside it.
  if (!source->folder && anchor->real_path() != parent_of(original.real_path()) &&
      !core::is_real_path_in_active_item(anchor->real_path(), snapshot.items)) {
    return Error(fmt::format("Backup-Ordner erstellen: Zugriff verweigert: {}", place.anchor));
  }
  std::string bytes;
  if (content) {
    bytes = std::string(*content);
  } else {
    Result<std::string> read = platform::read_opened_file(original);
    if (!read) return Error(fmt::format("Backup lesen: {}", read.error()));
    bytes = std::move(*read);
  }

  const std::string copy_key = core::stored_key_form(place.path, snapshot.items);
  std::optional<std::string> root_key;
  std::optional<BackupRoot> root;
  // Each backup folder is no more open than the folder of the share it stands for, so a
  // copy is never reachable by anyone the original's folders keep out.
  std::vector<unsigned> modes;
  for (const std::string& mirrored : place.mirrored) modes.push_back(backup_folder_mode(mirrored));
  if (place.teal_folder) {
    const std::string root_path = *backup_root_of(*place.teal_folder);
    root_key = core::stored_key_form(root_path, snapshot.items);
    Result<BackupRoot> opened_root = open_backup_root(*anchor, root_path, *root_key, snapshot.backups, modes.front());
    if (!opened_root) return Error(opened_root.error());
    root.emplace(std::move(*opened_root));
  }
  const auto failed = [&](std::string text) -> Result<Copy> {
    if (root && root->made) (void)platform::remove_entry_in(*anchor, place.folders.front());
    return Error(std::move(text));
  };
  Result<platform::OpenedFile> folder =
      root ? platform::make_folders_in(root->folder, std::span(place.folders).subspan(1), std::span(modes).subspan(1))
           : platform::make_folders_in(*anchor, {});
  if (!folder) return failed(fmt::format("Backup-Ordner erstellen: {}", folder.error()));

  // Only a copy this system recorded is overwritten: a file of the user's that merely
  // carries the backup's name, even one with its own teal entry, or a link planted there
  // is left alone. Another process's copy takes its name only once its record is written,
  // so a copy the judged state does not know yet is told by the records as they are now.
  const auto recorded_in = [&](const std::map<std::string, std::string>& records) {
    return is_recorded_copy(copy_key, records) || is_recorded_copy(recorded_form(place.path), records);
  };
  const auto recorded_now = [&] {
    Result<core::StateSnapshot> now = core::cached_state_snapshot();
    return now && recorded_in(now->backups);
  };
  Result<platform::OpenedFile> existing = platform::open_entry_in(*folder, place.name, platform::OpenFor::kReading);
  if (existing || existing.error_kind() != ErrorKind::kNotFound) {
    const bool earlier_copy = existing && existing->kind() == platform::OpenedKind::kFile &&
                              (recorded_in(snapshot.backups) || recorded_now());
    if (!earlier_copy) {
      return failed(fmt::format("Backup schreiben: {} existiert bereits und ist keine Backup-Kopie. Benenne die Datei "
                                "um oder verschiebe sie, dann erneut versuchen.",
                                place.path));
    }
  }
  // The new copy takes the place only once it is recorded: an earlier copy there stays the
  // very file its record names until then, so a failed record loses no earlier backup.
  // It is no more open than the original, whatever an earlier copy had.
  const platform::CopyRights kept = platform::copy_rights_of(original, platform::CopyUse::kKept);
  Result<platform::StagedFile> staged =
      platform::stage_file_in(*folder, place.name, bytes, platform::StagedName::kReplaces, &kept);
  if (!staged) return failed(fmt::format("Backup schreiben: {}", staged.error()));

  // A copy the state does not record is not red for the AI: the change would then go on
  // with a copy the AI may write over and the user's restore cannot find. So the copy
  // goes again (the staged file with `staged`, a folder made for it with `failed`) and the
  // change is refused.
  internal::CopyRecord record{original_key, copy_key, CopyMark{staged->identity(), sha256_hex(bytes)}, std::nullopt, {}};
  if (place.teal_folder) {
    record.backup_root = root_key;
    record.teal_folder = *place.teal_folder;
  }
  // Recorded and put in place as one step among the processes: of two changes of one file
  // at once, each records the copy it writes, and the copy at the name must be the one the
  // last record names, or the restore would refuse it as replaced.
  Result<core::StateWriteHold> placing = hold_backup_records();
  if (!placing) {
    return failed(fmt::format("Backup nicht eingetragen, Kopie wieder entfernt: Schreibfehler: {}", placing.error()));
  }
  if (Result<void> recorded = internal::record_copy(record); !recorded) {
    return failed(fmt::format("Backup nicht eingetragen, Kopie wieder entfernt: {}", recorded.error()));
  }
  // Recorded but not in place: the record's mark then names no file, so the earlier copy
  // (still whole at its place) is not put back by a restore until a later backup records
  // afresh; a copy whose identity its record does not vouch for is never restored.
  if (Result<platform::FileIdentity> placed = staged->put_in_place(); !placed) {
    return failed(fmt::format("Backup schreiben: {}", placed.error()));
  }
  platform::write_log_line(fmt::format("[TARVO BACKUP] {} -> {}\n", path, place.path));
  return Copy(place.path);
}

Result<std::optional<std::string>> backup_before_change(const std::string& path, const platform::OpenedFile& opened,
                                                        const core::StateSnapshot& snapshot) {
  return make_backup_copy(path, snapshot, std::nullopt, &opened);
}

Result<std::string> restore_from_backup(const std::string& original) {
  Result<std::string> state_path = core::state_file_path();
  if (!state_path) return Error(state_path.error());
  if (!platform::path_exists(*state_path)) return Error("tarvo-state.json nicht gefunden");
  Result<std::string> text = platform::read_file(*state_path);
  if (!text) return Error(fmt::format("Lesefehler: {}", text.error()));
  Result<core::Json> state = core::parse_json(*text);
  if (!state) return Error(fmt::format("JSON: {}", state.error()));

  std::string slashed = original;
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  // The key as the backup writes it; else the lower-cased one of earlier versions.
  const core::Json* backups = state->is_object() ? core::json_object(*state, "backups") : nullptr;
  const std::string* copy =
      backups ? core::json_text(*backups, core::stored_key_form(original, core::shared_items_from_json(*state))) : nullptr;
  if (!copy && backups) copy = core::json_text(*backups, recorded_form(slashed));
  if (!copy && backups) copy = core::json_text(*backups, core::to_lower(slashed));
  if (!copy) return Error(fmt::format("Kein Backup gefunden fuer: {}", original));
  // Records are kept in NFC; the files are reached by the names they have on disk.
  const std::string copy_on_disk = core::path_on_disk(*copy).path;
  const std::string original_on_disk = core::path_on_disk(original).path;
  // A copy without a mark was recorded by an earlier version, under a lower-cased key
  // that also names other spellings of the name: it counts only for this very file.
  Result<std::optional<CopyMark>> mark = mark_of(*state, recorded_form(*copy));
  const bool unmarked = mark && !*mark;
  if (!platform::path_exists(copy_on_disk)) return Error(fmt::format("Backup-Datei existiert nicht: {}", *copy));
  if (!platform::path_exists(original_on_disk)) return Error(fmt::format("Original-Datei existiert nicht: {}", original));

  Result<core::StateSnapshot> snapshot = core::cached_state_snapshot();
  if (!snapshot) return Error(snapshot.error());
  core::StateSnapshot share = *snapshot;
  share.items = all_items_on(std::move(share.items));

  // The original: judged on what was opened, and replaced by a rename inside the folder it
  // really lies in, so no link can carry the content out of the share or over a red file.
  auto refused = [&] {
    return Error(fmt::format("Original ueberschreiben: Zugriff verweigert (gesperrt oder ausserhalb der Freigabe): {}",
                             original));
  };
  auto opened = core::open_shared_file_or<Error>(original_on_disk, share, platform::OpenFor::kReading,
                                                 {refused, refused, [](const core::SharedFileDenial& missing) {
                                                    return Error(fmt::format("Original ueberschreiben: {}", missing.detail));
                                                  }});
  if (auto* answer = std::get_if<Error>(&opened)) return std::move(*answer);
  const platform::OpenedFile& target = std::get<core::OpenedSharedFile>(opened).file;
  if (target.kind() != platform::OpenedKind::kFile) {
    return Error(fmt::format("Original ueberschreiben: Not a regular file"));
  }
  if (unmarked && !is_backup_of(*copy, original) && !is_backup_of(*copy, target.real_path())) {
    return Error(fmt::format("Kein Backup gefunden fuer: {}", original));
  }
  // The copy: the name recorded, never a link put in its place, beside the original or
  // inside the share.
  Result<platform::OpenedFile> copy_folder = platform::open_file(parent_of(copy_on_disk), platform::OpenFor::kReading);
  if (!copy_folder) return Error(fmt::format("Backup lesen: {}", copy_folder.error()));
  Result<platform::OpenedFile> backup =
      platform::open_entry_in(*copy_folder, leaf_of(copy_on_disk), platform::OpenFor::kReading);
  if (!backup) return Error(fmt::format("Backup lesen: {}", backup.error()));
  if (parent_of(backup->real_path()) != parent_of(target.real_path()) &&
      !core::is_real_path_in_active_item(backup->real_path(), share.items)) {
    return Error(fmt::format("Backup lesen: Die Backup-Datei liegt in keinem freigegebenen Ordner: {}", *copy));
  }
  Result<std::string> bytes = platform::read_opened_file(*backup);
  if (!bytes) return Error(fmt::format("Backup lesen: {}", bytes.error()));
  // A marked copy must still be the file written then, with the bytes written then: a
  // copy replaced or rewritten meanwhile (by anyone but the backup) is never put back.
  if (!unmarked) {
    Result<platform::OpenedMetadata> now = platform::opened_metadata(*backup);
    if (!now) return Error(fmt::format("Backup lesen: {}", now.error()));
    if (!mark || now->identity != (*mark)->identity || sha256_hex(*bytes) != (*mark)->sha256) {
      return Error(fmt::format(
          "Backup lesen: Die Backup-Datei wurde nach dem Backup veraendert oder ersetzt und wird nicht "
          "zurueckgeschrieben: {}",
          *copy));
    }
  }

  const std::string real_folder = parent_of(target.real_path());
  Result<platform::OpenedFile> folder = platform::open_file(real_folder, platform::OpenFor::kReading);
  if (!folder) return Error(fmt::format("Original ueberschreiben: {}", folder.error()));
  if (folder->real_path() != real_folder) {
    return Error(fmt::format("Original ueberschreiben: Der Ordner wurde waehrend der Wiederherstellung veraendert: {}",
                             original));
  }
  if (auto written = platform::replace_file_in(*folder, leaf_of(target.real_path()), *bytes); !written) {
    return Error(fmt::format("Original ueberschreiben: {}", written.error()));
  }
  std::fputs(
      platform::log_line_text(fmt::format("[TARVO BACKUP] Wiederhergestellt: {} <- {}\n", original, *copy)).c_str(),
      stdout);
  std::fflush(stdout);
  return fmt::format("Original wiederhergestellt aus Backup:\n{} <- {}", original, *copy);
}

}  // namespace tarvo::tools_change
