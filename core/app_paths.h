// The app-data folder every Tarvo process shares, the state file's path (with the
// one-time rename of the earlier "zub-state.json"), and the desktop app's heartbeat file
// tarvo-gui.lock. Nothing here creates the folder except state_file_path_for_app (and the
// start, for a folder missing where others could make it first).
// The folder holds the user's shares, levels, log, knowledge and tokens, so it is the
// user's alone: every time it is named here it is marked private for the platform
// (platform/private_folder.h), which then makes whatever it creates there 0600 (folders
// 0700), follows no link below it and opens nothing there of another user's; each mode's
// start puts right a folder made before with wider modes and sets aside what another user
// left in it, and a folder of another user, or one that another user could swap for their
// own, is not used at all. Whoever makes the folder, every folder the platform makes on
// the way to it is 0700 (the rule for data folders), and the way is judged again before
// anything there is opened (platform/private_folder.h), so a folder made meanwhile with a
// right for another user (a default ACL handed down) refuses it as at the start.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tarvo::core {

inline constexpr const char* kAppFolderName = "studio.velmar.zub";

// Every name Tarvo keeps directly in the app-data folder, its files and folders (also
// those that the libraries above core name there): a link at one of them is set aside at
// start. A name added anywhere belongs here too.
inline constexpr std::array<std::string_view, 32> kAppDataNames = {
    "tarvo-state.json",         "zub-state.json",           "tarvo-state.lock",
    "tarvo-state.json.migr",    "tarvo-state.json.onedrive.lock",
    "tarvo-settings.json",      "tarvo-gui.lock",
    "tarvo-activity-log.jsonl", "tarvo-activity-log.1.jsonl",
    "tarvo-activity-log.lock",  "knowledge.db",
    "knowledge.db-journal",     "knowledge.db-wal",
    "knowledge.db-shm",         "pending-deletes.json",
    "pending-deletes.lock",     "delete-log.txt",
    "tarvo-popup.lock",         "popup-debug.log",
    "popup-debug.log.old",      "ki-handshake.json",
    "ki-handshake.lock",        "chatgpt-token.txt",
    "chatgpt-heartbeat.json",   "cloudflared",
    "cloudflared.download",     "tarvo-app-approvals.json",
    "tarvo-app-approvals.json.lock", "webview",
    "webview-popup",            "icons",
    "hilfe",
};

// The beginning of the name of a folder that the start makes for what it sets aside.
inline constexpr std::string_view kSetAsideFolderPrefix = "tarvo-fremde-eintraege-";

// What the start says once when no per-user data folder can be found. Nothing is then
// kept anywhere, the working folder neither.
inline constexpr std::string_view kNoAppDataFolder =
    "Kein App-Datenordner: weder APPDATA noch XDG_DATA_HOME (ein absoluter Pfad) noch HOME ist gesetzt, "
    "also speichert Tarvo nichts (weder Freigaben noch Wissen, Protokoll, Verbindungsnotiz oder "
    "ChatGPT-Zugang), auch nicht im Arbeitsordner. Abhilfe: HOME setzen, oder APPDATA oder XDG_DATA_HOME "
    "auf einen eigenen Ordner.";

// The per-user data folder joined with "studio.velmar.zub", marked private for this
// process. Errors: "APPDATA nicht gefunden" when no per-user data folder can be found
// (there is no other place: nothing falls back to the working folder); the refusal of
// prepare_app_data_folder (kind kNotOwn) when this process's start found the folder not
// fit for use, or the same refusal of the way (step 1 below, said the same way) when it
// was not trusted once the folder or one above it was made. Creates nothing.
Result<std::string> app_data_dir();

// Run first at the start of every mode, before anything in the app-data folder is read:
//  0. Without a per-user data folder: one line "[TARVO] " + kNoAppDataFolder on standard
//     error, and nothing else happens.
//  1. Marks the folder private. When it (or a link in its place) belongs to another user,
//     it is not used: app_data_dir fails from now on with the refusal
//       "Der App-Datenordner {folder} gehoert einem anderen Benutzer (uid {n}); Tarvo
//       verwendet ihn nicht. Abhilfe: den Ordner entfernen oder umbenennen (als sein
//       Besitzer oder Administrator), dann legt Tarvo beim naechsten Start einen eigenen an."
//     which also goes to standard error after "[TARVO] ", and nothing else happens.
//     The same when another user could swap it for their own: a folder or link on the way
//     to it that is not trusted (platform/folder_way.h: the user's own link followed, every
//     folder the path really passes of the user or root and writable by nobody else, except
//     with the sticky bit or through the user's private group; a folder's ACL counts as its
//     modes do), with the refusal
//       "Der App-Datenordner {folder} ist nicht sicher: {what}, so koennte ein anderer
//       Benutzer den Ordner gegen seinen eigenen austauschen; Tarvo verwendet ihn nicht.
//       Abhilfe: {fix}, oder APPDATA bzw. XDG_DATA_HOME auf einen Ordner setzen, den ausser
//       dir und root niemand aendern kann."
//     where {what} names the folder or link, its owner or its mode and group (or the user
//     or group its ACL lets write), and {fix} the command that mends it ("chmod o-w {path}",
//     "chmod g-w {path}", "setfacl -x u:{name} {path}", …); where the folder's default
//     ACL gives that user or group write too, so that it comes back on every folder made
//     there, also " und setfacl -d -x u:{name} {path} (sonst erhaelt jeder darin neu
//     angelegte Ordner den Eintrag wieder)" ("g:" for a group); and a command for a
//     folder that is not the user's own (root's) begins with "als Administrator ". A
//     named group without members besides the user and root (none at all included) lets
//     nobody else write. Or, when the way
//     cannot be looked at, "Der App-Datenordner {folder} ist nicht pruefbar: {system's
//     text}; Tarvo verwendet ihn nicht. Abhilfe: APPDATA bzw. XDG_DATA_HOME auf einen
//     Ordner setzen, den Tarvo erreichen kann." A missing folder in a sticky folder that
//     others may write (APPDATA=/tmp) is made here, so that nobody else makes it first.
//  2. When it exists, takes the rights of group and others away from it and from the
//     files and folders directly in it, and with them every right their ACL gives another
//     user or group, since the group bits are the ACL's mask
//     (platform::restrict_private_folder: the user's own
//     link in the folder's place leads to the folder put right, as a plain folder is;
//     never through a link below it nor a file with further hard links, only the user's
//     own entries; the owner's execute bit, as on the tunnel client, stays). When that
//     changed anything, one line "[TARVO] Zugriffsrechte im App-Datenordner auf den
//     Besitzer beschraenkt ({n} Eintraege): {folder}" goes to standard error; when the
//     folder could not be read, "[TARVO] Zugriffsrechte im App-Datenordner nicht
//     pruefbar: {}", and step 3 is left out; when it turned out another user's meanwhile,
//     the refusal "Der App-Datenordner ist nicht verwendbar: {}" as in step 3.
//  3. Moves every entry of another user directly in it, and every link at one of
//     kAppDataNames (a symbolic link, or a file with further hard links, which Tarvo
//     never makes), into a new folder "tarvo-fremde-eintraege-{YYYY-MM-DD_HH-MM-SS}" in
//     it (0700; "-2", … when taken), with one line "[TARVO] Eintraege anderer Benutzer
//     und Links im App-Datenordner beiseitegelegt ({n}): {new folder}". An entry that
//     cannot be moved (another user's folder that this user may not change) makes the
//     folder unused as in 1, with the refusal "Im App-Datenordner liegt ein Eintrag, der
//     sich nicht beiseitelegen laesst: {path} ({system's text});
//     Tarvo verwendet den Ordner nicht. Abhilfe: den Eintrag entfernen (als sein Besitzer
//     oder Administrator)." (the first such entry named). When the folder cannot be read
//     now, "[TARVO] App-Datenordner nicht pruefbar: {}"; when it turned out another
//     user's meanwhile, the refusal "Der App-Datenordner ist nicht verwendbar: {}" with
//     the platform's text, as in 1.
// Else nothing is written. Entries deeper down are judged when they are opened
// (platform/private_folder.h).
void prepare_app_data_folder();

// app_data_dir() joined with "tarvo-state.json"; the error of app_data_dir passed on.
// When "tarvo-state.json" is missing and "zub-state.json" exists, the old file is first
// renamed to the new name (a failed rename is ignored).
Result<std::string> state_file_path();

// app_data_dir() joined with "tarvo-state.json", without looking at the disk: for a caller
// that looks at the file anyway and calls state_file_path only when it is missing.
Result<std::string> state_file_location();

// The same file for the desktop app's commands that read or save the pages' state: the
// app-data folder is created first (with every missing folder above it), then as
// state_file_path. Errors: "App-Datenverzeichnis nicht gefunden: {}" with the error of
// app_data_dir; "Konnte Verzeichnis nicht erstellen: {}" with the system's text.
Result<std::string> state_file_path_for_app();

// app_data_dir() joined with `name`; the error of app_data_dir passed on.
Result<std::string> app_data_file(const std::string& name);

// Writes the current Unix seconds as decimal text (no line end) to tarvo-gui.lock,
// replacing the file. Every failure is ignored; the folder is not created.
void write_gui_lock();

}  // namespace tarvo::core
