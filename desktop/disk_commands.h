// Changes on disk that the user makes from the main window: delete, rename and move a
// file or folder. They act on the user's own files from the user's own window, so no
// level, policy, activity log or delete log applies; the page keeps its own state in
// step. The rename carries the records that protect the item (its levels, exclusions and
// backup records) in tarvo-state.json itself, written before the item moves, because every
// AI reads that file and not the page. Paths are used as the page sends them (no NFC, no
// change of separators).
//
// Linux: EBUSY is the only "in use" error (Linux deletes and renames open files), so it
// alone is retried. Links are acted on as links: deleting or moving a link never touches
// its target. An entry "exists" when anything stands at the path itself, a dangling link
// included, so such a link can be deleted and renamed too.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tarvo::desktop {

// delete_from_disk: starts a detached thread running delete_path_with_retry on a copy of
// `path` and answers at once; the outcome reaches standard error only. Writes
// "[TARVO] Loesch-Auftrag gestartet (Hintergrund): <path>" to stderr.
// Errors: "Pfad existiert nicht: <path>"; "Pfad kann nicht geloescht werden: <path>" for
// a path whose last component is "." or ".." or that has none ("/"), because such a text
// names the folder above (or the root) rather than an entry the user picked.
Result<void> delete_from_disk(const std::string& path);

// The body of the deletion thread: up to 30 attempts one second apart while the system
// answers EBUSY. A folder is removed with everything in it (links inside removed as
// links); anything else, a link to a folder included, is removed alone. Writes to stderr:
//   "[TARVO] Von Festplatte geloescht (Versuch <n>): <path>"            on success
//   "[TARVO] Loeschen Versuch <n>/30: <path> (OS <errno>)"             retry n = 1..3 and every fifth
//   "[TARVO] Loeschen endgueltig fehlgeschlagen nach <n> Versuchen: <path> — <system text>"
// `wait` stands in for the one-second sleep in tests.
using Wait = std::function<void(std::chrono::milliseconds)>;
void delete_path_with_retry(const std::string& path, const Wait& wait = {});

// rename_on_disk: renames `old_path` to its parent folder joined with `new_name`, never
// replacing an entry that exists; answers the new path. Up to 5 attempts, 200 ms apart,
// while the system answers EBUSY, each retry logged as
// "[TARVO] Umbenennen fehlgeschlagen (Versuch <n>/5): <system text> — Retry in 200ms".
// Writes "[TARVO] Umbenannt: <old> -> <new>" on success.
// The records of the item follow it in the state file (core/moved_records.h), under one
// hold of the state lock (core::edit_state_around): those of the new place are written
// beside the old ones before the rename, and the old ones go once the item is renamed; a
// rename that fails takes the new ones back. The renamed item keeps its level: where no
// entry of its own moves and the new name would give it a laxer level (one stored for that
// name before), the new name gets the level it had. A later write that fails leaves both
// (they protect a place that holds nothing, never less than it needs) and is logged as
// "[TARVO] Eintraege fuer <old> bleiben stehen: <error>", or, when nothing was renamed,
// "[TARVO] Vorab geschriebene Eintraege fuer <new> bleiben stehen: <error>". Without a
// state file nothing is written. Errors:
//   "Ungültiger Name: <new_name>"   empty, ".", "..", or holding "/" or NUL (such a
//                                   name would move the entry elsewhere)
//   "Pfad existiert nicht: <old_path>"
//   "Kein übergeordneter Ordner"
//   "Ziel existiert bereits: <target>"
//   "Umbenennen fehlgeschlagen: Die Datei/der Ordner wird von einem anderen Programm
//    verwendet.\nBitte alle Programme schliessen die auf die Datei zugreifen und erneut
//    versuchen.\nPfad: <old_path>\n(OS-Fehler 16, 5 Versuche)"
//   "Umbenennen fehlgeschlagen: <system text>\nPfad: <old_path>"
//   the error of core::state_file_path_for_app;
//   "Konnte State nicht lesen: <text>", "State-Datei beschädigt: <reader's text>" and
//   "Konnte State nicht speichern: <text>" (among them "Konnte State nicht speichern:
//   Konnte tarvo-state.json nicht sperren: ein anderer Tarvo-Prozess hält
//   tarvo-state.lock seit <n> ms; nichts wurde geschrieben"): the records of the new place
//   could not be written, and nothing is renamed.
Result<std::string> rename_on_disk(const std::string& old_path, const std::string& new_name, const Wait& wait = {});

// move_on_disk: moves `source_path` into the folder `dest_dir` under its own name and
// answers the new path; writes "[TARVO] Verschoben: <source> -> <target>". When the
// rename fails (another file system, for one), a file or link is copied to the target
// (never over an existing entry; a partial copy is removed) and the source removed.
// Errors:
//   "Quelle existiert nicht: <source_path>"
//   "Ziel ist kein Verzeichnis: <dest_dir>"        (links followed)
//   "Dateiname nicht ermittelbar"                  ("/", or a last component "..")
//   "Ziel existiert bereits: <target>"
//   "Ordner verschieben zwischen Laufwerken nicht moeglich"
//   "Kopieren: <system text>"
//   "Quelle loeschen: <system text>"               (the copy stays)
Result<std::string> move_on_disk(const std::string& source_path, const std::string& dest_dir);

}  // namespace tarvo::desktop
