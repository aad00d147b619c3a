#include "core/sealing.h"

#include <fmt/format.h>


#include "core/base64.h"
#include "platform/log_line.h"
#include "platform/user_seal.h"
#include "platform/utf8.h"

namespace tarvo::core {
namespace {

// One line per key file problem; the key's bytes never appear.
void tell_key_notices() {
  for (const auto& n : platform::take_user_key_notices()) {
    if (n.moved_to) {
      platform::write_log_line(fmt::format(
          "[TARVO] Schluesseldatei {} war unbrauchbar ({}); sie liegt jetzt unter {}, ein neuer Schluessel wurde "
          "angelegt. Damit verschluesselte Werte sind nicht mehr lesbar.\n",
          n.path, n.reason, *n.moved_to));
    } else {
      platform::write_log_line(
          fmt::format("[TARVO] Schluesseldatei {} ist unbrauchbar ({}) und wird nicht verwendet.\n", n.path, n.reason));
    }
  }
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }

// Where `word` (upper-case ASCII) stands in `text` from `from` on, ASCII letters compared
// in any case.
size_t find_ascii_caseless(std::string_view text, std::string_view word, size_t from) {
  for (size_t at = from; at + word.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < word.size() && (text[at + i] == word[i] || text[at + i] == word[i] - 'A' + 'a')) ++i;
    if (i == word.size()) return at;
  }
  return std::string_view::npos;
}

// Whether the word whose last character stands before `end` ends there: at the end of
// the name, before a character that is no ASCII letter (a separator or a digit), or
// before the upper-case letter that begins the next word of a camel-case name.
bool ends_word(std::string_view name, size_t end) {
  return end == name.size() || !is_ascii_letter(name[end]) ||
         (is_ascii_lower(name[end - 1]) && is_ascii_upper(name[end]));
}

// Whether a word begins at `at` after a separator: after a character that is no ASCII
// letter or digit, or as the upper-case letter after a lower-case one ("dbPwd").
bool begins_word(std::string_view name, size_t at) {
  if (at == 0) return false;
  const char before = name[at - 1];
  return !(is_ascii_letter(before) || (before >= '0' && before <= '9')) ||
         (is_ascii_lower(before) && is_ascii_upper(name[at]));
}

// Where a credential word may begin in a name.
enum class WordStart {
  kAnywhere,        // also after other letters: "apitoken", "MONKEY"
  kAfterSeparator,  // the short words, which begin and end many names of other meaning: "DB_PW";
                    // not "PWD", "COMPAT"
  kWordStart,       // at the name's start or after what is no letter too: "AUTH", "BASIC_AUTH", "basicAuth",
                    // supergateway's "oauth2Bearer"; not "OAUTH"
};

struct CredentialWord {
  std::string_view text;
  WordStart start;
  bool only_at_end;  // "AUTH" ends the names of credentials; "AUTH_URL", "AUTHOR", "AUTH_TYPE" name none
  bool plural;       // "API_KEYS" holds keys; "MAX_TOKENS" counts the units of text of AI clients
};

constexpr CredentialWord kCredentialWords[] = {
    {"PASSPHRASE", WordStart::kAnywhere, false, true},
    {"PASSWORD", WordStart::kAnywhere, false, true},
    {"PASSWORT", WordStart::kAnywhere, false, true},
    {"PASSWD", WordStart::kAnywhere, false, true},
    {"PASSCODE", WordStart::kAnywhere, false, true},
    {"SECRET", WordStart::kAnywhere, false, true},
    {"CREDENTIAL", WordStart::kAnywhere, false, true},
    {"TOKEN", WordStart::kAnywhere, false, false},
    {"PASS", WordStart::kAnywhere, false, true},
    {"KEY", WordStart::kAnywhere, false, true},
    {"PWD", WordStart::kAfterSeparator, false, true},
    {"PW", WordStart::kAfterSeparator, false, true},
    {"PAT", WordStart::kAfterSeparator, false, true},  // a personal access token: "GH_PAT", "GITLAB_PAT"
    {"AUTH", WordStart::kWordStart, true, false},
    {"BEARER", WordStart::kWordStart, true, false},
};

}  // namespace

std::string seal_secret(std::string_view text) {
  if (text.empty() || text.starts_with(kSealedPrefix)) return std::string(text);
  auto blob = platform::seal_for_user(text);
  tell_key_notices();
  if (!blob) {
    // Stored in plain text as before; the desktop app's start-up migration tries again.
    platform::write_log_line(
        "[TARVO] Zugangsdaten konnten nicht verschluesselt werden und bleiben unverschluesselt.\n");
    return std::string(text);
  }
  return std::string(kSealedPrefix) + base64_encode(*blob);
}

std::string unseal_secret(std::string_view text) {
  if (!text.starts_with(kSealedPrefix)) return std::string(text);
  auto blob = base64_decode(text.substr(kSealedPrefix.size()));
  if (!blob) return "";
  auto plain = platform::unseal_for_user(*blob);
  tell_key_notices();
  if (!plain) return "";
  return platform::to_valid_utf8(*plain);
}

bool seal_json_value_in_place(Json& value) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  if (text.empty() || std::string_view(text).starts_with(kSealedPrefix)) return false;
  std::string sealed = seal_secret(text);
  if (sealed == text) return false;
  value = std::move(sealed);
  return true;
}

bool is_secret_env_name(std::string_view name) {
  for (const CredentialWord& word : kCredentialWords) {
    for (size_t at = find_ascii_caseless(name, word.text, 0); at != std::string_view::npos;
         at = find_ascii_caseless(name, word.text, at + 1)) {
      if (word.start == WordStart::kAfterSeparator && !begins_word(name, at)) continue;
      if (word.start == WordStart::kWordStart && at > 0 && is_ascii_letter(name[at - 1]) && !begins_word(name, at)) {
        continue;
      }
      const size_t end = at + word.text.size();
      if (word.only_at_end) {
        if (end == name.size()) return true;
        continue;
      }
      if (ends_word(name, end)) return true;
      // The plural: "API_KEYS", "CLIENT_SECRETS".
      if (word.plural && end < name.size() && (name[end] == 'S' || name[end] == 's') && ends_word(name, end + 1)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace tarvo::core
