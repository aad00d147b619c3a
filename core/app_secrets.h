// The secrets inside an app entry of tarvo-state.json ("apps"): env values of
// secret-looking names and secret arguments. One recogniser decides which arguments are
// secret for every place that handles them: the state file holds them sealed (add_app,
// the start-up migration, the pages' save), only the readers that start the app open
// them (load_state_snapshot for the stdio server, the tool probe), as they open its env,
// and the pages and the log lines show them as kMaskedSecret.
//
// A secret argument is, by the first rule that fits:
//   1. the argument right after a secret-looking option without "=" ("--token", "abc");
//   2. an argument that is already sealed (beginning "enc:v1:");
//   3. "NAME=value" whose NAME is secret-looking (is_secret_env_name, "--api-key=…"):
//      only the value is sealed ("--api-key=enc:v1:…"), so the file still says which
//      option it is;
//   4. an argument holding an address with a password ("postgresql://user:pw@host/db").
// The other rules seal the whole argument. A sealed argument is recognised again (by
// rule 1, 2 or 3), so sealing twice changes nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace tarvo::core {

// What the pages and the log lines show in place of a secret.
inline constexpr std::string_view kMaskedSecret = "********";

enum class SecretPart {
  kNone,   // an ordinary argument
  kValue,  // rule 3: the part after the first "=" is the secret
  kWhole,  // rules 1, 2 and 4: the whole argument is the secret
};

// One part per argument, by the rules above.
std::vector<SecretPart> secret_argument_parts(const std::vector<std::string>& args);

// The password of an address "scheme://user:password@host…" inside `arg` (the first
// "://" counts; the scheme is letters, digits, "+", "-", "."), or nothing.
std::optional<std::string_view> address_password(std::string_view arg);

// The arguments with their sealed parts opened (unseal_secret: a part that cannot be
// opened becomes ""), for the child's start.
std::vector<std::string> unsealed_arguments(const std::vector<std::string>& args);

// The secret values a child receives through these arguments, opened: the value of a
// rule-3 argument, the whole of the others, and the password inside an address. Empty
// values are left out.
std::vector<std::string> secret_argument_values(const std::vector<std::string>& args);

// Seals, in place, the plain secrets of one "apps" element: its env text values of
// secret-looking names and its secret text arguments (an element of "args" that is no
// text counts as an ordinary argument). Answers how many values changed; 0 for anything
// that is no object, and for values whose sealing failed (they stay plain).
int seal_app_entry_secrets(Json& entry);

// Where `entry` holds kMaskedSecret in place of a secret the pages were shown, puts back
// what `earlier` (the same app as stored, may be null) holds there: an env value of the
// same secret-looking name; an argument that is exactly the mask takes the stored secret
// argument at the same place, else the first stored secret argument not taken yet. A
// mask with nothing stored behind it stays as it is.
void keep_masked_secrets(Json& entry, const Json* earlier);

// The entry as the pages see it: env text values opened, those of secret-looking names
// (when not empty) and every non-empty secret argument as kMaskedSecret.
void mask_app_entry_secrets(Json& entry);

}  // namespace tarvo::core
