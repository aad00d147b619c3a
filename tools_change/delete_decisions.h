// The user's decisions on delete requests, the same for the popup and the main window:
// confirm (remove the file or the whole folder, then drop the request), reject (drop it,
// touch nothing), and the decision log delete-log.txt. The commands of both windows call
// these functions.
//
// A confirmation judges the path again, as delete_file did, because the disk may have
// changed since the request (a folder on the way swapped for a link, say): it opens the
// entry's folder, judges what that folder really is, and removes the entry through the
// opened folder, so nothing but the judged entry can be reached. A link is removed as a
// link; its target is never touched. And it deletes only the entry the request showed
// (its fingerprint, pending_deletes.h): whatever was put at the path since is refused.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace tarvo::tools_change {

// Appends "[<local %Y-%m-%d %H:%M:%S>] GELOESCHT|ABGELEHNT | <path> | Antrag von:
// <requester>" and a line feed to delete-log.txt (created when missing). The path and the
// requester come from an AI: a line break or other control character in them is written
// escaped (platform/log_line.h), so each decision stays one line. Error
// "Log: <system text>".
Result<void> append_delete_log(std::string_view path, std::string_view requester, bool deleted);

// Carries out the first pending request with this id:
//   "Loesch-Antrag nicht gefunden"                  no such request
//   <load_pending_deletes's text>
//   nothing stands at the path any more: the request counts as done
//   "Pfad kann nicht geloescht werden: <path>"       the path names no entry of its own
//                                                    ("/", a last component "..")
//   refused by the same rules as delete_file, judged now (the state loader's text;
//   "Loeschen verweigert: Datei nicht in aktivem Tarvo-Ordner: <path>";
//   "Loeschen verweigert: Berechtigung '<level>' (min. gruen). Datei: <path>"; the
//   backup, shared-root and system-file texts of delete_file without "⚠ ")
//   "Loeschen verweigert: <path> ist nicht mehr der Eintrag, den der Antrag gezeigt hat
//      (inzwischen ersetzt, veraendert oder anders befuellt). Der Antrag bleibt offen und
//      kann abgelehnt werden."   the entry there is not the one filed: another device,
//      inode or birth time, or for a file or link another size or modification time,
//      or for a folder another number of entries
//      The entry is compared once more as it is removed (platform's
//      remove_entry_in_if_same); one renamed onto the path in between is put back, or,
//      when the path was taken again meanwhile, left under its hidden name, which the
//      same text then names on a second line: "Der vorgefundene Eintrag liegt jetzt
//      unter einem verborgenen Namen: <hidden path>"
//   "Loeschen verweigert: Der Antrag fuer <path> haelt nicht fest, welcher Eintrag gezeigt
//      wurde (gestellt von einer aelteren Version). Bitte ablehnen; die KI kann ihn neu
//      stellen."   a request without `shown`: nothing proves what the user was shown
//   the failure text of retry_file_operation with "Datei loeschen" or "Ordner loeschen"
//   (a folder, links followed): busy and access errors are tried five times
//   <save_pending_deletes's text>
// On every error the request stays pending and nothing is logged. Success: the request
// is dropped, "GELOESCHT" logged (a log failure ignored), answer "Datei geloescht: <path>".
Result<std::string> confirm_delete(const std::string& id);

// Drops the first pending request with this id, logs "ABGELEHNT" (a log failure
// ignored) and answers "Loesch-Antrag abgelehnt: <path>"; nothing on disk is touched.
// Errors: "Loesch-Antrag nicht gefunden"; the loader's and the writer's texts.
Result<std::string> reject_delete(const std::string& id);

}  // namespace tarvo::tools_change
