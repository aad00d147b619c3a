#include "core/app_paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/state_file.h"
#include "core/text_forms.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/folder_way.h"
#include "platform/log_line.h"
#include "platform/private_folder.h"

namespace tarvo::core {
namespace {

// The verdict on the folder: app_data_dir refuses that folder with the text. One per
// process, set by prepare_app_data_folder before any other thread runs, or later by the
// way's judge once a folder on the way was made. The platform keeps it too, so that no
// call below the folder uses it, whoever holds its path.
std::mutex g_refusal_mutex;
std::string g_refused_folder;
std::string g_refusal;

void set_refusal(const std::string& folder, std::string text) {
  std::string lifted;
  {
    std::lock_guard lock(g_refusal_mutex);
    if (g_refused_folder != folder) lifted = g_refused_folder;
    g_refused_folder = folder;
    g_refusal = text;
  }
  if (!lifted.empty()) platform::refuse_private_folder(lifted, "");
  platform::refuse_private_folder(folder, std::move(text));
}

void refuse(const std::string& folder, std::string text) {
  platform::write_log_line(fmt::format("[TARVO] {}\n", text));
  set_refusal(folder, std::move(text));
}

// "tarvo-fremde-eintraege-2025-03-01_14-05-09": the local time, in a name every system can hold.
std::string set_aside_folder_name() {
  std::string stamp = format_log_timestamp(std::chrono::sys_seconds(std::chrono::seconds(platform::unix_seconds())));
  std::replace(stamp.begin(), stamp.end(), ' ', '_');
  std::replace(stamp.begin(), stamp.end(), ':', '-');
  return std::string(kSetAsideFolderPrefix) + stamp;
}

// Moves what another user left in the folder out of the way, or refuses the folder when
// something cannot be moved.
void set_aside_what_others_left(const std::string& dir) {
  const std::vector<std::string_view> names(kAppDataNames.begin(), kAppDataNames.end());
  auto aside = platform::set_aside_foreign_entries(dir, names, set_aside_folder_name());
  if (!aside) {
    if (aside.error_kind() == ErrorKind::kNotOwn) {
      refuse(dir, fmt::format("Der App-Datenordner ist nicht verwendbar: {}", aside.error()));
    } else {
      platform::write_log_line(fmt::format("[TARVO] App-Datenordner nicht pruefbar: {}\n", aside.error()));
    }
    return;
  }
  if (!aside->moved.empty()) {
    platform::write_log_line(
        fmt::format("[TARVO] Eintraege anderer Benutzer und Links im App-Datenordner beiseitegelegt ({}): {}\n",
                    aside->moved.size(), aside->folder));
  }
  if (!aside->stuck.empty()) {
    const platform::StuckEntry& first = aside->stuck.front();
    refuse(dir, fmt::format("Im App-Datenordner liegt ein Eintrag, der sich nicht beiseitelegen laesst: {} "
                            "({}); Tarvo verwendet den Ordner nicht. Abhilfe: den Eintrag "
                            "entfernen (als sein Besitzer oder Administrator).",
                            first.path, first.reason));
  }
}

// The user or group an ACL entry names: "bob (uid 1001)", or "uid 1001" when the system
// knows no name for it.
std::string acl_named(const platform::UntrustedStep& step) {
  const char* id_kind = step.why == platform::UntrustedStep::Why::kAclUser ? "uid" : "gid";
  if (step.named == std::to_string(step.named_id)) return fmt::format("{} {}", id_kind, step.named_id);
  return fmt::format("{} ({} {})", step.named, id_kind, step.named_id);
}

// The fix for a folder of the user's own as it is; for one of root (the walk trusts no
// other owner), said to be an administrator's.
std::string fix_for(const platform::UntrustedStep& step, std::string command) {
  if (step.users_own) return command;
  return "als Administrator " + command;
}

// Why the folder is not used when another user could swap it, or a folder or link on the
// way to it, for their own between Tarvo's look at it and an open by its path.
std::string untrusted_way_text(const std::string& dir, const platform::UntrustedStep& step) {
  using Why = platform::UntrustedStep::Why;
  std::string what;
  std::string fix;
  switch (step.why) {
    case Why::kFolderOwner:
      what = fmt::format("der Ordner {} auf dem Weg dorthin gehoert einem anderen Benutzer (uid {})", step.path,
                         step.uid);
      fix = fmt::format("den Ordner {} dir oder root geben (als Administrator)", step.path);
      break;
    case Why::kOpenToAll:
      what = fmt::format("der Ordner {} auf dem Weg dorthin ist fuer alle beschreibbar (Modus {:04o})", step.path,
                         step.mode);
      fix = fix_for(step, fmt::format("chmod o-w {} (oder chmod +t {}, wenn dort alle etwas ablegen sollen)",
                                      step.path, step.path));
      break;
    case Why::kOpenToGroup:
      what = fmt::format("der Ordner {} auf dem Weg dorthin ist fuer seine Gruppe (gid {}) beschreibbar, zu der "
                         "noch andere Benutzer gehoeren (Modus {:04o})",
                         step.path, step.gid, step.mode);
      fix = fix_for(step, fmt::format("chmod g-w {}", step.path));
      break;
    case Why::kAclUser:
    case Why::kAclGroup: {
      const bool user = step.why == Why::kAclUser;
      what = fmt::format("der Ordner {} auf dem Weg dorthin gibt in seiner ACL {} Schreibrecht (Modus {:04o})",
                         step.path,
                         user ? fmt::format("dem Benutzer {}", acl_named(step))
                              : fmt::format("der Gruppe {}, zu der noch andere Benutzer gehoeren,", acl_named(step)),
                         step.mode);
      const char* tag = user ? "u" : "g";
      std::string command = fmt::format("setfacl -x {}:{} {}", tag, step.named, step.path);
      // Taken out of the folder's access ACL only, the entry would come back, in effect,
      // on every folder a program makes there with group write.
      if (step.named_by_default) {
        command += fmt::format(" und setfacl -d -x {}:{} {} (sonst erhaelt jeder darin neu angelegte Ordner den "
                               "Eintrag wieder)",
                               tag, step.named, step.path);
      }
      fix = fix_for(step, std::move(command));
      break;
    }
    case Why::kLinkOwner:
      what = fmt::format("der Link {} auf dem Weg dorthin gehoert einem anderen Benutzer (uid {})", step.path,
                         step.uid);
      fix = fmt::format("den Link {} entfernen (als sein Besitzer oder Administrator)", step.path);
      break;
  }
  return fmt::format("Der App-Datenordner {} ist nicht sicher: {}, so koennte ein anderer Benutzer den Ordner gegen "
                     "seinen eigenen austauschen; Tarvo verwendet ihn nicht. Abhilfe: {}, oder APPDATA bzw. "
                     "XDG_DATA_HOME auf einen Ordner setzen, den ausser dir und root niemand aendern kann.",
                     dir, what, fix);
}

// Why the folder is not used when the way to it is not trusted (platform/folder_way.h),
// or cannot be looked at; nothing when it is trusted.
std::optional<std::string> way_refusal(const std::string& dir) {
  auto way = platform::first_untrusted_step(dir);
  if (!way) {
    return fmt::format("Der App-Datenordner {} ist nicht pruefbar: {}; Tarvo verwendet ihn nicht. Abhilfe: "
                       "APPDATA bzw. XDG_DATA_HOME auf einen Ordner setzen, den Tarvo erreichen kann.",
                       dir, way.error());
  }
  if (*way) return untrusted_way_text(dir, **way);
  return std::nullopt;
}

// The way judged again once the platform made the folder or one above it, before anything
// there is opened: a folder that another program made on the way meanwhile, with a right
// for another user, is seen there. Refused as at the start.
std::optional<std::string> judge_way_after_making(const std::string& dir) {
  auto refusal = way_refusal(dir);
  if (refusal) refuse(dir, *refusal);
  return refusal;
}

// The folder's path, marked private; nothing without a per-user data folder.
std::optional<std::string> marked_app_data_dir() {
  auto base = platform::roaming_data_dir();
  if (!base) return std::nullopt;
  std::string dir = *base;
  if (dir.back() != '/') dir += '/';
  dir += kAppFolderName;
  platform::mark_private_folder(dir, [dir](const std::string&) { return judge_way_after_making(dir); });
  return dir;
}

}  // namespace

Result<std::string> app_data_dir() {
  auto dir = marked_app_data_dir();
  if (!dir) return Error("APPDATA nicht gefunden");
  {
    std::lock_guard lock(g_refusal_mutex);
    if (!g_refusal.empty() && g_refused_folder == *dir) return Error(g_refusal, ErrorKind::kNotOwn);
  }
  return *dir;
}

void prepare_app_data_folder() {
  auto dir = marked_app_data_dir();
  if (!dir) {
    // Said here once: each reader then only fails with app_data_dir's short text.
    platform::write_log_line(fmt::format("[TARVO] {}\n", kNoAppDataFolder));
    return;
  }
  set_refusal(*dir, "");
  // Before anything in it is read or put right: a folder of another user is theirs, and
  // nothing in it is taken for the user's settings, log or knowledge.
  auto owner = platform::foreign_owner_of_folder(*dir);
  if (owner && *owner) {
    refuse(*dir, fmt::format("Der App-Datenordner {} gehoert einem anderen Benutzer (uid {}); Tarvo verwendet ihn "
                             "nicht. Abhilfe: den Ordner entfernen oder umbenennen (als sein Besitzer oder "
                             "Administrator), dann legt Tarvo beim naechsten Start einen eigenen an.",
                             *dir, **owner));
    return;
  }
  // Before anything is put right or read there: judged as OpenSSH's StrictModes judges the
  // way to a user's keys, so that no other user can swap the folder between this look and
  // an open by its path (SQLite's of knowledge.db among them).
  if (auto refusal = way_refusal(*dir)) {
    refuse(*dir, *refusal);
    return;
  }
  auto changed = platform::restrict_private_folder(*dir);
  if (!changed) {
    if (changed.error_kind() == ErrorKind::kNotOwn) {
      refuse(*dir, fmt::format("Der App-Datenordner ist nicht verwendbar: {}", changed.error()));
      return;
    }
    platform::write_log_line(
        fmt::format("[TARVO] Zugriffsrechte im App-Datenordner nicht pruefbar: {}\n", changed.error()));
    return;
  }
  if (*changed > 0) {
    platform::write_log_line(
        fmt::format("[TARVO] Zugriffsrechte im App-Datenordner auf den Besitzer beschraenkt ({} Eintraege): {}\n",
                    *changed, *dir));
  }
  // After the modes: the folder is closed to others before its entries are looked at.
  set_aside_what_others_left(*dir);
}

Result<std::string> app_data_file(const std::string& name) {
  auto dir = app_data_dir();
  if (!dir) return dir.failure();
  return *dir + "/" + name;
}

namespace {

// The state file in `dir`, after moving an earlier "zub-state.json" to the current name.
std::string state_file_in(const std::string& dir) {
  std::string current = dir + "/tarvo-state.json";
  std::string legacy = dir + "/zub-state.json";
  if (!platform::path_exists(current) && platform::path_exists(legacy)) {
    // Under the writers' lock, asked again: a writer that made the file meanwhile is
    // never replaced by the old one.
    if (auto held = hold_state_writes(current); held && !platform::path_exists(current)) {
      (void)platform::rename_file(legacy, current);
    }
  }
  return current;
}

}  // namespace

Result<std::string> state_file_location() {
  auto dir = app_data_dir();
  if (!dir) return Error(dir.error());
  return *dir + "/tarvo-state.json";
}

Result<std::string> state_file_path() {
  auto dir = app_data_dir();
  if (!dir) return Error(dir.error());
  return state_file_in(*dir);
}

Result<std::string> state_file_path_for_app() {
  auto dir = app_data_dir();
  if (!dir) return Error(fmt::format("App-Datenverzeichnis nicht gefunden: {}", dir.error()));
  if (auto made = platform::create_directories(*dir); !made) {
    return Error(fmt::format("Konnte Verzeichnis nicht erstellen: {}", made.error()));
  }
  return state_file_in(*dir);
}

void write_gui_lock() {
  auto path = app_data_file("tarvo-gui.lock");
  if (!path) return;
  (void)platform::write_file(*path, std::to_string(platform::unix_seconds()));
}

}  // namespace tarvo::core
