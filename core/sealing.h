// Sealing of the credentials stored in tarvo-state.json: "enc:v1:" followed by Base64 of
// a blob that only the current user can open (platform/user_seal.h). Plain values pass
// through wherever a sealed one is expected; a text that already begins with the prefix
// is never sealed again.
#pragma once

#include <string>
#include <string_view>

#include "core/json.h"

namespace tarvo::core {

inline constexpr std::string_view kSealedPrefix = "enc:v1:";

// "enc:v1:" + Base64 of the sealed UTF-8 bytes. The empty text and a text that already
// begins with "enc:v1:" come back unchanged. When sealing fails the plain text comes
// back, and one "[TARVO] ..." warning (without the secret) goes to stderr.
std::string seal_secret(std::string_view text);

// A text without the prefix comes back unchanged; a sealed text that cannot be opened
// (bad Base64, missing padding, damaged, another user's key) gives "". Bytes that are
// not valid UTF-8 become U+FFFD.
std::string unseal_secret(std::string_view text);

// Seals a non-empty, not yet sealed JSON string in place; true when it changed. Any other
// value, and a failed seal, leave the value alone and give false.
bool seal_json_value_in_place(Json& value);

// Whether a name (a variable's, an option's with its "-", a header's, a JSON member's)
// names a credential: it holds one of the credential words TOKEN, SECRET, PASSWORD,
// PASSWORT (German), PASSWD, PASSPHRASE, PASSCODE, PASS, CREDENTIAL and KEY (ASCII
// letters in any case) where the word ends the name or is followed by a character that
// is no ASCII letter ("GITHUB_TOKEN", "token2", "X-Auth-Token", "apitoken", "MONKEY") or,
// inside a word written in camel case, by an upper-case letter after its own lower-case
// last letter ("apiKeyValue"); a plural "S" may follow the word first ("API_KEYS",
// "CLIENT_SECRETS", "PASSWORDS", "CREDENTIALS"), except after TOKEN: the tokens of
// "MAX_TOKENS", "--max-tokens" and "TOKENS_PER_MIN" are the units of text AI clients
// count. A credential word that only begins a longer word counts not ("tokenizer",
// "TOKENIZER", "keyboard", "passage", "secretary"). The short words PW, PWD and PAT (a
// personal access token) count the same way and only after a character that is no ASCII
// letter or digit, or as the upper-case start of a camel-case word ("DB_PW", "MYSQL_PWD",
// "dbPwd", "GH_PAT", "--pw"): "PWD" and "OLDPWD" name working folders, "PATH" and
// "COMPAT_MODE" no token. AUTH and BEARER count only where they end the name, beginning
// it or a word of it, also after a digit ("AUTH", "BASIC_AUTH", "basicAuth", "X_BEARER",
// "oauth2-bearer", "oauth2Bearer"):
// "AUTH_URL", "AUTH_TYPE", "AUTHOR", "AUTHORITY" and "OAUTH_CLIENT_ID" name no credential,
// nor does "OAUTH", whose AUTH ends a longer word.
bool is_secret_env_name(std::string_view name);

}  // namespace tarvo::core
