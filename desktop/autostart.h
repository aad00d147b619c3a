// Autostart: the desktop app starts hidden, tray only, when the user signs in. Here that
// is an XDG autostart entry, $XDG_CONFIG_HOME/autostart/studio.velmar.zub.desktop (else
// ~/.config/autostart), whose Exec line runs the running executable with "--hintergrund".
// The entry file is the only state: every read looks at it afresh, and a change answers a
// fresh read. There is no store build here, so autostart is always supported.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::desktop {

// The answer of get_autostart and set_autostart; as JSON its members stand in byte order
// of their keys: enabled, exe, reason, stale, supported.
struct AutostartStatus {
  bool enabled = false;    // an entry is present, not hidden, with a non-blank Exec line
  bool supported = true;   // always here
  std::string reason;      // always "" here
  bool stale = false;      // present, and its program is missing or is not this executable
  std::string exe;         // the running executable, "" when the system does not tell
};
core::Json to_json(const AutostartStatus& status);

// The entry's path. Error "Autostart-Ordner nicht gefunden" without XDG_CONFIG_HOME or HOME.
Result<std::string> autostart_entry_path();

// One argument as the Exec key of a desktop entry spells it: quoted in double quotes when
// it holds a blank or another reserved character (", `, $ and \ then escaped by a
// backslash), every "%" doubled, and then escaped as a desktop-entry string (a backslash
// becomes "\\"), so a parser that follows the Desktop Entry rules gives it back whole.
std::string exec_argument(std::string_view argument);

// The arguments of an Exec value as it stands in the file, the reverse of exec_argument
// (field codes other than "%%" are kept as they stand). Nothing for an unclosed quote.
std::optional<std::vector<std::string>> exec_arguments(std::string_view value);

// The whole entry file for the executable `exe`.
std::string autostart_entry_text(const std::string& exe);

// The status for the running executable `exe` ("" when unknown). Never fails: an entry
// that cannot be read counts as no entry.
AutostartStatus read_autostart_status_for(const std::string& exe);
AutostartStatus read_autostart_status();

// Writes (enabled, also over a stale or foreign entry) or removes (a missing entry is
// success) the entry, logs "[TARVO AUTOSTART] eingeschaltet: {exe}" or "… ausgeschaltet"
// to stderr and answers a fresh read. `exe` is the running executable or the system's
// error about it. Errors, nothing logged: "Programmpfad nicht gefunden: {}" (enabling
// only), "Autostart-Ordner nicht erreichbar: {}", "Autostart konnte nicht eingetragen
// werden: {}", "Autostart konnte nicht entfernt werden: {}", each with the system's text.
Result<AutostartStatus> set_autostart_for(bool enabled, const Result<std::string>& exe);
Result<AutostartStatus> set_autostart(bool enabled);

}  // namespace tarvo::desktop
