#include "core/app_secrets.h"

#include <fmt/format.h>

#include "core/json_reader.h"
#include "core/sealing.h"
#include "core/unicode.h"
#include "platform/plain_text.h"

#include <algorithm>
#include <set>

namespace tarvo::core {
namespace {

bool is_scheme_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

bool is_header_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view without_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Where the sign stands that joins an argument's value to its name (npos for none): its
// first "=", or, for an option, a ":" right after its name and before any "="
// ("--password:V" and "-p:Password=V", as .NET's and MSBuild's command lines take an
// option's value, and "/password:V", "/p:Password=V" as Windows programs write their
// options), so that an option is judged alike whichever sign joins its value; blanks may
// stand between the name and that ":" as before "=" ("--secret : V"). The ":" of what is
// no option ("C:\x", "https://h", "Authorization: x", "-1:30", a path "/home/u/a:b") joins
// nothing, nor that of curl's short options joined to their value,
// which holds it ("-HName: v", "-ualice:pw"), nor, after a "/" name, one followed by a
// "/": that is a pair of paths, as docker's "-v /keys:/keys" takes it.
size_t value_joint(std::string_view arg) {
  const size_t joint = arg.find_first_of("=:");
  if (joint == std::string_view::npos || arg[joint] == '=') return joint;
  std::string_view name = arg.substr(0, joint);
  while (!name.empty() && is_blank(name.back())) name.remove_suffix(1);
  const bool curl_short = name.size() > 1 && name[0] == '-' && (name[1] == 'H' || name[1] == 'u' || name[1] == 'U');
  if (name.starts_with("--")) {
    name.remove_prefix(2);
  } else if (name.starts_with("-")) {
    name.remove_prefix(1);
  } else if (name.starts_with("/") && arg.substr(joint + 1, 1) != "/") {
    name.remove_prefix(1);
  } else {
    name = {};
  }
  const bool option = !curl_short && !name.empty() && is_ascii_letter(name.front()) &&
                      std::all_of(name.begin(), name.end(), [](char c) {
                        return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
                      });
  return option ? joint : arg.find('=', joint);
}

// Headers whose whole value is a credential whatever their name says.
constexpr std::string_view kCredentialHeaders[] = {"authorization", "proxy-authorization", "cookie"};

// The words before credentials in a header value, lower-case.
constexpr std::string_view kCredentialSchemes[] = {"bearer", "basic", "token"};

bool is_credential_name(std::string_view name) {
  const std::string lowered = platform::ascii_lower(std::string(name));
  for (std::string_view known : kCredentialHeaders) {
    if (lowered == known) return true;
  }
  return is_secret_env_name(name);
}

// The name before "=" as rule 6 judges it, or an option as rule 1 does: without the blanks
// around it. Its leading "-" part it from nothing but count as a separator, so the short
// words name an option as they name a variable after one ("--pw" as "DB_PW"), and the
// option and its value are judged alike, joined or apart ("--pw=V", "--pw" "V").
bool is_credential_option_name(std::string_view name) {
  name = without_blanks(name);
  if (is_secret_env_name(name)) return true;
  if (name.starts_with("/")) name.remove_prefix(1);
  while (name.starts_with("-")) name.remove_prefix(1);
  return is_credential_name(name);
}

// The option of an argument that is an option and the ":" that joins its value, with
// nothing after it ("--password:", "/password:"): such an option takes its value from the
// next argument, as PowerShell reads "-Password: V". Nothing for any other argument.
std::optional<std::string_view> option_before_lone_colon(std::string_view arg) {
  const size_t joint = value_joint(arg);
  if (joint == std::string_view::npos || arg[joint] != ':' || joint + 1 != arg.size()) return std::nullopt;
  return arg.substr(0, joint);
}

// Whether `arg` is a ":" standing alone between an option and its value, blanks around it
// aside; also sealed, as rule 1 once sealed it for the option's value.
bool is_lone_colon(std::string_view arg) {
  if (without_blanks(arg) == ":") return true;
  return arg.starts_with(kSealedPrefix) && without_blanks(unseal_secret(arg)) == ":";
}

// Whether the next argument is the value of `arg` by rule 1: a secret-looking option
// without its value ("--token"), or one whose ":" ends it ("--password:").
bool is_secret_option(std::string_view arg) {
  if (const std::optional<std::string_view> option = option_before_lone_colon(arg)) {
    return is_credential_option_name(*option);
  }
  return arg.starts_with("-") && value_joint(arg) == std::string_view::npos && is_credential_option_name(arg);
}

// A name before "=" that rules 4, 6 and 10 take for an option's or a variable's: not
// empty, and no address or list of parameters ("https://h/x?token",
// "https://h/cb#access_token", "Server=db;Password"), whose values rule 11 finds one by
// one.
bool is_plain_name(std::string_view name) {
  return !without_blanks(name).empty() && name.find_first_of("?&;#") == std::string_view::npos &&
         name.find("://") == std::string_view::npos;
}

// The text without what shows as nothing at both ends (is_invisible): what may stand
// around a mask without making it a value of its own.
std::string_view without_invisibles(std::string_view text) {
  size_t begin = 0;
  size_t end = 0;
  for (size_t pos = 0; pos < text.size();) {
    const size_t at = pos;
    if (is_invisible(next_code_point(text, pos))) continue;
    if (end == 0) begin = at;
    end = pos;
  }
  return text.substr(begin, end - begin);
}

// The token of credentials after a scheme ("abc" of "Bearer abc"), or nothing.
std::optional<std::string_view> scheme_credentials(std::string_view value) {
  value = without_blanks(value);
  const size_t blank = value.find_first_of(" \t");
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string scheme = platform::ascii_lower(std::string(value.substr(0, blank)));
  if (std::find(std::begin(kCredentialSchemes), std::end(kCredentialSchemes), scheme) == std::end(kCredentialSchemes)) {
    return std::nullopt;
  }
  const std::string_view token = without_blanks(value.substr(blank));
  if (token.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
  return token;
}

// The characters that may follow a service token's prefix.
enum class TokenAlphabet {
  kBase62,            // A-Z a-z 0-9
  kBase62Underscore,  // and "_"
  kUrlSafe,           // and "_" "-"
  kUrlSafeDot,        // and "_" "-" "."
  kBase62Dash,        // A-Z a-z 0-9 "-"
  kUpperDigits,       // A-Z 0-9
  kLowerHex,          // 0-9 a-f
};

bool in_alphabet(TokenAlphabet alphabet, char c) {
  const bool digit = c >= '0' && c <= '9';
  const bool upper = c >= 'A' && c <= 'Z';
  const bool base62 = digit || upper || (c >= 'a' && c <= 'z');
  switch (alphabet) {
    case TokenAlphabet::kBase62: return base62;
    case TokenAlphabet::kBase62Underscore: return base62 || c == '_';
    case TokenAlphabet::kUrlSafe: return base62 || c == '_' || c == '-';
    case TokenAlphabet::kUrlSafeDot: return base62 || c == '_' || c == '-' || c == '.';
    case TokenAlphabet::kBase62Dash: return base62 || c == '-';
    case TokenAlphabet::kUpperDigits: return digit || upper;
    case TokenAlphabet::kLowerHex: return digit || (c >= 'a' && c <= 'f');
  }
  return false;
}

// A service's token as the service documents it: its prefix (case counts), then at least
// `min` and at most `max` characters of its alphabet, nothing else.
struct ServiceToken {
  std::string_view prefix;
  TokenAlphabet alphabet;
  size_t min;
  size_t max;
};

// Each form only with its prefix, so a model's name ("gpt-4o", "claude-3-5-sonnet"), a
// tokenizer's ("cl100k_base") or a package's ("hf_transfer") has none of them. Where a
// service says its tokens may grow, only the least length counts: GitHub's may grow to
// 255 characters, its installation tokens come also in a newer form with "." and "-",
// GitLab's routable ones hold ".". Stripe's publishable keys (pk_live_) are meant to be
// seen and stay out.
constexpr size_t kAnyLength = std::string_view::npos;
constexpr ServiceToken kServiceTokens[] = {
    {"ghp_", TokenAlphabet::kBase62Underscore, 36, 251},         // GitHub: personal access token (classic)
    {"gho_", TokenAlphabet::kBase62Underscore, 36, 251},         // OAuth access token
    {"ghu_", TokenAlphabet::kBase62Underscore, 36, 251},         // an app's user token
    {"ghs_", TokenAlphabet::kUrlSafeDot, 36, kAnyLength},        // an app's installation token
    {"ghr_", TokenAlphabet::kBase62Underscore, 36, 251},         // an app's refresh token
    {"github_pat_", TokenAlphabet::kBase62Underscore, 82, 244},  // fine-grained: 22, "_", 59
    {"glpat-", TokenAlphabet::kUrlSafeDot, 20, kAnyLength},      // GitLab: access token, routable ones with "."
    {"xoxb-", TokenAlphabet::kBase62Dash, 10, kAnyLength},       // Slack: bot token
    {"xoxp-", TokenAlphabet::kBase62Dash, 10, kAnyLength},       // user token
    {"xoxa-", TokenAlphabet::kBase62Dash, 10, kAnyLength},       // workspace app token
    {"xoxr-", TokenAlphabet::kBase62Dash, 10, kAnyLength},       // refresh token
    {"xoxs-", TokenAlphabet::kBase62Dash, 10, kAnyLength},       // legacy workspace token
    {"xoxe-", TokenAlphabet::kBase62Dash, 10, kAnyLength},       // configuration refresh token
    {"xoxe.xoxb-", TokenAlphabet::kBase62Dash, 10, kAnyLength},  // rotating bot token
    {"xoxe.xoxp-", TokenAlphabet::kBase62Dash, 10, kAnyLength},  // rotating user token
    {"xapp-", TokenAlphabet::kBase62Dash, 10, kAnyLength},       // app-level token
    {"sk_live_", TokenAlphabet::kBase62, 24, kAnyLength},        // Stripe: secret key
    {"rk_live_", TokenAlphabet::kBase62, 24, kAnyLength},        // restricted key
    {"sk_test_", TokenAlphabet::kBase62, 24, kAnyLength},        // the same keys of the test mode,
    {"rk_test_", TokenAlphabet::kBase62, 24, kAnyLength},        // which open the account's test data
    {"whsec_", TokenAlphabet::kBase62, 24, kAnyLength},          // a webhook's signing secret
    {"AKIA", TokenAlphabet::kUpperDigits, 16, 16},               // AWS: access key id
    {"ASIA", TokenAlphabet::kUpperDigits, 16, 16},               // temporary access key id
    {"npm_", TokenAlphabet::kBase62, 36, kAnyLength},            // npm: access token
    {"pypi-", TokenAlphabet::kUrlSafe, 50, kAnyLength},          // PyPI: upload token
    {"hf_", TokenAlphabet::kBase62, 30, kAnyLength},             // Hugging Face: access token
    {"sk-proj-", TokenAlphabet::kUrlSafe, 32, kAnyLength},       // OpenAI: project key
    {"sk-svcacct-", TokenAlphabet::kUrlSafe, 32, kAnyLength},    // service account key
    {"sk-admin-", TokenAlphabet::kUrlSafe, 32, kAnyLength},      // admin key
    {"sk-ant-", TokenAlphabet::kUrlSafe, 32, kAnyLength},        // Anthropic: API and admin key
    {"AIza", TokenAlphabet::kUrlSafe, 35, 35},                   // Google: API key
    {"dop_v1_", TokenAlphabet::kLowerHex, 64, 64},               // DigitalOcean: personal access token
    {"doo_v1_", TokenAlphabet::kLowerHex, 64, 64},               // OAuth token
    {"dor_v1_", TokenAlphabet::kLowerHex, 64, 64},               // refresh token
};

// The user part of an address "scheme://user…@host…" inside `arg` (the first "://"
// counts; the scheme is letters, digits, "+", "-", "."), or nothing.
std::optional<std::string_view> address_user_info(std::string_view arg) {
  const size_t marker = arg.find("://");
  if (marker == std::string_view::npos || marker == 0 || !is_scheme_character(arg[marker - 1])) return std::nullopt;
  const size_t authority_start = marker + 3;
  size_t authority_end = arg.find_first_of("/?#", authority_start);
  if (authority_end == std::string_view::npos) authority_end = arg.size();
  const std::string_view authority = arg.substr(authority_start, authority_end - authority_start);
  const size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  return authority.substr(0, at);
}

// A value that is a credential whatever its name: sealed, credentials after a scheme, or
// a service's token.
bool holds_credential_value(std::string_view value) {
  return value.starts_with(kSealedPrefix) || scheme_credentials(value).has_value() || is_service_token(value);
}

// Whether a value under a credential's name holds sealed texts without being sealed whole:
// sealed in its parts before its name counted as a credential's ("--pw" "Authorization:
// enc:v1:…", CREDENTIALS={"password":"enc:v1:…"}). Such a value is judged by what it holds
// rather than as the name's whole secret, so it opens as it was given.
bool sealed_in_parts(std::string_view value) {
  return !value.starts_with(kSealedPrefix) && value.find(kSealedPrefix) != std::string_view::npos;
}

// A header "Name: value" as rule 5 finds it in `arg`, whether or not it carries a
// credential: its name without the blanks around it, and where its value begins (after
// the blanks that follow the ":").
struct HeaderForm {
  std::string_view name;
  size_t value_start = 0;
};

std::optional<HeaderForm> header_form(std::string_view arg) {
  size_t header = 0;
  if (arg.size() > 2 && arg.starts_with("-H") && arg[2] != '=') {
    header = 2;  // curl's "-HName: value"
  } else if (arg.starts_with("-")) {
    // The value of a secret-looking option ("--password=key:x", "--password:key:x") is
    // that option's secret as a whole, header or not.
    const size_t joint = value_joint(arg);
    if (joint == std::string_view::npos || is_secret_env_name(arg.substr(0, joint))) return std::nullopt;
    header = joint + 1;
  }
  const size_t colon = arg.find(':', header);
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view name = without_blanks(arg.substr(header, colon - header));
  if (name.empty() || !std::all_of(name.begin(), name.end(), is_header_name_character)) return std::nullopt;
  size_t value = colon + 1;
  while (value < arg.size() && is_blank(arg[value])) ++value;
  return HeaderForm{name, value};
}

// Where the value of a header that carries a credential begins in `arg` (rule 5).
std::optional<size_t> credential_header_value_start(std::string_view arg) {
  const std::optional<HeaderForm> header = header_form(arg);
  if (!header) return std::nullopt;
  const std::string_view value = arg.substr(header->value_start);
  if (!holds_credential_value(value) && (!is_credential_name(header->name) || sealed_in_parts(value))) {
    return std::nullopt;
  }
  return header->value_start;
}

// The options of rule 9, whose value is "name:password": curl's user and proxy user,
// its client certificates with their passphrase, and the "--auth" of HTTP clients.
constexpr std::string_view kUserOptions[] = {"-u",     "--user",      "-U",     "--proxy-user",
                                             "--cert", "--proxy-cert", "--auth", "--basic-auth"};

// Whether `arg` is one of them, also with the ":" that ends it ("--user:", "--user :").
bool is_user_option(std::string_view arg) {
  const std::string_view option = without_blanks(option_before_lone_colon(arg).value_or(arg));
  return std::find(std::begin(kUserOptions), std::end(kUserOptions), option) != std::end(kUserOptions);
}

bool is_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first ":" of `value` that is no part of a sealed text's "enc:v1:": sealing a value
// puts those in, and they never part a user from a password.
size_t first_colon(std::string_view value) {
  size_t colon = value.find(':');
  while (colon != std::string_view::npos &&
         ((colon >= 3 && value.substr(colon - 3).starts_with(kSealedPrefix)) ||
          (colon >= 6 && value.substr(colon - 6).starts_with(kSealedPrefix)))) {
    colon = value.find(':', colon + 1);
  }
  return colon;
}

// Where the secret of a "user:password" value begins (rule 9): after its first ":", or
// at its start when the password is empty, for then the user is the secret (an API's
// token given as the user, "sk_live_…:") and the value is sealed whole. Nothing for a
// value that is no such pair.
std::optional<size_t> user_password_start(std::string_view value) {
  // "--auth=Bearer a:b" is credentials after a scheme, sealed whole by rule 6, and so
  // is a value sealed whole ("--auth=enc:v1:…").
  if (value.empty() || value.starts_with("-") || holds_credential_value(value)) return std::nullopt;
  const size_t colon = first_colon(value);
  // An address's "://" counts only at the first ":": a sealed password may hold "://".
  if (colon == std::string_view::npos || value.substr(colon).starts_with("://")) return std::nullopt;
  const std::string_view user = value.substr(0, colon);
  const std::string_view password = value.substr(colon + 1);
  if (is_digits(user) && is_digits(password)) return std::nullopt;
  // A uid without its group is no token; with no user either there is nothing to seal.
  if (password.empty() && !user.empty() && !is_digits(user)) return 0;
  return colon + 1;
}

// The secret text of a "user:password" value: the password, or the user when the
// password is empty; nothing for a value that is no such pair.
std::optional<std::string_view> user_secret(std::string_view value) {
  const std::optional<size_t> start = user_password_start(value);
  if (!start) return std::nullopt;
  if (*start == 0) return value.substr(0, value.size() - 1);
  return value.substr(*start);
}

// Where the value of a user option joined to it begins ("-ualice:pw", "--user=alice:pw",
// "--auth:alice:pw"), or nothing.
std::optional<size_t> joined_user_value(std::string_view arg) {
  if (arg.size() > 2 && (arg.starts_with("-u") || arg.starts_with("-U"))) return 2;
  const size_t joint = value_joint(arg);
  if (joint != std::string_view::npos && arg.starts_with("--") && is_user_option(arg.substr(0, joint))) {
    return joint + 1;
  }
  return std::nullopt;
}

// Where the password begins in a user option with its value joined, or nothing.
std::optional<size_t> joined_user_password_start(std::string_view arg) {
  const std::optional<size_t> value = joined_user_value(arg);
  if (!value) return std::nullopt;
  if (*value == 2) {
    // The short form has no "=" for rule 6 to find its value sealed whole by: a user
    // that was the secret ("-usk_live_…:").
    if (arg.substr(2).starts_with(kSealedPrefix)) return 2;
    // Go's single-dash flags begin so too ("-upstream-token=…", "-UDB_PW=…"): a
    // NAME=value, its name not empty, before any ":" goes by its name. Base64's "=" ends
    // a token given as the user ("-udXNlcg==:").
    const size_t equals = arg.find('=', 3);
    if (equals < first_colon(arg) && equals + 1 < arg.size() && arg[equals + 1] != '=' && arg[equals + 1] != ':') {
      return std::nullopt;
    }
  }
  const std::optional<size_t> start = user_password_start(arg.substr(*value));
  if (!start) return std::nullopt;
  return *value + *start;
}

// One "name=value" of a list of parameters (rule 11): its name without the blanks around
// it, and where its value stands (inside its quotation marks when it has them).
struct NamedValue {
  std::string_view name;
  size_t begin = 0;
  size_t end = 0;
};

// A parameter's name: letters, digits, blanks (a connection string's "User Id") and
// "_-.[]%"; so a path or an address before the list is none.
bool is_parameter_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || is_blank(c) || c == '_' ||
           c == '-' || c == '.' || c == '[' || c == ']' || c == '%';
  });
}

// Adds the "name=value" pairs between `from` and `to`, separated by any of `separators`.
// With `quoted` a value may stand in "…", '…' or {…}, with its closing character doubled
// inside it, as connection strings write a value that holds a ";".
void add_named_values(std::string_view text, size_t from, size_t to, std::string_view separators, bool quoted,
                      std::vector<NamedValue>& out) {
  // Each look stays inside the list, and a closing character looked for in vain is not
  // looked for again, so a long list ("a&a&…", "a={;a={;…") is read in one pass.
  text = text.substr(0, to);
  std::string never_closed;
  size_t pos = from;
  while (pos < to) {
    size_t end = std::min(text.find_first_of(separators, pos), to);
    const size_t equals = text.substr(0, end).find('=', pos);
    if (equals == std::string_view::npos) {
      pos = end + 1;
      continue;
    }
    const std::string_view name = without_blanks(text.substr(pos, equals - pos));
    size_t begin = equals + 1;
    while (begin < end && is_blank(text[begin])) ++begin;
    size_t value_end = end;
    bool closed = false;
    if (quoted && begin < to && (text[begin] == '"' || text[begin] == '\'' || text[begin] == '{')) {
      const char close = text[begin] == '{' ? '}' : text[begin];
      size_t at = never_closed.find(close) == std::string::npos ? text.find(close, begin + 1) : std::string_view::npos;
      if (at == std::string_view::npos) never_closed.push_back(close);
      for (; at < to; at = text.find(close, at + 2)) {
        if (at + 1 < to && text[at + 1] == close) continue;
        closed = true;
        ++begin;
        value_end = at;
        end = std::min(text.find_first_of(separators, at + 1), to);
        break;
      }
    }
    while (!closed && value_end > begin && is_blank(text[value_end - 1])) --value_end;
    if (is_parameter_name(name)) out.push_back(NamedValue{name, begin, value_end});
    pos = end + 1;
  }
}

// Names that mean a credential only as a parameter: ODBC's "Pwd" and the signatures of
// signed addresses ("sig", "X-Amz-Signature"). As a variable "PWD" is the working folder.
bool is_credential_parameter(std::string_view name, std::string_view value) {
  const std::string lowered = platform::ascii_lower(std::string(name));
  return is_credential_name(name) || lowered == "pwd" || lowered == "sig" ||
         lowered.find("signature") != std::string::npos || holds_credential_value(value);
}

// The parameters of rule 11 in `text`: an address's query and fragment after its "?" or
// "#" (separated by "&", ";" or the "#"; an OAuth answer carries its token in the
// fragment) and the ";" parameters before them (JDBC's "jdbc:sqlserver://h;password=…");
// else a connection string's ";" list with quoted values; else a form's "&" list. An
// address whose "://" stands in the value of a credential before its query is none: that
// value, sealed, takes the "://" along ("Server=a;Password=p w https://h/?token=t").
std::vector<NamedValue> named_values(std::string_view text) {
  std::vector<NamedValue> out;
  const size_t marker = text.find("://");
  const bool address =
      marker != std::string_view::npos || platform::ascii_lower(std::string(text.substr(0, 5))) == "jdbc:";
  const size_t query =
      address ? text.find_first_of("?#", marker == std::string_view::npos ? 0 : marker) : std::string_view::npos;
  if (query != std::string_view::npos) {
    add_named_values(text, 0, query, ";", false, out);
    // Nor is one whose query was sealed where it stands, before its name counted.
    const bool in_credential = std::any_of(out.begin(), out.end(), [&](const NamedValue& pair) {
      return pair.begin <= marker && marker < pair.end &&
             is_credential_parameter(pair.name, text.substr(pair.begin, pair.end - pair.begin)) &&
             !sealed_in_parts(text.substr(pair.begin));
    });
    if (!in_credential) {
      add_named_values(text, query + 1, text.size(), "&;#", false, out);
      return out;
    }
    out.clear();
  }
  if (text.find(';') != std::string_view::npos) {
    add_named_values(text, 0, text.size(), ";", true, out);
  } else {
    add_named_values(text, 0, text.size(), "&", false, out);
  }
  return out;
}

// Where the JSON of rule 3 may begin in `arg`: at its start, or after the value's joint
// (value_joint) when `any_name` or the name before it is no credential name. Nothing when
// no "{" or "[" stands there.
std::optional<size_t> json_start(std::string_view arg, bool any_name) {
  auto opens_json = [&](size_t from) {
    const size_t first = arg.find_first_not_of(" \t\r\n", from);
    return first != std::string_view::npos && (arg[first] == '{' || arg[first] == '[');
  };
  if (opens_json(0)) return 0;
  const size_t joint = value_joint(arg);
  if (joint == std::string_view::npos ||
      (!any_name && is_credential_option_name(arg.substr(0, joint)) && !sealed_in_parts(arg.substr(joint + 1)))) {
    return std::nullopt;
  }
  if (opens_json(joint + 1)) return joint + 1;
  return std::nullopt;
}

// A text value of a JSON argument: where its JSON string stands in the argument (the
// quotation marks included), the name of the member whose value it is ("" in an array)
// and the text with its escapes decoded.
struct JsonText {
  size_t begin = 0;
  size_t end = 0;
  std::string member;
  std::string text;
  size_t container = 0;
  size_t place = 0;
};

// The text values of the JSON object or array that fills `arg` from `start`; nothing
// when the rest of `arg` is no such JSON.
std::optional<std::vector<JsonText>> json_texts(std::string_view arg, size_t start) {
  std::vector<JsonText> out;
  JsonReader reader(arg.substr(start));
  reader.on_text_values([&](const JsonTextValue& value) {
    out.push_back(JsonText{start + value.begin, start + value.end, std::string(value.member), std::string(value.text),
                           value.container, value.place});
  });
  Json tree;
  if (!reader.read_value(tree) || !reader.finish() || !(tree.is_object() || tree.is_array())) return std::nullopt;
  return out;
}

// Rule 10 judges the value after this many names by every rule ("--env=HEADERS=
// Authorization: …" is two deep); deeper it only looks for a credential name. So each
// byte is read a bounded number of times, and "a=a=a=…" costs neither time nor stack.
constexpr int kNestedNames = 4;

SecretPart lone_part(std::string_view arg, bool json, bool nested = true);

// One secret of an argument: its bytes [begin, end) in the argument as stored (inside
// JSON, between the quotation marks, escapes and all) and its text (inside JSON, the
// escapes decoded).
struct SecretSpan {
  size_t begin = 0;
  size_t end = 0;
  std::string text;
};

// The secret texts of a JSON argument (rule 3), or nothing when `arg` is none.
std::optional<std::vector<SecretSpan>> json_secret_spans(std::string_view arg) {
  const std::optional<size_t> start = json_start(arg, false);
  if (!start) return std::nullopt;
  const std::optional<std::vector<JsonText>> texts = json_texts(arg, *start);
  if (!texts) return std::nullopt;
  // A credential's name may stand beside its value rather than above it: under any
  // member of the value's object ({"name":"Authorization","value":"…"}, "key", "header"
  // and what else header lists call it) and as an array's first element
  // (["Authorization","…"]).
  std::set<size_t> named_objects;
  std::set<size_t> named_pairs;
  for (const JsonText& value : *texts) {
    if (value.container == 0 || !is_credential_name(value.text)) continue;
    const std::string member = platform::ascii_lower(value.member);
    if (!member.empty() && member != "value") named_objects.insert(value.container);
    if (value.member.empty() && value.place == 0) named_pairs.insert(value.container);
  }
  std::vector<SecretSpan> out;
  for (const JsonText& value : *texts) {
    const bool beside_name =
        (platform::ascii_lower(value.member) == "value" && named_objects.contains(value.container)) ||
        (value.member.empty() && value.place == 1 && named_pairs.contains(value.container));
    if (is_credential_name(value.member) || beside_name || lone_part(value.text, false) != SecretPart::kNone) {
      out.push_back(SecretSpan{value.begin + 1, value.end - 1, std::string(value.text)});
    }
  }
  return out;
}

std::vector<SecretSpan> secret_spans(std::string_view arg, SecretPart part, bool nested = true);

// The password of Oracle's JDBC address "jdbc:oracle:thin:user/password@host…" (after
// the driver's name, between the first "/" and the first "@"), or nothing.
std::optional<SecretSpan> oracle_password(std::string_view arg) {
  if (platform::ascii_lower(std::string(arg.substr(0, 12))) != "jdbc:oracle:") return std::nullopt;
  const size_t driver_end = arg.find(':', 12);
  if (driver_end == std::string_view::npos) return std::nullopt;
  const size_t at = arg.find('@', driver_end);
  const size_t slash = arg.find('/', driver_end);
  if (at == std::string_view::npos || slash == std::string_view::npos || slash > at) return std::nullopt;
  return SecretSpan{slash + 1, at, std::string(arg.substr(slash + 1, at - slash - 1))};
}

// The secrets of rules 9 to 11 in `arg` (10 only when `nested`), in the order of the
// text; none when no rule of them finds a secret's place (an empty value is a place).
std::vector<SecretSpan> inner_spans(std::string_view arg, bool nested) {
  if (const std::optional<size_t> start = joined_user_password_start(arg)) {
    return {SecretSpan{*start, arg.size(), std::string(arg.substr(*start))}};
  }
  if (std::optional<SecretSpan> password = oracle_password(arg)) return {*std::move(password)};
  size_t from = 0;
  for (int level = 0; nested; ++level) {
    const size_t joint = level == 0 ? value_joint(arg) : arg.find('=', from);
    if (joint == std::string_view::npos) break;
    const std::string_view name = arg.substr(from, joint - from);
    if (!is_plain_name(name)) break;
    const std::string_view value = arg.substr(joint + 1);
    if (is_credential_option_name(name) && !sealed_in_parts(value)) {
      return {SecretSpan{joint + 1, arg.size(), std::string(value)}};
    }
    const SecretPart part = level < kNestedNames ? lone_part(value, true, false) : SecretPart::kNone;
    if (part != SecretPart::kNone) {
      std::vector<SecretSpan> spans = secret_spans(value, part, false);
      for (SecretSpan& span : spans) {
        span.begin += joint + 1;
        span.end += joint + 1;
      }
      return spans;
    }
    from = joint + 1;
  }
  std::vector<SecretSpan> out;
  for (const NamedValue& pair : named_values(arg)) {
    const std::string_view value = arg.substr(pair.begin, pair.end - pair.begin);
    if (is_credential_parameter(pair.name, value)) out.push_back(SecretSpan{pair.begin, pair.end, std::string(value)});
  }
  return out;
}

// Rules 2 to 11 for an argument on its own; rule 3 only when `json`, rule 10 only when
// `nested`.
SecretPart lone_part(std::string_view arg, bool json, bool nested) {
  if (arg.starts_with(kSealedPrefix)) return SecretPart::kWhole;
  // Its value is the next argument; the option itself stays in view, as "--token" does.
  if (option_before_lone_colon(arg)) return SecretPart::kNone;
  if (json) {
    if (auto spans = json_secret_spans(arg)) return spans->empty() ? SecretPart::kNone : SecretPart::kJsonTexts;
  }
  // Ahead of the rules that look for "=": a sealed password ends in Base64's "=".
  if (joined_user_password_start(arg)) return SecretPart::kInner;
  const size_t joint = value_joint(arg);
  const bool plain = joint != std::string_view::npos && is_plain_name(arg.substr(0, joint));
  const std::string_view value = joint == std::string_view::npos ? std::string_view() : arg.substr(joint + 1);
  if (plain && is_secret_env_name(arg.substr(0, joint)) && value.starts_with(kSealedPrefix)) {
    return SecretPart::kValue;
  }
  if (credential_header_value_start(arg)) return SecretPart::kHeaderValue;
  const bool credential_option = plain && is_credential_option_name(arg.substr(0, joint));
  if ((credential_option && !sealed_in_parts(value)) || (plain && holds_credential_value(value))) {
    return SecretPart::kValue;
  }
  if (scheme_credentials(arg) || is_service_token(arg) || address_password(arg) || address_token_user(arg)) {
    return SecretPart::kWhole;
  }
  if (!inner_spans(arg, nested).empty()) return SecretPart::kInner;
  // A credential's value that holds "enc:v1:" where no rule reads a sealed text is the
  // credential's all the same.
  if (credential_option) return SecretPart::kValue;
  if (const std::optional<HeaderForm> header = header_form(arg); header && is_credential_name(header->name)) {
    return SecretPart::kWhole;
  }
  return SecretPart::kNone;
}

// The blanks that part the arguments of a list (rule 12).
constexpr std::string_view kListBlanks = " \t\n";

bool is_base64_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=';
}

// A sealed text as seal_secret writes it: "enc:v1:" and Base64, nothing else.
bool is_sealed_text(std::string_view text) {
  return text.starts_with(kSealedPrefix) &&
         std::all_of(text.begin() + kSealedPrefix.size(), text.end(), is_base64_character);
}

// The text with each sealed text in it ("enc:v1:" and the Base64 after it) opened.
std::string with_sealed_texts_opened(std::string_view text) {
  std::string out;
  size_t copied = 0;
  for (size_t at = text.find(kSealedPrefix); at != std::string_view::npos; at = text.find(kSealedPrefix, copied)) {
    size_t end = at + kSealedPrefix.size();
    while (end < text.size() && is_base64_character(text[end])) ++end;
    out.append(text.substr(copied, at - copied));
    out += unseal_secret(text.substr(at, end - at));
    copied = end;
  }
  out.append(text.substr(copied));
  return out;
}

// One argument of a text split as a shell splits a command line (rule 12): where it
// stands in the text, its quotes included; its text without its quotes and escapes; and
// for each byte of that text, where it stands in the text, where what gives it begins
// (the backslash that escapes it) and the stretch it came from (each quoted part, and
// each unquoted run between quotes, is a stretch of its own).
struct ShellArgument {
  size_t begin = 0;
  size_t end = 0;
  std::string text;
  std::vector<size_t> at;
  std::vector<size_t> from;
  std::vector<size_t> stretch;
};

// The arguments of `text`, parted by blanks outside quotes: '…' as it stands, "…" with a
// backslash escaping " \ $ ` and a line feed, outside quotes a backslash escaping any
// character (a backslash and a line feed vanish), nothing expanded. Nothing when the
// text does not split cleanly: a quote left open, a backslash at its end.
std::optional<std::vector<ShellArgument>> shell_arguments(std::string_view text) {
  std::vector<ShellArgument> out;
  std::optional<ShellArgument> current;
  size_t stretch = 0;
  auto keep = [&](size_t at, size_t from) {
    current->text.push_back(text[at]);
    current->at.push_back(at);
    current->from.push_back(from);
    current->stretch.push_back(stretch);
  };
  size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '\\' && pos + 1 < text.size() && text[pos + 1] == '\n') {
      pos += 2;
      continue;
    }
    if (kListBlanks.find(c) != std::string_view::npos) {
      if (current) {
        current->end = pos;
        out.push_back(std::move(*current));
        current.reset();
      }
      ++pos;
      continue;
    }
    if (!current) {
      current.emplace();
      current->begin = pos;
      ++stretch;
    }
    if (c == '\'' || c == '"') {
      ++stretch;
      size_t at = pos + 1;
      for (; at < text.size() && text[at] != c; ++at) {
        const size_t from = at;
        if (c == '"' && text[at] == '\\' && at + 1 < text.size() &&
            std::string_view("\"\\$`\n").find(text[at + 1]) != std::string_view::npos) {
          ++at;
          if (text[at] == '\n') continue;
        }
        keep(at, from);
      }
      if (at == text.size()) return std::nullopt;
      ++stretch;
      pos = at + 1;
    } else if (c == '\\') {
      if (pos + 1 == text.size()) return std::nullopt;
      keep(pos + 1, pos);
      pos += 2;
    } else {
      keep(pos, pos);
      ++pos;
    }
  }
  if (current) {
    current->end = text.size();
    out.push_back(std::move(*current));
  }
  return out;
}

bool has_secret(std::string_view arg, SecretPart part);

// The argument between `begin` and `end` of `text` as written, quotes and escapes and
// all, one stretch.
ShellArgument written_argument(std::string_view text, size_t begin, size_t end) {
  ShellArgument out{begin, end, std::string(text.substr(begin, end - begin)), {}, {}, {}};
  for (size_t at = begin; at < end; ++at) {
    out.at.push_back(at);
    out.from.push_back(at);
    out.stretch.push_back(0);
  }
  return out;
}

// The arguments of `text` parted by blanks alone, each as written.
std::vector<ShellArgument> blank_arguments(std::string_view text) {
  std::vector<ShellArgument> out;
  for (size_t begin = text.find_first_not_of(kListBlanks); begin != std::string_view::npos;) {
    const size_t end = std::min(text.find_first_of(kListBlanks, begin), text.size());
    out.push_back(written_argument(text, begin, end));
    begin = text.find_first_not_of(kListBlanks, end);
  }
  return out;
}

// An argument of rule 12 with its part among the others.
struct ListedArgument {
  ShellArgument argument;
  SecretPart part = SecretPart::kNone;
};

// How rule 12 reads a list: as a shell does where it can read the whole text, else parted
// by blanks alone; and which of its arguments are judged as written, quotes and all:
// those whose text as the shell reads it holds no secret while the written text does
// ("--headers={"Authorization":"Bearer …"}", whose quotes the shell takes away).
struct ListReading {
  bool by_shell = true;
  std::vector<bool> as_written;
};

// The arguments of `text` in two or more as `reading` says, or as chosen here into it.
std::vector<ListedArgument> read_arguments(std::string_view text, ListReading& reading, bool choose) {
  std::optional<std::vector<ShellArgument>> split;
  if (reading.by_shell) split = shell_arguments(text);
  if (choose && !split) reading.by_shell = false;
  std::vector<ShellArgument> arguments = split ? *std::move(split) : blank_arguments(text);
  if (arguments.size() < 2 || (!choose && reading.as_written.size() != arguments.size())) return {};
  if (choose) reading.as_written.assign(arguments.size(), false);
  std::vector<std::string> texts;
  for (const ShellArgument& argument : arguments) texts.push_back(argument.text);
  const std::vector<SecretPart> parts = secret_argument_parts(texts);
  std::vector<ListedArgument> out;
  for (size_t i = 0; i < arguments.size(); ++i) {
    ListedArgument listed{std::move(arguments[i]), parts[i]};
    const bool candidate = choose ? reading.by_shell && !has_secret(listed.argument.text, listed.part)
                                  : reading.as_written[i];
    if (candidate) {
      ListedArgument written{written_argument(text, listed.argument.begin, listed.argument.end)};
      written.part = lone_part(written.argument.text, true);
      const std::string& text_as_written = written.argument.text;
      if (!choose || (text_as_written != listed.argument.text && has_secret(text_as_written, written.part))) {
        reading.as_written[i] = true;
        listed = std::move(written);
      }
    }
    out.push_back(std::move(listed));
  }
  return out;
}

// The arguments of rule 12 in `text`; none when it holds fewer than two. How they are
// read is chosen on the list as it was given, its sealed texts opened: a sealed text
// holds no quote, so sealing a secret that did may make the text read otherwise.
std::vector<ListedArgument> listed_arguments(std::string_view text) {
  if (text.find_first_of(kListBlanks) == std::string_view::npos) return {};
  ListReading reading;
  if (text.find(kSealedPrefix) == std::string_view::npos) return read_arguments(text, reading, true);
  read_arguments(with_sealed_texts_opened(text), reading, true);
  return read_arguments(text, reading, false);
}

// The secrets of rule 12 in `text`, each at the bytes it came from, the backslash that
// escapes its first byte included (left before a sealed text, it would escape that
// text's first letter); a secret that came from more than one stretch takes its whole
// argument, quotes and all, for sealing it in place would seal a quote's edge and leave
// the other one standing.
std::vector<SecretSpan> argument_list_spans(std::string_view text) {
  std::vector<SecretSpan> out;
  for (const ListedArgument& listed : listed_arguments(text)) {
    const ShellArgument& argument = listed.argument;
    std::vector<SecretSpan> placed;
    bool across_stretches = false;
    for (SecretSpan& span : secret_spans(argument.text, listed.part)) {
      if (span.end == span.begin) continue;
      across_stretches = across_stretches || argument.stretch[span.begin] != argument.stretch[span.end - 1];
      placed.push_back(SecretSpan{argument.from[span.begin], argument.at[span.end - 1] + 1, std::move(span.text)});
    }
    if (across_stretches) placed = {SecretSpan{argument.begin, argument.end, argument.text}};
    out.insert(out.end(), std::make_move_iterator(placed.begin()), std::make_move_iterator(placed.end()));
  }
  return out;
}

// Whether an env value is an argument list by rule 12: no JSON (rule 3 decides a JSON
// value), two or more arguments, and a secret in option syntax among them: in an
// argument that begins with "-" or is a sealed text whole, or in the one after an
// argument that begins with "-" (and a ":" standing alone). A value whose only secrets
// stand elsewhere ("Server=my db;Password=p w", "X-Key: a b") is one value for rules 2
// to 11 to judge whole.
bool is_argument_list(std::string_view text) {
  if (json_secret_spans(text)) return false;
  const std::vector<ListedArgument> listed = listed_arguments(text);
  for (size_t i = 0; i < listed.size(); ++i) {
    const std::string& argument = listed[i].argument.text;
    const bool option_syntax = argument.starts_with("-") || is_sealed_text(argument) ||
                               (i > 0 && listed[i - 1].argument.text.starts_with("-")) ||
                               (i > 1 && is_lone_colon(listed[i - 1].argument.text) &&
                                listed[i - 2].argument.text.starts_with("-"));
    if (option_syntax && has_secret(argument, listed[i].part)) return true;
  }
  return false;
}

// The secrets of an argument of the given part, in the order of the text.
std::vector<SecretSpan> secret_spans(std::string_view arg, SecretPart part, bool nested) {
  size_t start = 0;
  switch (part) {
    case SecretPart::kNone: return {};
    case SecretPart::kArguments: return argument_list_spans(arg);
    case SecretPart::kJsonTexts: return json_secret_spans(arg).value_or(std::vector<SecretSpan>());
    case SecretPart::kInner: return inner_spans(arg, nested);
    case SecretPart::kUserPassword: start = user_password_start(arg).value_or(arg.size()); break;
    case SecretPart::kHeaderValue: start = credential_header_value_start(arg).value_or(arg.size()); break;
    case SecretPart::kValue: start = value_joint(arg) + 1; break;
    case SecretPart::kWhole: break;
  }
  return {SecretSpan{start, arg.size(), std::string(arg.substr(start))}};
}

bool has_secret(std::string_view arg, SecretPart part) {
  const std::vector<SecretSpan> spans = secret_spans(arg, part);
  return std::any_of(spans.begin(), spans.end(), [](const SecretSpan& span) { return span.end > span.begin; });
}

// `arg` with each secret's bytes given to `change` (which answers their new bytes, or
// nothing to leave them), the last first so that the places before stay right.
template <class Change>
std::string changed_secrets(const std::string& arg, SecretPart part, Change change) {
  std::string out = arg;
  const std::vector<SecretSpan> spans = secret_spans(arg, part);
  for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
    const std::optional<std::string> now = change(std::string_view(arg).substr(span->begin, span->end - span->begin));
    if (now) out.replace(span->begin, span->end - span->begin, *now);
  }
  return out;
}

// The argument with its secrets sealed; the same text when there is nothing to seal or
// sealing failed.
std::string sealed_argument(const std::string& arg, SecretPart part) {
  return changed_secrets(arg, part, [](std::string_view secret) -> std::optional<std::string> {
    if (secret.empty() || secret.starts_with(kSealedPrefix)) return std::nullopt;
    return seal_secret(secret);
  });
}

// A value whose secrets, sealed where they stand, would make it read otherwise (a blank
// or a quote that decided how it is read gone into a sealed text) and so not open as it
// was given: `opened`, what it gives the child, sealed whole, which rule 2
// opens whatever it holds; `given` as it is where that cannot be done.
std::string sealed_whole(const std::string& opened, const std::string& given) {
  std::string sealed = seal_secret(opened);
  return sealed.starts_with(kSealedPrefix) && unseal_secret(sealed) == opened ? sealed : given;
}

// The texts of a JSON "args" array; an element that is no text reads as "", an ordinary
// word that no rule takes for a secret option or a secret.
std::vector<std::string> argument_texts(const Json& args) {
  std::vector<std::string> out;
  for (const Json& element : args) out.push_back(element.is_string() ? element.get<std::string>() : std::string());
  return out;
}

// The credentials of a header value after its scheme ("Bearer abc", "Basic dXNl…"):
// what follows the first blanks; nothing for a value without blanks.
std::optional<std::string_view> credentials_after_scheme(std::string_view value) {
  const size_t blank = value.find_first_of(" \t");
  if (blank == std::string_view::npos) return std::nullopt;
  const size_t start = value.find_first_not_of(" \t", blank);
  if (start == std::string_view::npos) return std::nullopt;
  return value.substr(start);
}

// A value that is the mask, alone or after a scheme, with nothing around it but what
// shows as nothing: "********\r" or "Authorization: ********\u0000" from a page must
// not pass for a value of its own.
bool is_mask(std::string_view value) {
  value = without_invisibles(value);
  if (value == kMaskedSecret) return true;
  const std::optional<std::string_view> credentials = scheme_credentials(value);
  return credentials && without_invisibles(*credentials) == kMaskedSecret;
}

// Whether a user option joined to its value holds the mask as its password or as a user
// that is the secret, with its ":" or without it: the mask takes the ":" of the form it
// stands for ("-usk_live_…:" is shown as "-u********").
bool carries_joined_user_mask(std::string_view arg) {
  const std::optional<size_t> value = joined_user_value(arg);
  if (!value) return false;
  std::string_view secret = arg.substr(*value);
  if (secret.ends_with(':')) secret.remove_suffix(1);
  const std::optional<std::string_view> password = user_secret(secret);
  return is_mask(secret) || (password && is_mask(*password));
}

// Whether an argument holds the mask as a value, whatever the name before it: the whole,
// a header's value, a user option's password or its user where that is the secret
// ("********:", "-u********"), a parameter's value, a text inside JSON, any of these
// after one of the "=" that rule 10 judges by every rule ("--env=GITHUB_TOKEN=********"),
// or the whole after the last "=".
bool carries_mask_alone(std::string_view arg) {
  if (auto user = user_secret(arg); user && is_mask(*user)) return true;
  size_t from = 0;
  for (int level = 0; level <= kNestedNames; ++level) {
    const std::string_view text = arg.substr(from);
    if (is_mask(text)) return true;
    if (auto header = header_form(text); header && is_mask(text.substr(header->value_start))) return true;
    if (carries_joined_user_mask(text)) return true;
    if (auto password = oracle_password(text); password && is_mask(password->text)) return true;
    for (const NamedValue& pair : named_values(text)) {
      if (is_mask(text.substr(pair.begin, pair.end - pair.begin))) return true;
    }
    const std::optional<size_t> start = json_start(text, true);
    const auto texts = start ? json_texts(text, *start) : std::nullopt;
    if (texts && std::any_of(texts->begin(), texts->end(), [](const JsonText& value) { return is_mask(value.text); })) {
      return true;
    }
    const size_t joint = value_joint(text);
    if (joint == std::string_view::npos) return false;
    from += joint + 1;
  }
  return is_mask(arg.substr(arg.rfind('=') + 1));
}

// carries_mask_alone, and for an env value (`list`) also for each argument of it as an
// argument list (rule 12), as a shell reads it and as written, and as parted by blanks
// alone: what the mask stands for may have taken along the ":" of a token as the user
// ("-u ******** -v"), the quotes of an argument sealed whole or a quote that kept a
// shell from reading the list, and what made a text secret by its content ("Bearer …").
bool carries_mask(std::string_view arg, bool list) {
  if (carries_mask_alone(arg)) return true;
  if (!list) return false;
  ListReading by_blanks{false, {}};
  for (const std::vector<ListedArgument>& listed : {listed_arguments(arg), read_arguments(arg, by_blanks, true)}) {
    for (const ListedArgument& argument : listed) {
      const ShellArgument& read = argument.argument;
      if (carries_mask_alone(read.text) || carries_mask_alone(arg.substr(read.begin, read.end - read.begin))) {
        return true;
      }
    }
  }
  return false;
}

// The secrets a child receives through one opened argument or env value of this part:
// each secret whole, a user that is the secret without its ":", the password inside an
// address, and the credentials after a scheme (of a header value, whatever follows its
// first blanks); of an argument list, those of each secret argument in it.
void add_secret_values(std::string_view opened, SecretPart part, std::vector<std::string>& out) {
  if (part == SecretPart::kArguments) {
    // Each as the child reads it, its quotes and escapes taken away.
    for (const ListedArgument& listed : listed_arguments(opened)) {
      add_secret_values(listed.argument.text, listed.part, out);
    }
    return;
  }
  for (const SecretSpan& span : secret_spans(opened, part)) {
    const std::string_view secret = span.text;
    if (!secret.empty()) out.emplace_back(secret);
    // A value set apart by blanks ("--secret : V") comes back from a server without them.
    if (const std::string_view bare = without_blanks(secret); !bare.empty() && bare.size() != secret.size()) {
      out.emplace_back(bare);
    }
    // A user that is the secret is what a server echoes, without its ":".
    if (auto user = user_secret(secret); user && secret.ends_with(':')) out.emplace_back(*user);
    if (auto password = address_password(secret)) out.emplace_back(*password);
    if (auto user = address_token_user(secret)) out.emplace_back(*user);
    const auto credentials =
        part == SecretPart::kHeaderValue ? credentials_after_scheme(secret) : scheme_credentials(secret);
    if (credentials && !credentials->empty()) out.emplace_back(*credentials);
  }
}

std::string unsealed_argument(const std::string& arg, SecretPart part) {
  return changed_secrets(arg, part, [](std::string_view secret) -> std::optional<std::string> {
    if (!secret.starts_with(kSealedPrefix)) return std::nullopt;
    return unseal_secret(secret);
  });
}

// An env value as the pages see it: opened, its secrets masked.
std::string shown_env_value(std::string_view name, const std::string& value) {
  const std::string plain = unsealed_env_value(name, value);
  const SecretPart part = env_value_part(name, plain);
  return has_secret(plain, part) ? masked_argument(plain, part) : plain;
}

std::string without_invisibles_but_spaces(std::string_view text) {
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    const size_t at = pos;
    const char32_t cp = next_code_point(text, pos);
    if (cp == ' ' || !is_invisible(cp)) out.append(text.substr(at, pos - at));
  }
  return out;
}

Error mask_without_value(std::string_view what) {
  return Error(fmt::format("Bitte gib den Wert für „{}“ ein: {} steht nur für einen schon gespeicherten Wert.", what,
                           kMaskedSecret));
}

}  // namespace

std::vector<SecretPart> secret_argument_parts(const std::vector<std::string>& args) {
  std::vector<SecretPart> parts;
  parts.reserve(args.size());
  bool value_of_secret_option = false;
  bool value_of_user_option = false;
  for (const std::string& arg : args) {
    const SecretPart lone = lone_part(arg, true);
    SecretPart part = lone;
    bool is_value = false;
    if (value_of_user_option && (lone == SecretPart::kNone || lone == SecretPart::kHeaderValue) &&
        user_password_start(arg)) {
      // A sealed password reads as a header's value too ("alice:enc:v1:…"); the option
      // decides, so that it is the same part before and after sealing. Ahead of rule 1,
      // as "--auth" is both: "alice:pw" keeps its user in the clear.
      part = SecretPart::kUserPassword;
      is_value = true;
    } else if (value_of_secret_option && is_lone_colon(arg)) {
      // "--secret" ":" "V" joins the option to its value as "--secret:V" does: the ":"
      // stays in view (or sealed, as it was once taken for the value) and the argument
      // after it is the value.
      parts.push_back(lone);
      continue;
    } else if (value_of_secret_option) {
      part = sealed_in_parts(arg) && lone != SecretPart::kNone ? lone : SecretPart::kWhole;
      is_value = true;
    }
    parts.push_back(part);
    // "--token --token x": the second is the first one's value, and "x" an ordinary word.
    // An argument that holds a secret of its own ("-HX-Api-Key: k") waits for no value.
    // After "-u" a word that is no "user:password" is no value of it ("python -u
    // --token x" keeps "x" secret).
    value_of_secret_option = !is_value && lone == SecretPart::kNone && is_secret_option(arg);
    value_of_user_option = !is_value && lone == SecretPart::kNone && is_user_option(arg);
  }
  return parts;
}

std::optional<std::string_view> address_password(std::string_view arg) {
  const std::optional<std::string_view> user_info = address_user_info(arg);
  if (!user_info) return std::nullopt;
  const size_t colon = user_info->find(':');
  if (colon == std::string_view::npos || colon + 1 == user_info->size()) return std::nullopt;
  return user_info->substr(colon + 1);
}

std::optional<std::string_view> address_token_user(std::string_view arg) {
  const std::optional<std::string_view> user_info = address_user_info(arg);
  if (!user_info || !is_service_token(*user_info)) return std::nullopt;
  return user_info;
}

bool is_service_token(std::string_view value) {
  value = without_blanks(value);
  for (const ServiceToken& token : kServiceTokens) {
    if (!value.starts_with(token.prefix)) continue;
    const std::string_view rest = value.substr(token.prefix.size());
    if (rest.size() >= token.min && rest.size() <= token.max &&
        std::all_of(rest.begin(), rest.end(), [&](char c) { return in_alphabet(token.alphabet, c); })) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> unsealed_arguments(const std::vector<std::string>& args) {
  const std::vector<SecretPart> parts = secret_argument_parts(args);
  std::vector<std::string> out;
  out.reserve(args.size());
  for (size_t i = 0; i < args.size(); ++i) out.push_back(unsealed_argument(args[i], parts[i]));
  return out;
}

std::vector<std::string> secret_argument_values(const std::vector<std::string>& args) {
  const std::vector<std::string> opened = unsealed_arguments(args);
  const std::vector<SecretPart> parts = secret_argument_parts(opened);
  std::vector<std::string> out;
  for (size_t i = 0; i < opened.size(); ++i) add_secret_values(opened[i], parts[i], out);
  return out;
}

SecretPart env_value_part(std::string_view name, std::string_view value) {
  const bool credential = is_credential_name(name);
  if (credential && !sealed_in_parts(value)) return SecretPart::kWhole;
  // A list is judged as it was given, its sealed texts opened: sealed where it stands, a
  // secret may take along the quote that kept a shell from reading the text
  // ("--api-key enc:v1:… "--token" x" from "--api-key it's "--token" x"). A value without
  // blanks is none.
  const bool list =
      value.find_first_of(kListBlanks) != std::string_view::npos && is_argument_list(with_sealed_texts_opened(value));
  const SecretPart part = list ? SecretPart::kArguments : lone_part(value, true);
  return credential && part == SecretPart::kNone ? SecretPart::kWhole : part;
}

std::string unsealed_env_value(std::string_view name, const std::string& value) {
  return unsealed_argument(value, env_value_part(name, value));
}

std::vector<std::string> secret_env_values(const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<std::string> out;
  for (const auto& [name, value] : env) {
    for (const SecretSpan& span : secret_spans(value, env_value_part(name, value))) {
      if (span.text.starts_with(kSealedPrefix)) out.push_back(span.text);
    }
    const std::string opened = unsealed_env_value(name, value);
    add_secret_values(opened, env_value_part(name, opened), out);
  }
  return out;
}

int seal_app_entry_secrets(Json& entry) {
  if (!entry.is_object()) return 0;
  int count = 0;
  if (Json* env = json_object(entry, "env")) {
    for (auto& [name, value] : env->items()) {
      if (!value.is_string()) continue;
      const std::string& text = value.get_ref<const std::string&>();
      std::string sealed = sealed_argument(text, env_value_part(name, text));
      if (sealed == text) continue;
      const std::string opened = unsealed_env_value(name, text);
      if (unsealed_env_value(name, sealed) != opened) sealed = sealed_whole(opened, text);
      if (sealed == text) continue;
      value = std::move(sealed);
      ++count;
    }
  }
  if (Json* args = json_array(entry, "args")) {
    const std::vector<std::string> texts = argument_texts(*args);
    const std::vector<SecretPart> parts = secret_argument_parts(texts);
    std::vector<std::string> sealed(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) sealed[i] = sealed_argument(texts[i], parts[i]);
    if (sealed != texts) {
      // Sealing one argument whole leaves how the others are judged as it was: it holds
      // a secret before and after.
      const std::vector<std::string> opened = unsealed_arguments(texts);
      const std::vector<std::string> opened_sealed = unsealed_arguments(sealed);
      for (size_t i = 0; i < texts.size(); ++i) {
        if (opened_sealed[i] != opened[i]) sealed[i] = sealed_whole(opened[i], texts[i]);
      }
    }
    for (size_t i = 0; i < args->size(); ++i) {
      Json& element = (*args)[i];
      if (!element.is_string() || sealed[i] == texts[i]) continue;
      element = std::move(sealed[i]);
      ++count;
    }
  }
  return count;
}

Result<void> keep_masked_secrets(Json& entry, const Json* earlier) {
  if (!entry.is_object()) return {};
  const bool has_earlier = earlier != nullptr && earlier->is_object();
  if (Json* env = json_object(entry, "env")) {
    const Json* stored_env = has_earlier ? json_object(*earlier, "env") : nullptr;
    for (auto& [name, value] : env->items()) {
      if (!value.is_string()) continue;
      // Whether the value stored under this name was shown masked: a mask sent back in its
      // place that does not give the stored value again stands for nothing, even where the
      // text sent (the mask with a control character beside it, say) is no secret itself.
      bool stored_was_masked = false;
      if (value.get_ref<const std::string&>().find(kMaskedSecret) != std::string::npos && stored_env != nullptr) {
        const Json* stored = json_member(*stored_env, name);
        if (stored != nullptr && stored->is_string()) {
          const std::string& stored_text = stored->get_ref<const std::string&>();
          stored_was_masked = env_value_part(name, unsealed_env_value(name, stored_text)) != SecretPart::kNone;
          if (shown_env_value(name, stored_text) == value) value = *stored;
        }
      }
      // A value that is no secret by any rule was never shown masked: its stars are the
      // user's own.
      const std::string opened = unsealed_env_value(name, value.get_ref<const std::string&>());
      if ((stored_was_masked || env_value_part(name, opened) != SecretPart::kNone) && carries_mask(opened, true))
        return mask_without_value(name);
    }
  }
  Json* args = json_array(entry, "args");
  if (args == nullptr) return {};
  const std::vector<std::string> sent = argument_texts(*args);
  const Json* stored_args = has_earlier ? json_array(*earlier, "args") : nullptr;
  if (stored_args != nullptr) {
    const std::vector<std::string> stored_texts = argument_texts(*stored_args);
    const std::vector<SecretPart> stored_parts = secret_argument_parts(stored_texts);
    std::vector<std::string> shown(stored_texts.size());
    for (size_t j = 0; j < stored_texts.size(); ++j) {
      if ((*stored_args)[j].is_string() && has_secret(stored_texts[j], stored_parts[j])) {
        shown[j] = masked_argument(stored_texts[j], stored_parts[j]);
      }
    }
    std::vector<bool> taken(stored_texts.size(), false);
    auto available = [&](size_t j, const std::string& text) {
      return j < stored_texts.size() && !taken[j] && !shown[j].empty() && shown[j] == text;
    };
    // The stored secret argument at the same place, else the first one not taken yet,
    // that was shown as this text.
    auto stored_for = [&](size_t i, const std::string& text) -> std::optional<size_t> {
      if (available(i, text)) return i;
      for (size_t j = 0; j < stored_texts.size(); ++j) {
        if (available(j, text)) return j;
      }
      return std::nullopt;
    };
    for (size_t i = 0; i < args->size(); ++i) {
      if (!(*args)[i].is_string() || sent[i].find(kMaskedSecret) == std::string::npos) continue;
      if (auto j = stored_for(i, sent[i])) {
        taken[*j] = true;
        (*args)[i] = stored_texts[*j];
      }
    }
  }
  const std::vector<std::string> opened = unsealed_arguments(argument_texts(*args));
  const std::vector<SecretPart> sent_parts = secret_argument_parts(sent);
  for (size_t i = 0; i < opened.size(); ++i) {
    if (!(*args)[i].is_string() || !carries_mask(opened[i], false)) continue;
    // The text names the argument as the pages show it; what shows as nothing that came
    // with the mask ("********\r", a direction mark) would only garble it there.
    return mask_without_value(without_invisibles_but_spaces(masked_argument(sent[i], sent_parts[i])));
  }
  return {};
}

void mask_app_entry_secrets(Json& entry) {
  if (!entry.is_object()) return;
  if (Json* env = json_object(entry, "env")) {
    for (auto& [name, value] : env->items()) {
      if (value.is_string()) value = shown_env_value(name, value.get_ref<const std::string&>());
    }
  }
  if (Json* args = json_array(entry, "args")) {
    const std::vector<SecretPart> parts = secret_argument_parts(argument_texts(*args));
    for (size_t i = 0; i < args->size(); ++i) {
      Json& element = (*args)[i];
      if (!element.is_string() || parts[i] == SecretPart::kNone) continue;
      const std::string& text = element.get_ref<const std::string&>();
      if (has_secret(text, parts[i])) element = masked_argument(text, parts[i]);
    }
  }
}

std::string masked_argument(std::string_view arg, SecretPart part) {
  switch (part) {
    case SecretPart::kNone: return std::string(arg);
    case SecretPart::kHeaderValue:
      return std::string(arg.substr(0, credential_header_value_start(arg).value_or(arg.size()))) +
             std::string(kMaskedSecret);
    case SecretPart::kJsonTexts:
    case SecretPart::kInner:
    case SecretPart::kUserPassword:
    case SecretPart::kArguments:
      // An empty secret stays what it is, so the text still says which values are empty.
      return changed_secrets(std::string(arg), part, [](std::string_view secret) -> std::optional<std::string> {
        if (secret.empty()) return std::nullopt;
        return std::string(kMaskedSecret);
      });
    case SecretPart::kValue:
    case SecretPart::kWhole: break;
  }
  return std::string(kMaskedSecret);
}

}  // namespace tarvo::core
