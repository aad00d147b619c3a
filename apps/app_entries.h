// The user's apps in tarvo-state.json ("apps", one AppEntry object each) and the switches
// of their tools ("app_permissions"): the six page commands that read and change them.
// Each reads the whole state file, changes its JSON tree and writes the whole tree back
// through the state file's writer (members of every object in ascending byte order, so
// an entry is written "args", "command", "enabled", "env", "name"), the process's other
// writers, in this process and every other, waiting from the read to the write
// (core::hold_state_writes; a command that cannot get that hold writes nothing and fails
// with its text). The commands validate no names.
//
// Secrets: an env value whose variable name is secret-looking and every secret argument
// (core/app_secrets.h: "--api-key=…", the value after "--token", an address with a
// password, the value of a header such as "Authorization: Bearer …", the credentials
// inside a JSON argument) are stored sealed, and the pages never read them back: get_apps
// answers kMaskedSecret in their place (after the header's name for a header). A page
// replaces such a value by storing the app again with a new value; the mask itself, sent
// back unchanged, keeps the value stored before, and a mask that stands for nothing
// stored is refused.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_secrets.h"
#include "core/json.h"
#include "platform/result.h"

namespace tarvo::apps {

// What the pages see in place of a stored secret, and what the log lines show in place
// of a secret argument.
inline constexpr std::string_view kMaskedSecret = core::kMaskedSecret;

// Every command fails first with the texts of core::state_file_path_for_app, and on an
// existing file that cannot be read or parsed with the system's or the JSON reader's text
// (nothing is then written). A write failure is the system's text.

// The stored "apps" array in stored order, every element as stored except its secrets
// (core::mask_app_entry_secrets): in "env" a non-empty text value of a secret-looking
// name becomes kMaskedSecret, other text values are unsealed (a sealed one that cannot be
// opened becomes "") with the secrets they hold masked as an argument's are; in "args"
// every non-empty secret argument is kMaskedSecret, a credential header's value only
// ("Authorization: ********"), inside a JSON argument its secret texts only
// ({"Authorization":"********"}), inside any other value its secrets only
// ("alice:********", "Server=db;Password=********"). An empty array when the file is
// missing or "apps" is no array.
Result<core::Json> get_apps();

// Appends {name, command, args, enabled: true, env} at the end of "apps" (created when
// missing) after removing every element whose "name" is exactly `name`. The secrets of
// env values and arguments are sealed; an env value or an argument as get_apps showed a
// stored one keeps what the last removed entry stored there
// (core::keep_masked_secrets), so a page that sends back what get_apps showed loses
// nothing and seals nothing twice. A mask that stands for no stored value (a header
// shown as "Authorization: ********" sent back as "X-Api-Key: ********", the mask with
// no app of that name stored) is never stored: the call fails with the text of
// core::keep_masked_secrets ("Bitte gib den Wert für „…“ ein: …") and writes nothing.
// A missing file starts from {}; a top level that is not an object fails with "Invalid
// state"; "apps" that is not an array is left as it is (the file is written back and the
// call succeeds).
Result<void> add_app(const std::string& name, const std::string& command, const std::vector<std::string>& args,
                     const std::optional<std::map<std::string, std::string>>& env);

// Removes every element of "apps" whose "name" is exactly `name`. A missing file: success,
// nothing written. Its switches, approvals and a running process are left alone.
Result<void> remove_app(const std::string& name);

// Sets "enabled" of every element whose "name" is exactly `name`. A missing file fails
// with "State not found"; an unknown name is no failure.
Result<void> toggle_app(const std::string& name, bool enabled);

// The stored "app_permissions" value as it is, or {} when the file or the member is missing.
Result<core::Json> get_app_permissions();

// Stores `perms` under `name` in "app_permissions" (made an object first when missing or
// of another kind), replacing what the name held: a tool left out counts as allowed
// again. A missing file starts from {}; a top level that is not an object fails with
// "Invalid state".
Result<void> set_app_permissions(const std::string& name, const std::map<std::string, bool>& perms);

}  // namespace tarvo::apps
