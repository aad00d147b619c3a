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
//   3. a request header that carries a credential, "Name: value" as the argument after
//      "--header" or "-H" gives it ("Authorization: Bearer …", "X-API-Key: …"; the
//      option before it does not matter), or joined to an option that is not
//      secret-looking itself ("--header=Authorization: Basic …"): only the header's
//      value is sealed ("Authorization: enc:v1:…"), so the file and the pages still say
//      which header it is. A credential header is Authorization, Proxy-Authorization,
//      Cookie, or one whose name is secret-looking (is_secret_env_name: X-Auth-Token,
//      Api-Key), in any case; its name holds only letters, digits, "-" and "_";
//   4. "NAME=value" whose NAME is secret-looking (is_secret_env_name, "--api-key=…"):
//      only the value is sealed ("--api-key=enc:v1:…"), so the file still says which
//      option it is;
//   5. an argument holding an address with a password ("postgresql://user:pw@host/db").
// The other rules seal the whole argument. A sealed argument is recognised again (by
// rule 1, 2, 3 or 4), so sealing twice changes nothing. A "NAME=value" argument whose
// value is sealed stays rule 4 ahead of rule 3, as files written before rule 3 hold
// such a header ("X-API-Key: a=enc:v1:…").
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
  kNone,         // an ordinary argument
  kHeaderValue,  // rule 3: the header's value, after its name, ":" and the blanks after it
  kValue,        // rule 4: the part after the first "=" is the secret
  kWhole,        // rules 1, 2 and 5: the whole argument is the secret
};

// One part per argument, by the rules above.
std::vector<SecretPart> secret_argument_parts(const std::vector<std::string>& args);

// The password of an address "scheme://user:password@host…" inside `arg` (the first
// "://" counts; the scheme is letters, digits, "+", "-", "."), or nothing.
std::optional<std::string_view> address_password(std::string_view arg);

// The arguments with their sealed parts opened (unseal_secret: a part that cannot be
// opened becomes ""), for the child's start.
std::vector<std::string> unsealed_arguments(const std::vector<std::string>& args);

// The secret values a child receives through these arguments, opened: the secret part of
// each (the header's value, the value after "=", or the whole), the password inside an
// address, and the credentials after a header value's scheme ("abc" of "Bearer abc").
// Empty values are left out.
std::vector<std::string> secret_argument_values(const std::vector<std::string>& args);

// Seals, in place, the plain secrets of one "apps" element: its env text values of
// secret-looking names and its secret text arguments (an element of "args" that is no
// text counts as an ordinary argument). Answers how many values changed; 0 for anything
// that is no object, and for values whose sealing failed (they stay plain).
int seal_app_entry_secrets(Json& entry);

// Where `entry` holds kMaskedSecret in place of a secret the pages were shown, puts back
// what `earlier` (the same app as stored, may be null) holds there: an env value of the
// same secret-looking name; an argument that is what the pages were shown for a stored
// secret argument (masked_argument: the mask itself, or a credential header with the
// mask as its value) takes the stored argument at the same place when that was shown
// so, else the first stored one not taken yet that was. A mask with nothing stored
// behind it stays as it is.
void keep_masked_secrets(Json& entry, const Json* earlier);

// The entry as the pages see it: env text values opened, those of secret-looking names
// (when not empty) as kMaskedSecret, and every secret argument whose secret part is not
// empty as masked_argument shows it.
void mask_app_entry_secrets(Json& entry);

// A secret argument as the pages and the log lines show it: a credential header with
// kMaskedSecret as its value ("Authorization: ********"), any other wholly as
// kMaskedSecret; an ordinary argument (kNone) as it is.
std::string masked_argument(std::string_view arg, SecretPart part);

}  // namespace tarvo::core
