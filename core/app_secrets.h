// The secrets inside an app entry of tarvo-state.json ("apps"): its secret arguments and
// its secret env values. One recogniser decides what is secret for every place that
// handles them: the state file holds them sealed (add_app, the start-up migration, the
// pages' save), only the readers that start the app open them (load_state_snapshot for
// the stdio server, the tool probe), and the pages and the log lines show them as
// kMaskedSecret.
//
// A secret argument is, by the first rule that fits:
//   1. the argument right after a secret-looking option without "=" that holds no secret
//      of its own by the rules below ("--token", "abc"; "--cookie", "s=1"; not after
//      "-HX-Api-Key: k"), or after one whose ":" ends it ("--password:", "pw"), or after
//      such an option and a ":" standing alone, which stays in view as the option does
//      ("--secret", ":", "V"; a ":" sealed there before, as this rule once took it for
//      the value, still counts as one);
//   2. an argument that is already sealed (beginning "enc:v1:");
//   3. a JSON object or array, as the whole argument or after the "=" of a name that is
//      no credential name ("--headers={…}"), as the strict JSON reader reads it: its
//      secrets are the text values, at any depth, that stand under a credential name
//      ({"headers":{"Authorization":"Bearer …"}}), beside one (the member "value", in
//      any case, of an object that holds a credential name under any other member:
//      {"name":"Authorization","value":"…"}, "key" or "header" for "name"; and an
//      array's second element after a credential name, ["Authorization","…"]) or are
//      secret on their own by rules 2 and 4 to 11 ("Bearer abc", "X-API-Key: k", an
//      address with a password). Each is sealed whole inside the JSON, whose other bytes
//      stay as they are ({"Authorization":"enc:v1:…"}), so the child gets the text it was
//      given back byte for byte; the pages see it as "********". A JSON argument without
//      such a text is an ordinary argument, whatever the other rules would say of its
//      text;
//   4. "NAME=value" whose plain NAME is secret-looking and whose value is sealed: files
//      written before rule 5 hold headers sealed so ("X-API-Key: a=enc:v1:…");
//   5. a request header "Name: value" that carries a credential: the whole argument (as
//      after "--header" or "-H"), joined to an option that is not secret-looking
//      ("--header=Authorization: Basic …") or curl's joined short form
//      ("-HAuthorization: Bearer …"); blanks may stand before the name and before the
//      ":" ("Authorization : Bearer …"). It carries a credential when its name is a
//      credential name, or its value is a credential value ("X-Custom: Bearer …",
//      "X-Custom: ghp_…"). Only the header's value is sealed ("Authorization:
//      enc:v1:…"), so the file and the pages still say which header it is;
//   6. "NAME=value" whose plain NAME, without the blanks around it, is a credential name
//      as an option ("--api-key=…", "authorization=Bearer …", "--pw=…"), or whose value
//      is a credential value ("--mode=Bearer …", "SESSION=ghp_…"): only the value is
//      sealed ("--api-key=enc:v1:…"), so the file still says which option it is;
//   7. credentials after a scheme or a service's token as the whole argument ("-H",
//      "Bearer abc"; "ghp_…", "xoxb-…");
//   8. an argument holding an address with a password ("postgresql://user:pw@host/db"),
//      or with a service's token as its user ("https://ghp_…@github.com/o/r.git");
//   9. "name:password" as curl's -u, --user, -U, --proxy-user, --cert and --proxy-cert
//      and the --auth and --basic-auth of HTTP clients take it: the argument right after
//      one of them (ahead of rule 1 after "--auth" and "--basic-auth", which are also
//      secret-looking: "--auth" "alice:pw" keeps its user, "--auth" "tok" is sealed
//      whole), or joined to it ("-ualice:pw", "--user=alice:pw",
//      "--cert=client.pem:pw"); not an address (":" followed by "//"), not an option
//      ("-…"), not credentials after a scheme nor sealed whole, and not digits on both
//      sides ("1000:1000", the uid:gid of docker's and podman's --user). Only the
//      password after the first ":" is sealed ("alice:enc:v1:…"), so the file still says
//      whose it is; with an empty password the user is the secret (an API's token given
//      as the user, "sk_live_…:", as several services document it; not digits, "1000:")
//      and the value is sealed whole ("-u", "enc:v1:…"; "-uenc:v1:…"). The ":" of a
//      sealed text's "enc:v1:" parts no user from a password, and "-u" or "-U" joined to
//      NAME=value before any ":" is a single-dash flag for rules 4 to 6
//      ("-upstream-token=…", "-UDB_PW=…"; not Base64's "=" at a token's end, "-udXNlcg==:");
//  10. "NAME=value" whose plain NAME is no credential name and whose value is secret by
//      rules 2 to 11 as an argument of its own: a variable or a setting passed through
//      an option ("--env=GITHUB_TOKEN=…", "--set=auth.token=…",
//      "--env=HEADERS=Authorization: Bearer …"); its secrets are sealed where they stand
//      in that value;
//  11. parameters "name=value" whose name is a credential name, "pwd", "sig" or holds
//      "signature" (any case), or whose value is a credential value: in an address's
//      query and fragment ("https://h/mcp?v=1&token=…",
//      "jdbc:…?password=…", "https://h/cb#access_token=…", separated by "&", ";" or "#"),
//      in the ";" parameters of a JDBC address, in a connection string ("Server=db;User
//      Id=sa;Password=…;", blanks around names and values, a value in "…", '…' or {…}
//      with its closing character doubled inside; an address inside a credential's
//      value there is part of that value: "Server=a;Password=p w https://h/?token=t" holds
//      one password) and in a form's "&" list ("grant_type=x&client_secret=…"); and the
//      password of Oracle's JDBC address ("jdbc:oracle:thin:scott/…@//h:1521/s"). Only
//      each value is sealed;
//  12. for an env value only (an argument is one value, blanks and all): an argument
//      list, its arguments as a shell splits a command line (parted by blanks outside
//      quotes, '…' as it stands, "…" with a backslash escaping " \ $ ` and a line feed,
//      outside quotes a backslash escaping any character; nothing expanded) or, where no
//      shell could read it (a quote left open, a backslash at its end), parted by blanks
//      alone, each as written ("--greeting Don't --api-key …"), and judged among
//      themselves by rules 1 to 11; an argument whose text as a shell reads it holds no
//      secret while its written text, quotes and all, holds one is judged as written
//      ("--headers={"Authorization":"Bearer …"}", whose quotes a shell takes away). It is
//      one when it is no JSON, holds two or more arguments and a secret in option syntax:
//      in an argument that begins with "-" or is sealed whole, or in the one after an
//      argument that begins with "-", or after such an argument and a ":" standing alone
//      ("--api-key …", "-u sk_live_…:", "node s.js --token=…", "-Ddb.password=… -Dx=y",
//      "--secret : …"). It goes ahead of rules 2 to 11, which then judge the value whole
//      only where its secrets stand elsewhere ("Server=my db;Password=p w"). Each secret is sealed where it stands, inside its quotes
//      ("--api-key 'enc:v1:…'") and with the backslash that escapes its first character;
//      one that came from both sides of a quote's edge takes its whole argument, quotes
//      and all. Whether a value is such a list, and how it is read, is judged with its
//      sealed texts opened, so sealing never changes it.
// A credential name is Authorization, Proxy-Authorization or Cookie, in any case, or a
// name holding a credential word (is_secret_env_name, core/sealing.h: X-API-Key, api_key,
// X-Auth-Token, GITHUB_TOKEN, DB_PW, MYSQL_PWD, GH_PAT, CREDENTIALS, BASIC_AUTH,
// X_BEARER; not tokenizer, MAX_TOKENS, keyboard, PWD, AUTHOR, AUTH_URL or
// OAUTH_CLIENT_ID), one rule for options, variables, headers and JSON members alike. An
// option's leading "-" counts as a separator before its name, so "--pw", "--pwd" and
// "--pat" name credentials as "DB_PW" does, joined to their value or apart from it
// (rules 1 and 6 alike), and "--auth", "--bearer", "--credentials" and curl's
// "--oauth2-bearer" by their words. An option's value may be joined to it by ":" as by
// "=" (.NET's and MSBuild's "--password:V", "-p:Password=V", and Windows programs'
// options after a "/", "/password:V", "/p:Password=V"): wherever the rules say "=" after
// an option, a ":" after its name (blanks may stand before it, as before "=": "--secret
// : V") and before any "=" counts alike ("--password:V" and "/password:V" as
// "--password=V", "--auth:alice:pw", "--header:Authorization: …"),
// and such an option waits for no value, unless nothing follows its ":": then, as
// PowerShell reads "-Password: V", the next argument is its value by rules 1 and 9
// ("--password:", "pw"; "--user:", "alice:pw") and the option stays in view. A "/"
// makes an option only so: "/password" alone may be a path. Nowhere else does a ":" join
// a value: not in what is no option ("C:\x", an address, "Authorization: …", a path
// "/home/u/a:b"), not after what is no option's name ("-1:30"), not before a "/" after a
// "/" name (a pair of paths, docker's "-v /keys:/keys:ro"), not in curl's joined "-H…"
// and "-u…" ("-HX-Api-Key:k", "-u:"); and after a name that names no credential
// ("--port:8080", "--header:X-Trace", "/p:V") the value is judged as after "=". A
// header's name holds only letters, digits, "-" and "_".
// A plain name holds none of "?", "&", ";", "#" and "://", so an address's query and a
// connection string go by rule 11 value by value. Credentials after a scheme are the word Bearer,
// Basic or Token in any case, one or more blanks, then one token without blanks and
// nothing after it but blanks ("Bearer abc", "basic dXNlcjpwYXNz"): a sentence that
// begins with such a word ("Token limits apply") stays ordinary, while two words such
// as "Basic setup" are taken for a credential, which costs no more than a mask. A
// service's token is a value of a form its service documents (is_service_token: GitHub's
// ghp_, gho_, ghu_, ghs_, ghr_ and github_pat_, GitLab's glpat-, Slack's xoxb-, xoxp-,
// xoxa-, xoxr-, xoxs-, xoxe-, xoxe.xoxb-, xoxe.xoxp- and xapp-, Stripe's sk_live_,
// rk_live_, sk_test_, rk_test_ and whsec_, AWS's AKIA and ASIA, npm's npm_, PyPI's pypi-,
// Hugging Face's hf_, OpenAI's sk-proj-, sk-svcacct- and sk-admin-, Anthropic's sk-ant-,
// Google's AIza, DigitalOcean's dop_v1_, doo_v1_ and dor_v1_, each with its length and
// characters), the whole value and nothing else, or an address's user by rule 8: a token
// inside a sentence stays in the clear. A credential value is a sealed text, credentials after a scheme or a service's
// token; it is secret under any name.
// Rules 1, 2, 7 and 8 seal the whole argument, and so does rule 9 where the user is the
// secret. A sealed argument is recognised again by a rule that seals the same bytes, so
// sealing twice changes nothing; the joined user option is judged ahead of rules 4 to 6,
// as a sealed password may end in Base64's "=". A "NAME=value" argument whose value is
// sealed stays rule 4 ahead of rule 5, as files written before rule 5 hold such a
// header. Values sealed under an earlier, wider rule for credential names
// ("--tokenizer", "enc:v1:…") still open by rule 2, 4 or 6, as sealed values; and a value
// sealed in its parts under an earlier, narrower one, before its name counted as a
// credential's, holds sealed texts without being sealed whole ("--pw" "Authorization:
// enc:v1:…", CREDENTIALS={"password":"enc:v1:…"}): it is judged by what it holds, not as
// the name's whole secret (by rule 1, 5 or 6, or as an env value), so it opens as it was
// given; given plain, a credential's value that merely holds "enc:v1:" is sealed whole.
//
// An env value is secret whole when its name is a credential name (API_KEY, GITHUB_TOKEN,
// AUTHORIZATION, MYSQL_PWD, GH_PAT, AUTH), else by rule 12 (ARGS=--api-key …), else by
// rules 2 to 11 as an argument of its own (MCP_HEADERS={"Authorization":"Bearer …"},
// HEADERS=Authorization: Bearer …, DATABASE_URL=postgres://u:pw@h/db, SESSION=ghp_…).
//
// The mask is never a value: keep_masked_secrets puts back what it stood for, or refuses.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::core {

// What the pages and the log lines show in place of a secret.
inline constexpr std::string_view kMaskedSecret = "********";

enum class SecretPart {
  kNone,          // an ordinary argument
  kHeaderValue,   // rule 5: the header's value, after its name, ":" and the blanks after it
  kValue,         // rules 4 and 6: the part after the first "=" is the secret
  kJsonTexts,     // rule 3: the secret text values inside the JSON
  kWhole,         // rules 1, 2, 7 and 8: the whole argument is the secret
  kUserPassword,  // rule 9, after its option: the part after the first ":", or the whole
  kInner,         // rules 9 (joined), 10 and 11: the secret values inside the argument
  kArguments,     // rule 12, of an env value: the secrets of the arguments in the list
};

// One part per argument, by the rules above.
std::vector<SecretPart> secret_argument_parts(const std::vector<std::string>& args);

// The part of one env value by the rules above (kWhole for a credential name).
SecretPart env_value_part(std::string_view name, std::string_view value);

// The password of an address "scheme://user:password@host…" inside `arg` (the first
// "://" counts; the scheme is letters, digits, "+", "-", "."), or nothing.
std::optional<std::string_view> address_password(std::string_view arg);

// The user of such an address without a password when it is a service's token
// ("https://ghp_…@github.com/o/r.git"), or nothing.
std::optional<std::string_view> address_token_user(std::string_view arg);

// Whether `value`, without the blanks around it, is a service's token as its service
// documents it (the table in app_secrets.cpp; the list above): its prefix, in its case,
// then only characters of its alphabet in its length ("ghp_" and 36 of A-Z a-z 0-9 _;
// "AKIA" and 16 of A-Z 0-9).
bool is_service_token(std::string_view value);

// The arguments with their sealed parts opened (unseal_secret: a part that cannot be
// opened becomes ""), for the child's start.
std::vector<std::string> unsealed_arguments(const std::vector<std::string>& args);

// One env value with its sealed parts opened, as unsealed_arguments opens an argument;
// a plain value stays as it is.
std::string unsealed_env_value(std::string_view name, const std::string& value);

// The secret values a child receives through these arguments, opened: each secret part
// (the header's value, the value after "=", a text inside JSON with its escapes decoded,
// or the whole), a user that is the secret also without its ":", the password inside an
// address, and the credentials after a scheme ("abc" of "Bearer abc"; of a header value,
// whatever follows its first blanks). Empty values are left out.
std::vector<std::string> secret_argument_values(const std::vector<std::string>& args);

// The same for env values (name, value as stored or plain; of an argument list, each
// secret as the child reads it, without its quotes and escapes), and each secret given
// sealed also as given: a child started with a sealed value sees that text.
std::vector<std::string> secret_env_values(const std::vector<std::pair<std::string, std::string>>& env);

// Seals, in place, the plain secrets of one "apps" element: the secrets of its env text
// values and of its text arguments (an element of "args" that is no
// text counts as an ordinary argument). A value that would not open as it was given with
// its secrets sealed where they stand (they took along what decided how it reads: the
// blank after "Bearer" of "Bearer x;Password=p w") is sealed whole, as it gives the
// child. Answers how many values changed; 0 for anything that is no object,
// and for values whose sealing failed (they stay plain).
int seal_app_entry_secrets(Json& entry);

// Where `entry` holds kMaskedSecret in place of a secret the pages were shown, puts back
// what `earlier` (the same app as stored, may be null) holds there: an env value that is
// what the pages were shown for the stored value of the same name ("********", or
// {"Authorization":"********"} for a JSON value); an argument that is what the pages
// were shown for a stored secret argument (masked_argument: the mask itself, a
// credential header with the mask as its value, a JSON argument with masks for its
// secrets, "alice:********", "https://h/mcp?token=********") takes the stored argument
// at the same place when that was shown so, else the first stored one not taken yet that
// was. So a header whose name was changed, or a JSON argument changed around its masks,
// stands for no stored value.
// Fails, with `entry` changed in part, when a value would still be the mask after that
// (opened, so a mask stored before counts too; what shows as nothing around it,
// core::is_invisible, does not make it a value, so "********\r" and the mask beside a
// variation selector or a filler count): in an argument, or in an env value that is
// secret by its name or its content, the whole of it, a header's value (whatever its
// name), a user option's password or, with an empty password, its user ("********:";
// joined to its option also without the ":", which the mask took: "-u********"), a
// parameter's value or Oracle's password, a text inside JSON or, in an env value, any
// of these in an argument of it as an argument list, as a shell reads it, as written or
// parted by blanks alone ("--api-key ********", "-u ******** -v", "******** -v",
// --headers={"X-Note":"********"}), each also after a scheme ("Bearer ********") and
// after any "=". The text, with the argument as masked_argument shows it
// (without what shows as nothing but its spaces) or the env name: "Bitte gib den Wert
// für „{}“ ein: ******** steht nur für einen schon gespeicherten Wert."
Result<void> keep_masked_secrets(Json& entry, const Json* earlier);

// The entry as the pages see it: env text values opened and every secret argument or env
// value whose secret is not empty as masked_argument shows it (an env value of a
// credential name as kMaskedSecret).
void mask_app_entry_secrets(Json& entry);

// A secret argument as the pages and the log lines show it: a credential header with
// kMaskedSecret as its value ("Authorization: ********"), a JSON argument with
// kMaskedSecret for each of its non-empty secret texts ({"Authorization":"********"}),
// the same for each secret of rules 9 to 12 ("alice:********",
// "--env=GITHUB_TOKEN=********", "Server=db;Password=********;",
// "--api-key '********' -v"), any other wholly as
// kMaskedSecret; an ordinary argument (kNone) as it is.
std::string masked_argument(std::string_view arg, SecretPart part);

}  // namespace tarvo::core
