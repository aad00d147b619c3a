// The secrets of an app entry: which arguments are secret (one table, the rules in their
// order), addresses with a password, and an entry sealed, opened, masked for the pages
// and put back together from what the pages were shown.
#include "core/app_secrets.h"

#include "core/sealing.h"
#include "tests/support/app_data_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace tarvo::core {
namespace {

using P = SecretPart;

// `prefix` and `length` characters of A-Z a-z 0-9, as the services make their tokens.
std::string token(std::string_view prefix, size_t length) {
  static constexpr std::string_view kCharacters = "aB3dE5gH7kM9pQ2sT4wX6zY8";
  std::string out(prefix);
  for (size_t i = 0; i < length; ++i) out += kCharacters[i % kCharacters.size()];
  return out;
}

const std::string kGitHubToken = token("ghp_", 36);
const std::string kSlackToken = "xoxb-1234567890-1234567890123-" + token("", 24);
const std::string kAwsKeyId = "AKIAIOSFODNN7EXAMPLE";  // AWS's own example of the form

// A token counts by its service's documented form only: the prefix in its case, the
// length and the characters; the whole value, blanks around it aside.
TEST(AppSecretsTest, ServiceTokensByTheirDocumentedForms) {
  const std::string hex64 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  const std::vector<std::string> tokens = {
      kGitHubToken, token("gho_", 36), token("ghu_", 36), token("ghr_", 36), token("ghp_", 251), token("ghs_", 36),
      token("ghs_", 40) + ".a_b-c",  // an installation token in its newer form
      "github_pat_" + token("", 22) + "_" + token("", 59), token("glpat-", 20),
      "glpat-" + token("", 27) + ".01.0w" + token("", 9),  // a routable one
      kSlackToken, "xoxp-1234-5678-" + token("", 32), "xoxe.xoxp-1-" + token("", 40), "xapp-1-A0123BC-" + token("", 30),
      token("sk_live_", 24), token("rk_live_", 99), token("sk_test_", 24), token("whsec_", 32), kAwsKeyId,
      "ASIAIOSFODNN7EXAMPLE", token("npm_", 36), "pypi-AgEIcHlwaS5vcmc" + token("", 60), token("hf_", 34),
      "sk-proj-" + token("", 40) + "-_" + token("", 40), "sk-ant-api03-" + token("", 90), "AIza" + token("", 35),
      "dop_v1_" + hex64, " " + kGitHubToken + "\t"};
  for (const std::string& value : tokens) EXPECT_TRUE(is_service_token(value)) << value;
  const std::vector<std::string> others = {
      // One character short or too many, one outside the alphabet, the prefix in another case.
      token("ghp_", 35), token("ghp_", 252), token("ghp_", 35) + "-", token("GHP_", 36), token("glpat-", 19), "xoxb-",
      "xoxb-123", token("sk_live_", 23), "sk_live_x", "AKIAIOSFODNN7EXAMPL", "AKIAIOSFODNN7EXAMPLEX",
      "AKIAiosfodnn7example", token("npm_", 35), "AIza" + token("", 34), "AIza" + token("", 36),
      "dop_v1_" + hex64.substr(1), "dop_v1_" + hex64.substr(1) + "g",
      token("pk_live_", 24),  // a publishable key, meant to be seen
      // Models, tokenizers and packages; a token inside a longer text.
      "gpt-4o", "claude-3-5-sonnet", "cl100k_base", "sk-small", "hf_transfer", "use " + kGitHubToken,
      kGitHubToken + " x", kGitHubToken + ":", ""};
  for (const std::string& value : others) EXPECT_FALSE(is_service_token(value)) << value;
}

TEST(AppSecretsTest, WhichArgumentsAreSecret) {
  std::string many_names;  // "a=a=…=a=": read in a bounded number of passes, no recursion
  for (int i = 0; i < 200000; ++i) many_names += "a=";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<P> parts;
  };
  const Case cases[] = {
      {"ordinary words", {"-y", "server@1.0", "--port=8080", "/home/a/db.sqlite"}, {P::kNone, P::kNone, P::kNone, P::kNone}},
      {"a secret name before =", {"--figma-api-key=figd_x", "API_KEY=", "db_password=p"}, {P::kValue, P::kValue, P::kValue}},
      // Only the part before the first "=" names it.
      {"a secret word after =", {"--mode=token"}, {P::kNone}},
      {"the value after a secret option", {"--access-token", "sbp_1", "x"}, {P::kNone, P::kWhole, P::kNone}},
      // The second option is the first one's value; the word after it is ordinary.
      {"an option after a secret option", {"--token", "--password", "x"}, {P::kNone, P::kWhole, P::kNone}},
      {"no value after a secret option", {"--token"}, {P::kNone}},
      {"an option with = is no pair", {"--token=a", "b"}, {P::kValue, P::kNone}},
      {"an address with a password", {"postgresql://user:pw@db.example/mydb", "mysql://u:p@h"}, {P::kWhole, P::kWhole}},
      {"an address without a password", {"postgresql://localhost/db", "https://user@host/x", "http://u:@h/"},
       {P::kNone, P::kNone, P::kNone}},
      // The "@" of a path or a query is not the user part's.
      {"an @ after the host", {"https://host/a:b@c", "https://host?u=a:b@c"}, {P::kNone, P::kNone}},
      {"an address as a value", {"--db=postgres://u:secret@h/x"}, {P::kWhole}},
      {"already sealed", {"enc:v1:AAAA", "--api-key=enc:v1:AAAA", "--token", "enc:v1:AAAA", "Authorization: enc:v1:AA=="},
       {P::kWhole, P::kValue, P::kNone, P::kWhole, P::kHeaderValue}},
      {"a credential header after --header and -H",
       {"--header", "Authorization: Bearer t", "-H", "authorization:Basic dXNlcjpwYXNz", "-H", "X-API-Key: k"},
       {P::kNone, P::kHeaderValue, P::kNone, P::kHeaderValue, P::kNone, P::kHeaderValue}},
      {"credential headers by name, in any case",
       {"Proxy-Authorization: Basic x", "api-key: k", "X-Auth-Token: t", "COOKIE: s=1", "Private-Token: g"},
       {P::kHeaderValue, P::kHeaderValue, P::kHeaderValue, P::kHeaderValue, P::kHeaderValue}},
      {"a credential header joined to an option", {"--header=Authorization: Token abc", "-H=X-Api-Key:k"},
       {P::kHeaderValue, P::kHeaderValue}},
      // A "=" inside the value: the header decides, not the text before that "=".
      {"a header value holding =", {"X-Api-Key: a=b", "--header=Authorization: Basic dXNlcjpw=="},
       {P::kHeaderValue, P::kHeaderValue}},
      {"plain headers",
       {"--header", "Accept: text/plain", "-H", "Content-Type: application/json", "--header=User-Agent: t/1",
        "X-Request-Id: 7"},
       {P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone}},
      // A blank or a "/" in the name, or no name: no header.
      {"no header name", {"X Api-Key: k", "https://host/token:x", ": token"}, {P::kNone, P::kNone, P::kNone}},
      // The value of a secret-looking option is its secret whole, header or not.
      {"a secret option's value", {"--password=key:abc", "--token", "Authorization: Bearer t"},
       {P::kValue, P::kNone, P::kWhole}},
      // Stored before headers were known: its value after "=" is sealed, and stays what
      // is opened.
      {"a header sealed after its =", {"X-API-Key: a=enc:v1:AAAA"}, {P::kValue}},
      // curl's short option with the header joined to it, blanks or not.
      {"a header joined to -H", {"-HAuthorization: Bearer x", "-H Cookie: s=1", "-HX-Api-Key:k", "-HAccept: text/plain"},
       {P::kHeaderValue, P::kHeaderValue, P::kHeaderValue, P::kNone}},
      {"blanks before the name and the colon",
       {"Authorization : Bearer x", "  authorization:x", "--header= X-Auth-Token\t: t", "X Api-Key : k"},
       {P::kHeaderValue, P::kHeaderValue, P::kHeaderValue, P::kNone}},
      {"a credential name before =", {"authorization=Bearer x", "--Authorization=x", "cookie=s=1", "--header=x"},
       {P::kValue, P::kValue, P::kValue, P::kNone}},
      // Credentials after a scheme make any name's value secret, and stand alone.
      {"a scheme after any name",
       {"X-Custom: Bearer x", "--auth=Token abc", "x-note: basic dXNlcjpw", "-H", "Bearer x", "TOKEN\tt0k"},
       {P::kHeaderValue, P::kValue, P::kHeaderValue, P::kNone, P::kWhole, P::kWhole}},
      // A scheme word alone, or followed by more than one word, is no credential; as a
      // header's name "Bearer" names one, as "X-Bearer" does.
      {"no credentials after a scheme",
       {"Bearer", "Token limits apply", "X-Note: Basic setup guide", "--mode=basic", "Bearer: x"},
       {P::kNone, P::kNone, P::kNone, P::kNone, P::kHeaderValue}},
      {"a JSON argument with credentials",
       {"--headers", R"({"Authorization":"Bearer x"})", R"({"url":"u","headers":{"authorization":"x"}})",
        R"(--headers={"X-Custom": "Token t"})", R"([{"db":"pg://u:pw@h"}])", R"({"headers":["Cookie: s=1"]})"},
       {P::kNone, P::kJsonTexts, P::kJsonTexts, P::kJsonTexts, P::kJsonTexts, P::kJsonTexts}},
      // The JSON decides what is secret in it, not the text around its members; a text
      // that is no JSON goes by the other rules.
      {"a JSON argument without credentials",
       {R"({"Accept":"text/plain"})", "[1,2]", R"({"mode":"Basic setup guide","n":{"Authorization":3}})",
        R"({"Authorization":"x",})", R"(--api-key={"a":"b"})"},
       {P::kNone, P::kNone, P::kNone, P::kNone, P::kValue}},
      {"sealed after a scheme was", {R"({"x":"enc:v1:AA=="})", "X-Custom: enc:v1:AA==", "--auth=enc:v1:AA=="},
       {P::kJsonTexts, P::kHeaderValue, P::kValue}},
      // A credential's name beside its value, in the two forms header lists take.
      {"a JSON header list",
       {R"({"headers":[{"name":"Authorization","value":"t0k"}]})", R"([["Authorization","t0k"]])",
        R"([{"value":"k","Key":"x-api-key"}])", R"(--headers=[["Cookie","s=1"],["Accept","*/*"]])"},
       {P::kJsonTexts, P::kJsonTexts, P::kJsonTexts, P::kJsonTexts}},
      // Under any member but "value", in any case: "header" as some servers' lists write it.
      {"a JSON header list naming its header under another member",
       {R"([{"header":"X-API-Key","value":"k"}])", R"({"headers":[{"Header":"Authorization","Value":"t"}]})",
        R"([{"field":"x-api-key","value":"k"}])"},
       {P::kJsonTexts, P::kJsonTexts, P::kJsonTexts}},
      // The name must stand beside the value: in the same object, first in the same array.
      {"a JSON list whose names are no credential's",
       {R"({"headers":[{"name":"Accept","value":"*/*"}]})", R"([["Accept","x"],["a","Authorization"]])",
        R"([{"name":"Authorization"},{"value":"x"}])", R"([["Authorization"],["x"]])"},
       {P::kNone, P::kNone, P::kNone, P::kNone}},
      {"curl's user and password after its option",
       {"-u", "alice:pw-1", "--user", "bob:pw:2", "-U", "proxy:pw", "--proxy-user", ":only-pw", "-u", "alice:"},
       {P::kNone, P::kUserPassword, P::kNone, P::kUserPassword, P::kNone, P::kUserPassword, P::kNone,
        P::kUserPassword, P::kNone, P::kUserPassword}},
      {"a certificate's passphrase and an HTTP client's user and password",
       {"--cert", "client.pem:pw", "--auth", "alice:pw", "--cert=client.pem:pw", "--basic-auth=alice:pw", "--cert",
        "client.pem", "--auth=Bearer a:b"},
       {P::kNone, P::kUserPassword, P::kNone, P::kUserPassword, P::kInner, P::kInner, P::kNone, P::kNone,
        P::kValue}},
      // A token given as the user with an empty password is sealed whole; so stored, the
      // joined short form has no "=" for rule 6 to find it by.
      {"a token as the user", {"-u", "sk_live_x:", "-usk_live_x:", "--user=sk_live_x:", "-uenc:v1:AAAA"},
       {P::kNone, P::kUserPassword, P::kInner, P::kInner, P::kInner}},
      {"curl's user and password joined to its option",
       {"-ualice:pw", "--user=alice:pw", "-Uproxy:pw", "--proxy-user=p:w", "--user=alice:a=b"},
       {P::kInner, P::kInner, P::kInner, P::kInner, P::kInner}},
      // Go's single-dash flags begin with -u and -U too: a NAME=value before any ":" goes
      // by the name, sealed or not; Base64's "=" before the ":" of a token as the user
      // does not make one.
      {"a single-dash flag that begins like a joined user",
       {"-upstream-token=abc", "-UDB_PW=pw", "-upstream-token=enc:v1:AA==", "-upstream=h:8080", "-udXNlcg==:"},
       {P::kValue, P::kValue, P::kValue, P::kNone, P::kInner}},
      // Base64 may hold "//" and end in "=": a sealed password is still the password.
      {"a sealed password that looks like an address", {"-u", "alice:enc:v1://zX+a=", "-ualice:enc:v1://zX+a="},
       {P::kNone, P::kUserPassword, P::kInner}},
      // A user without a password, docker's uid:gid, an address; after "-u" an option is
      // no value of it ("python -u --token t"), so the option keeps its own.
      {"no user and password",
       {"-u", "alice", "--user", "1000:1000", "--user=0:0", "--user", "git+https://h/x", "-u", "--token", "t"},
       {P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kWhole}},
      {"a secret parameter anywhere in an address",
       {"https://h/mcp?v=1&token=t", "https://h/mcp?token=t&v=1", "--url=https://h/sse?a=1&api_key=k&b=2",
        "jdbc:postgresql://db/x?user=u&password=p", "jdbc:sqlserver://db:1433;databaseName=x;user=sa;password=p;",
        "https://h/x?sv=2024&sig=abc", "https://s3.example/x?X-Amz-Signature=abc", "https://h/x?auth=Bearer t"},
       {P::kInner, P::kInner, P::kInner, P::kInner, P::kInner, P::kInner, P::kInner, P::kInner}},
      {"a secret in an address's fragment or behind its query",
       {"https://h/cb#access_token=t&token_type=bearer", "https://h/x?a=1#token=t", "https://db.example/x.json?auth=t"},
       {P::kInner, P::kInner, P::kInner}},
      {"Oracle's user and password", {"jdbc:oracle:thin:scott/tiger@//h:1521/svc"}, {P::kInner}},
      {"plain parameters",
       {"https://h/mcp?v=1&mode=token", "https://h/x?user=u", "jdbc:mysql://db/x?useSSL=true",
        "jdbc:oracle:thin:@//h:1521/svc", "https://h/docs#section=2"},
       {P::kNone, P::kNone, P::kNone, P::kNone, P::kNone}},
      {"a connection string's password",
       {"Server=db;User Id=sa;Password=p;", "server=db; pwd = p ;", R"(Data Source=h;PASSWORD="a;b")",
        "Driver={x};PWD={a}}b};", "AccountName=a;AccountKey=k", "--conn=Host=h;Password=p"},
       {P::kInner, P::kInner, P::kInner, P::kInner, P::kInner, P::kInner}},
      // Its first name decides as for any "NAME=value": the whole rest is sealed.
      {"a connection string that begins with its password", {"Password=p;Server=db"}, {P::kValue}},
      {"a connection string without a password", {"Server=db;User Id=sa;Trusted_Connection=True"}, {P::kNone}},
      {"a secret NAME=value inside an option's value",
       {"--env=GITHUB_TOKEN=t", "--set=auth.token=t", "--build-arg=NPM_TOKEN=t",
        "--env=HEADERS=Authorization: Bearer t", R"(--env=MCP_HEADERS={"Authorization":"t"})",
        "grant_type=client_credentials&client_secret=s"},
       {P::kInner, P::kInner, P::kInner, P::kInner, P::kInner, P::kInner}},
      {"a plain NAME=value inside an option's value", {"--env=NODE_ENV=production", "--set=image.tag=1.2"},
       {P::kNone, P::kNone}},
      // Beyond the first four names only a credential name is looked for.
      {"many names deep", {many_names + "t", many_names + "api_key=t", "--x=a=b=c=d=api_key=t"},
       {P::kNone, P::kInner, P::kInner}},
      {"options whose value is a credential",
       {"--cookie", "s=1", "--oauth2-bearer", "t", "--oauth2-bearer=t", "--oauth2Bearer", "t"},
       {P::kNone, P::kWhole, P::kNone, P::kWhole, P::kValue, P::kNone, P::kWhole}},
      // A credential word counts where it ends the name or is followed by a separator, a
      // digit, a camel-case word or a plural "s"; also after another word ("apitoken").
      {"options named by a credential word",
       {"--db-pw", "p", "--apitoken", "t", "--token2", "t", "--apiKeyValue", "k", "--api-keys", "k", "--DB_PASS", "p"},
       {P::kNone, P::kWhole, P::kNone, P::kWhole, P::kNone, P::kWhole, P::kNone, P::kWhole, P::kNone, P::kWhole,
        P::kNone, P::kWhole}},
      // Not where the word only begins a longer one.
      {"options whose name only begins with a credential word",
       {"--tokenizer", "cl100k_base", "--tokenizer=cl100k_base", "--keyboard", "de", "--passage=x", "--secretary", "s"},
       {P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone}},
      // The plural holds keys and secrets, but tokens are what AI clients count:
      // "--max-tokens 4096" is a number.
      {"a plural credential word", {"--max-tokens", "4096", "--maxTokens=4096", "--client-secrets", "s"},
       {P::kNone, P::kNone, P::kNone, P::kNone, P::kWhole}},
      // The dashes part a short word from nothing: an option and its value are judged
      // alike, joined or apart.
      {"a short credential word as an option",
       {"--pw", "p", "--pwd", "p", "--pw=p", "--pwd=p", "-pw", "p", "--pat", "p", "--gh-pat=p"},
       {P::kNone, P::kWhole, P::kNone, P::kWhole, P::kValue, P::kValue, P::kNone, P::kWhole, P::kNone, P::kWhole,
        P::kValue}},
      // "--auth" takes "user:password" too, which keeps its user.
      {"AUTH, BEARER and CREDENTIALS as options",
       {"--auth", "tok", "--bearer", "tok", "--credentials", "alice:pw", "--basic-auth", "tok", "--proxy-auth=t",
        "--x-bearer=t", "--auth", "alice:pw"},
       {P::kNone, P::kWhole, P::kNone, P::kWhole, P::kNone, P::kWhole, P::kNone, P::kWhole, P::kValue, P::kValue,
        P::kNone, P::kUserPassword}},
      {"the last credential words as headers and JSON members",
       {"X-Auth: k", "X-GitLab-PAT: k", "Author: Ann", R"({"auth":"k","credentials":"u:p","gh_pat":"t","bearer":"b"})",
        R"({"author":"Ann","oauth_client_id":"c","auth_url":"https://h/a"})"},
       {P::kHeaderValue, P::kHeaderValue, P::kNone, P::kJsonTexts, P::kNone}},
      {"options that hold AUTH, BEARER or PAT and name no credential",
       {"--author", "Ann", "--auth-url", "https://h/a", "--oauth-client-id", "c", "--oauth", "x", "--compat", "x",
        "--model", "gpt-4o", "--model", "claude-3-5-sonnet", "--path", "/a"},
       {P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone,
        P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone}},
      // A service's token is a credential under any name, and where no name stands.
      {"a service's token",
       {kGitHubToken, kSlackToken, kAwsKeyId, "--model", token("sk-ant-api03-", 90), "X-Custom: " + kGitHubToken,
        "--session=" + kGitHubToken, "SESSION=" + kSlackToken, "https://h/x?s=" + kGitHubToken + "&v=1",
        R"({"session":")" + kGitHubToken + R"("})", "https://" + kGitHubToken + "@github.com/o/r.git"},
       {P::kWhole, P::kWhole, P::kWhole, P::kNone, P::kWhole, P::kHeaderValue, P::kValue, P::kValue, P::kInner,
        P::kJsonTexts, P::kWhole}},
      {"no service's token",
       {"--model", "sk-small", token("ghp_", 35), "note: " + kGitHubToken + " here", "https://user@github.com/o/r"},
       {P::kNone, P::kNone, P::kNone, P::kNone, P::kNone}},
      // One argument is one value, blanks and all: what a shell would split it into is no
      // matter here ("--password=correct horse" is one password).
      {"an argument with blanks", {"--password=correct horse", "sh", "-c", "node s.js --api-key k"},
       {P::kValue, P::kNone, P::kNone, P::kNone}},
      // An option's value joined by ":" as .NET and MSBuild take it is judged as joined
      // by "=": the word after it is no value of it.
      {"a credential option's value joined by a colon",
       {"--password:pw", "x", "--pw:p", "-Password:p", "--api-key:k", "--auth:tok", "--gh-pat:t", "--password:a=b",
        "--password:key:x", "--password:enc:v1:AAAA"},
       {P::kValue, P::kNone, P::kValue, P::kValue, P::kValue, P::kValue, P::kValue, P::kValue, P::kValue, P::kValue}},
      {"a value joined by a colon, judged as after =",
       {"--auth:alice:pw", "--user:alice:pw", "--user:sk_live_x:", "--auth:Bearer a:b", "--header:Authorization: Bearer t",
        "--headers:{\"Authorization\":\"t\"}", "--env:GITHUB_TOKEN=t", "-p:Password=x", "--session:" + kGitHubToken,
        "--url:https://h/mcp?token=t"},
       {P::kInner, P::kInner, P::kInner, P::kValue, P::kHeaderValue, P::kJsonTexts, P::kInner, P::kInner, P::kValue,
        P::kInner}},
      // The ":" of a value joined by it is the value's own, and what is no option joins
      // nothing by a ":"; curl's joined short options keep theirs.
      {"a colon after a name that names no credential",
       {"--port:8080", "--header:X-Trace", "--listen:127.0.0.1:8080", "--max-tokens:4096", "--tokenizer:cl100k_base",
        "--config:C:\\keys\\a.json", "--url:https://h/x", "-1:30", "--mode:token", "--user:1000:1000"},
       {P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone}},
      {"curl's joined short options keep their colon",
       {"-HX-Api-Key:k", "-HX-Api-Key:enc:v1:AAAA", "-ualice:pw", "-Upassword:x"},
       {P::kHeaderValue, P::kHeaderValue, P::kInner, P::kInner}},
      // An option whose ":" ends it takes the next argument as its value, as PowerShell
      // reads "-Password: V"; so does a user option, which keeps its user.
      {"a credential option's colon with nothing after it",
       {"--password:", "pw", "x", "--api-key:", "--verbose", "/password:", "pw", "--auth:", "alice:pw", "--user:",
        "alice:pw"},
       {P::kNone, P::kWhole, P::kNone, P::kNone, P::kWhole, P::kNone, P::kWhole, P::kNone, P::kUserPassword, P::kNone,
        P::kUserPassword}},
      // curl's "-u:" is an empty user and password, and ":" after a name that names no
      // credential waits for nothing secret.
      {"a colon with nothing after it that waits for no secret", {"-u:", "alice:pw", "--port:", "8080"},
       {P::kInner, P::kNone, P::kNone, P::kNone}},
      // Windows programs write an option with "/" and join its value by ":", under the
      // same names as "--name:V".
      {"a credential option written with a slash",
       {"/password:pw", "x", "/pw:p", "/API-KEY:k", "/Authorization:t", "/auth:alice:pw", "/p:Password=x",
        "/header:Authorization: Bearer t"},
       {P::kValue, P::kNone, P::kValue, P::kValue, P::kValue, P::kValue, P::kInner, P::kInner}},
      // A path holds more than one "/"; a name that names no credential is no secret
      // ("/p" is MSBuild's property switch); "/password" alone may be a path; what
      // follows a slash name's ":" with a "/" is a path pair, as docker's "-v" takes it
      // ("/keys:/keys:ro", "/secrets:/run/secrets").
      {"a slash that makes no credential option",
       {"/home/u/password:notes", "/p:V", "/port:8080", "/mode:token", "/password", "x", "/:pw", "-v", "/keys:/keys:ro",
        "/secrets:/run/secrets"},
       {P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone, P::kNone}},
      // A ":" standing alone between a credential option and its value joins them as
      // "--secret:V" does: the value is the argument after it, the ":" stays in view.
      {"a colon standing alone after a credential option",
       {"--secret", ":", "V", "x", "--password", " : ", "pw", "--token", ":"},
       {P::kNone, P::kNone, P::kWhole, P::kNone, P::kNone, P::kNone, P::kWhole, P::kNone, P::kNone}},
      // curl's "-u :" is an empty user and password, and after a name that names no
      // credential a lone ":" waits for nothing secret.
      {"a colon standing alone that joins no secret", {"-u", ":", "x", "--port", ":", "8080"},
       {P::kNone, P::kUserPassword, P::kNone, P::kNone, P::kNone, P::kNone}},
      // Blanks before the ":" of one argument part an option from its value no more than
      // blanks before "=" do.
      {"blanks before a credential option's colon",
       {"--secret : V", "--secret :V", "/password : pw", "--port : 8080", "--password :", "pw", "--user : alice:pw"},
       {P::kValue, P::kValue, P::kValue, P::kNone, P::kNone, P::kWhole, P::kInner}},
  };
  for (const Case& c : cases) EXPECT_EQ(secret_argument_parts(c.args), c.parts) << c.name;

  EXPECT_EQ(address_password("postgresql://user:pa:ss@host:5432/db"), "pa:ss");
  EXPECT_EQ(address_password("x=redis://:only-password@h"), "only-password");
  EXPECT_EQ(address_password("://u:p@h"), std::nullopt);  // no scheme
}

// An env value is secret by its name, else by what it holds, as an argument would be.
TEST(AppSecretsTest, WhichEnvValuesAreSecret) {
  struct Case {
    const char* name;
    const char* value;
    P part;
  };
  const Case cases[] = {
      {"API_KEY", "k", P::kWhole},
      {"AUTHORIZATION", "Bearer t", P::kWhole},
      {"cookie", "s=1", P::kWhole},
      {"AUTH_HEADER", "Bearer t", P::kWhole},
      {"MCP_HEADERS", R"({"Authorization":"Bearer t"})", P::kJsonTexts},
      {"HEADERS", "Authorization: Bearer t", P::kHeaderValue},
      {"DATABASE_URL", "postgres://u:pw@h/db", P::kWhole},
      {"CONNECTION", "Server=db;Password=p", P::kInner},
      {"SERVER_URL", "https://h/mcp?token=t", P::kInner},
      {"JAVA_OPTS", "-Ddb.password=p", P::kValue},
      {"PATH", "/usr/bin:/bin", P::kNone},
      {"MYSQL_PWD", "p", P::kWhole},
      {"PWD", "/home/a", P::kNone},  // the working folders, no passwords
      {"OLDPWD", "/tmp", P::kNone},
      {"NODE_OPTIONS", "--max-old-space-size=4096", P::kNone},
      {"HOST", "********", P::kNone},
      {"DB_PW", "p", P::kWhole},
      {"dbPwd", "p", P::kWhole},
      {"TOKENIZER", "cl100k_base", P::kNone},
      {"TOKENIZERS_PARALLELISM", "false", P::kNone},
      {"MAX_TOKENS", "4096", P::kNone},
      {"ARGS", "--max-tokens 4096 --verbose", P::kNone},
      // An argument list: a secret in option syntax among two or more arguments.
      {"ARGS", "--api-key k --verbose", P::kArguments},
      {"EXTRA", "-u 'sk_live_x:'", P::kArguments},
      {"JAVA_OPTS", "-Ddb.password=p -Dx=y", P::kArguments},
      {"CMD", "node s.js --token=t", P::kArguments},
      // What no shell reads (a quote left open, a backslash at the end) is parted by
      // blanks alone; an argument whose quotes the shell takes away is judged as written
      // too.
      {"ARGS", "--api-key 'k", P::kArguments},
      {"ARGS", "--greeting Don't --api-key k", P::kArguments},
      {"ARGS", R"(--api-key k --root C:\temp\)", P::kArguments},
      {"ARGS", R"(--headers={"Authorization":"Bearer k"} --verbose)", P::kArguments},
      {"ARGS", R"(--greeting Don't --verbose)", P::kNone},
      {"ARGS", "--verbose --port 8080", P::kNone},
      // No secret in option syntax: one value, judged whole.
      {"CONNECTION", "Server=my db;Password=p w", P::kInner},
      {"HEADER", "-H Authorization: Bearer t", P::kHeaderValue},
      {"MCP_HEADERS", R"({"Authorization": "Bearer t", "x": "--token t"})", P::kJsonTexts},
      // The last credential words, and a service's token under any name.
      {"AUTH", "v", P::kWhole},
      {"BASIC_AUTH", "alice:pw", P::kWhole},
      {"BEARER", "v", P::kWhole},
      {"CREDENTIALS", "user:v", P::kWhole},
      {"GH_PAT", "v", P::kWhole},
      {"GOOGLE_APPLICATION_CREDENTIALS", "/home/a/key.json", P::kWhole},
      {"SESSION", kGitHubToken.c_str(), P::kWhole},
      {"SLACK", kSlackToken.c_str(), P::kWhole},
      {"ARGS", "--pw p --verbose", P::kArguments},
      {"ARGS", "--auth tok -v", P::kArguments},
      {"ARGS", "--password: pw -v", P::kArguments},
      {"SETUP", "/password:pw", P::kValue},
      {"ARGS", "--secret : pw -v", P::kArguments},
      {"SETUP", "--secret : pw", P::kArguments},
      {"ARGS", "--note x --session sk_test_4eC39HqLyjWDarjtT1zdp7dc", P::kArguments},
      {"AUTHOR", "Ann", P::kNone},
      {"OAUTH_CLIENT_ID", "c-1", P::kNone},
      {"AUTH_URL", "https://h/auth", P::kNone},
      {"PATH", "/usr/bin", P::kNone},
      {"MODEL", "claude-3-5-sonnet", P::kNone},
      {"ARGS", "--model gpt-4o --max-tokens 4096", P::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(env_value_part(c.name, c.value), c.part) << c.name;
}

class AppSecretsEntryTest : public testing::AppDataTest {};

TEST_F(AppSecretsEntryTest, AnEntrySealedOpenedAndMasked) {
  const std::vector<std::string> plain = {"-y",          "--figma-api-key=figd_abc", "--access-token", "sbp_1",
                                          "pg://u:pw@h", "--port=1",                 "API_KEY="};
  Json entry = {{"name", "A"},
                {"args", plain},
                {"env", {{"API_KEY", "k-1"}, {"HOST", "h"}, {"TOKEN", ""}, {"N", 3}}}};
  entry["args"].push_back(7);  // no text: an ordinary argument, left alone
  EXPECT_EQ(seal_app_entry_secrets(entry), 4);  // three arguments and one env value
  const Json& args = entry["args"];
  EXPECT_EQ(args[0], "-y");
  EXPECT_TRUE(args[1].get<std::string>().starts_with("--figma-api-key=enc:v1:")) << args[1];
  EXPECT_EQ(args[2], "--access-token");
  EXPECT_TRUE(args[3].get<std::string>().starts_with("enc:v1:"));
  EXPECT_TRUE(args[4].get<std::string>().starts_with("enc:v1:"));
  EXPECT_EQ(args[5], "--port=1");
  EXPECT_EQ(args[6], "API_KEY=");
  EXPECT_EQ(args[7], 7);
  EXPECT_TRUE(entry["env"]["API_KEY"].get<std::string>().starts_with("enc:v1:"));
  EXPECT_EQ(entry["env"]["HOST"], "h");

  // Sealed once, never twice; opened for the child as it was given.
  const Json sealed = entry;
  EXPECT_EQ(seal_app_entry_secrets(entry), 0);
  EXPECT_EQ(entry, sealed);
  std::vector<std::string> stored;
  for (size_t i = 0; i < plain.size(); ++i) stored.push_back(args[i].get<std::string>());
  EXPECT_EQ(unsealed_arguments(stored), plain);
  EXPECT_EQ(secret_argument_values(stored), (std::vector<std::string>{"figd_abc", "sbp_1", "pg://u:pw@h", "pw"}));

  Json shown = entry;
  mask_app_entry_secrets(shown);
  EXPECT_EQ(shown["args"], (Json{"-y", "********", "--access-token", "********", "********", "--port=1", "API_KEY=", 7}));
  EXPECT_EQ(shown["env"], (Json{{"API_KEY", "********"}, {"HOST", "h"}, {"TOKEN", ""}, {"N", 3}}));

  // What the pages were shown, sent back, stands for what was stored; the masks may move
  // when ordinary arguments before them went away. A new value replaces one.
  Json back = shown;
  back["args"] = Json{"********", "--access-token", "********", "new-secret", "--port=2", "********"};
  back["env"]["API_KEY"] = "********";
  ASSERT_TRUE(keep_masked_secrets(back, &entry).ok());
  EXPECT_EQ(back["args"], (Json{args[1], "--access-token", args[3], "new-secret", "--port=2", args[4]}));
  EXPECT_EQ(back["env"]["API_KEY"], entry["env"]["API_KEY"]);
}

// The text with every sealed value in it ("enc:v1:" and its Base64) as the mask.
std::string sealed_as_masks(std::string text) {
  for (size_t at = text.find(kSealedPrefix); at != std::string::npos; at = text.find(kSealedPrefix, at)) {
    size_t end = at + kSealedPrefix.size();
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '+' ||
                                 text[end] == '/' || text[end] == '=')) {
      ++end;
    }
    text.replace(at, end - at, kMaskedSecret);
  }
  return text;
}

// A credential header is sealed, opened and masked in its value only, so its name stays
// readable; inside a JSON argument each credential text is, and the JSON keeps its bytes
// around it. What the pages were shown, sent back, stands for what was stored.
TEST_F(AppSecretsEntryTest, CredentialHeadersKeepTheirNames) {
  struct Row {
    std::string given;
    std::string shown;  // what the pages see; the stored form is sealed exactly where it says "********"
  };
  const Row rows[] = {
      {"--header", "--header"},
      {"Authorization: Bearer tok-1", "Authorization: ********"},
      {"-H", "-H"},
      {"proxy-authorization:Basic dXNlcjpwYXNz", "proxy-authorization:********"},
      {"--header=X-API-Key:  key=2", "--header=X-API-Key:  ********"},
      {"--header", "--header"},
      {"Accept: text/plain", "Accept: text/plain"},
      {"Authorization: ", "Authorization: "},  // nothing to seal
      {"-HAuthorization: Bearer tok-3", "-HAuthorization: ********"},
      {"Authorization : Bearer tok-4", "Authorization : ********"},
      {"--headers", "--headers"},
      // Blanks, the order of members and escapes stay as given; an empty text stays.
      {R"({"url": "https://h/x", "headers": {"X-Custom": "Token tok-5", "Cookie": "", "Accept": "*/*"}})",
       R"({"url": "https://h/x", "headers": {"X-Custom": "********", "Cookie": "", "Accept": "*/*"}})"},
      {R"({"Authorization":"Basic a\/b\u0041"})", R"({"Authorization":"********"})"},
      {"authorization=Bearer tok-6", "********"},
      {"-H", "-H"},
      {"Bearer tok-7", "********"},
  };
  std::vector<std::string> given;
  Json shown_args = Json::array();
  for (const Row& row : rows) {
    given.push_back(row.given);
    shown_args.push_back(row.shown);
  }
  Json entry = {{"name", "Remote"}, {"args", given}};
  EXPECT_EQ(seal_app_entry_secrets(entry), 9);
  std::vector<std::string> stored = entry["args"].get<std::vector<std::string>>();
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].given);
    // The stored form is the shown one with a sealed value in place of each mask (a text
    // shown whole as the mask is sealed after its name or whole).
    if (rows[i].shown == kMaskedSecret) {
      EXPECT_NE(stored[i].find(kSealedPrefix), std::string::npos) << stored[i];
    } else {
      EXPECT_EQ(sealed_as_masks(stored[i]), rows[i].shown);
    }
  }
  EXPECT_EQ(seal_app_entry_secrets(entry), 0);
  EXPECT_EQ(unsealed_arguments(stored), given);
  // The child's secrets: each value whole, and its credentials after the scheme; inside
  // JSON with its escapes decoded.
  EXPECT_EQ(secret_argument_values(stored),
            (std::vector<std::string>{"Bearer tok-1", "tok-1", "Basic dXNlcjpwYXNz", "dXNlcjpwYXNz", "key=2",
                                      "Bearer tok-3", "tok-3", "Bearer tok-4", "tok-4", "Token tok-5", "tok-5",
                                      "Basic a/bA", "a/bA", "Bearer tok-6", "tok-6", "Bearer tok-7", "tok-7"}));

  Json shown = entry;
  mask_app_entry_secrets(shown);
  EXPECT_EQ(shown["args"], shown_args);
  // Sent back as shown, with the two headers swapped and one given a new value: each
  // mask takes the stored header it was shown for.
  Json back = shown;
  back["args"] = Json{"--header=X-API-Key:  ********", "Authorization: ********", "-H",
                      "proxy-authorization:Basic bmV3", shown_args[11], "Authorization : ********"};
  ASSERT_TRUE(keep_masked_secrets(back, &entry).ok());
  EXPECT_EQ(back["args"], (Json{stored[4], stored[1], "-H", "proxy-authorization:Basic bmV3", stored[11], stored[9]}));
}

// The secrets inside an argument or an env value (curl's user's password, a parameter of
// an address or a connection string, a variable passed through an option, a header list
// in JSON, a header or JSON in an env value, an argument list in an env value) are sealed
// and masked where they stand, and every other byte stays: the child gets the text byte
// for byte, the pages see what the secret belongs to, and what they were shown, sent
// back, keeps what was stored.
TEST_F(AppSecretsEntryTest, SecretsInsideAValueKeepWhatStandsAroundThem) {
  struct Row {
    std::string given;
    std::string shown;   // the stored form is sealed exactly where it says "********",
    std::string stored = {};  // or where this says it, when it is not empty
  };
  const Row args[] = {
      {"-u", "-u"},
      {"alice:pw-1", "alice:********"},
      {"--user=bob:pw-2", "--user=bob:********"},
      {"https://h/mcp?v=1&token=tok-3&x=y", "https://h/mcp?v=1&token=********&x=y"},
      {"jdbc:postgresql://db/x?user=u&password=pw-4", "jdbc:postgresql://db/x?user=u&password=********"},
      {R"(Server=db;User Id=sa;Password="pw;5";)", R"(Server=db;User Id=sa;Password="********";)"},
      {"--env=GITHUB_TOKEN=tok-6", "--env=GITHUB_TOKEN=********"},
      {R"({"headers":[{"name":"Authorization","value":"tok-7"}]})",
       R"({"headers":[{"name":"Authorization","value":"********"}]})"},
      {R"([["X-Api-Key", "tok-8"]])", R"([["X-Api-Key", "********"]])"},
      {"--port=8080", "--port=8080"},
      {"--tokenizer", "--tokenizer"},
      {"cl100k_base", "cl100k_base"},
      // A token as the user, sealed whole with its ":".
      {"-u", "-u"},
      {"sk_live_tok-12:", "********"},
      {"-usk_live_tok-13:", "-u********"},
      {R"([{"header":"X-API-Key","value":"tok-14"}])", R"([{"header":"X-API-Key","value":"********"}])"},
      // The last credential words as options, and services' tokens wherever they stand.
      {"--pw", "--pw"},
      {"pw-30", "********"},
      {"--pwd", "--pwd"},
      {"pw-31", "********"},
      {"--auth", "--auth"},
      {"tok-32", "********"},
      {"--credentials", "--credentials"},
      {"alice:pw-33", "********"},
      {"X-Custom: " + kGitHubToken, "X-Custom: ********"},
      {"https://h/x?s=" + kSlackToken + "&v=1", "https://h/x?s=********&v=1"},
      {R"({"session":")" + token("gho_", 36) + R"("})", R"({"session":"********"})"},
      {"https://" + token("ghs_", 36) + "@github.com/o/r.git", "********"},
      {"--model", "--model"},
      {"gpt-4o", "gpt-4o"},
      {R"({"auth":"tok-39","author":"Ann"})", R"({"auth":"********","author":"Ann"})"},
      // Values joined to their options by ":", as by "=".
      {"--password:pw-40", "********", "--password:********"},
      {"--auth:alice:pw-41", "--auth:alice:********"},
      {"--header:Authorization: Bearer tok-42", "--header:Authorization: ********"},
      {"--port:8080", "--port:8080"},
      {"--header:X-Trace", "--header:X-Trace"},
      // A value set apart from its option by a ":" standing alone, or by blanks before it.
      {"--secret", "--secret"},
      {":", ":"},
      {"pw-44", "********"},
      {"--secret : pw-45", "********", "--secret :********"},
  };
  const std::map<std::string, Row> env = {
      {"MCP_HEADERS", {R"({"Authorization": "Bearer tok-9"})", R"({"Authorization": "********"})"}},
      {"HEADERS", {"Authorization: Bearer tok-10", "Authorization: ********"}},
      {"AUTHORIZATION", {"Bearer tok-11", "********"}},
      {"HOST", {"h", "h"}},
      {"DB_PW", {"pw-17", "********"}},
      {"ARGS", {"--api-key tok-18 --verbose", "--api-key ******** --verbose"}},
      {"EXTRA", {"-u sk_live_tok-19: -v", "-u ******** -v"}},
      {"TOKENIZER", {"cl100k_base", "cl100k_base"}},
      // Each secret inside its quotes, escapes and all; one across a quote's edge takes
      // its whole argument.
      {"CMD", {R"(node s.js --api-key 'tok 15' --db-pw "pw-\"16\"" -v)",
               R"(node s.js --api-key '********' --db-pw "********" -v)"}},
      {"OPTS", {"-x --token a'b c'd", "-x --token ********"}},
      // A secret that begins with an escaped character takes its backslash along.
      {"ESCAPED", {R"(--api-key "\"tok-24" --token \'tok-25)", R"(--api-key "********" --token ********)"}},
      // Lists that do not split cleanly, and JSON whose quotes the shell would take away.
      {"GREETING", {"--greeting Don't --api-key tok-26", "--greeting Don't --api-key ********"}},
      {"ROOT", {R"(--api-key tok-27 --root C:\temp\)", R"(--api-key ******** --root C:\temp\)"}},
      {"JSON_ARGS", {R"(--headers={"Authorization":"Bearer tok-28"} --verbose)",
                     R"(--headers={"Authorization":"********"} --verbose)"}},
      {"DB_ARGS", {"--db=postgres://u:pw-20@h/x -v", "******** -v"}},
      {"ADMIN", {"-u admin Server=db;Password=pw-23", "-u admin Server=db;Password=********"}},
      // The address stands inside the password, which takes it along.
      {"CONN_URL", {"Server=a;Password=pw-29 https://h/?token=tok-30&x=1", "Server=a;Password=********"}},
      {"AUTH", {"tok-34", "********"}},
      {"BEARER", {"tok-35", "********"}},
      {"CREDENTIALS", {"user:pw-36", "********"}},
      {"GH_PAT", {"tok-37", "********"}},
      {"SESSION", {kAwsKeyId, "********"}},
      {"PW_ARGS", {"--pwd pw-38 -v", "--pwd ******** -v"}},
      {"COLON_ARGS", {"--api-key:tok-43 -v", "--api-key:******** -v"}},
      {"SPACED_ARGS", {"--secret : pw-46 -v", "--secret : ******** -v"}},
      {"AUTHOR", {"Ann", "Ann"}},
      {"OAUTH_CLIENT_ID", {"c-1", "c-1"}},
  };
  std::vector<std::string> given;
  Json shown_args = Json::array();
  for (const Row& row : args) {
    given.push_back(row.given);
    shown_args.push_back(row.shown);
  }
  Json entry = {{"name", "Remote"}, {"args", given}, {"env", Json::object()}};
  Json shown_env = Json::object();
  for (const auto& [name, row] : env) {
    entry["env"][name] = row.given;
    shown_env[name] = row.shown;
  }
  EXPECT_EQ(seal_app_entry_secrets(entry), 48);
  const std::vector<std::string> stored = entry["args"].get<std::vector<std::string>>();
  for (size_t i = 0; i < std::size(args); ++i) {
    EXPECT_EQ(sealed_as_masks(stored[i]), args[i].stored.empty() ? args[i].shown : args[i].stored) << args[i].given;
  }
  for (const auto& [name, row] : env) {
    const std::string value = entry["env"][name].get<std::string>();
    EXPECT_EQ(sealed_as_masks(value), row.shown) << name;
    EXPECT_EQ(unsealed_env_value(name, value), row.given) << name;
  }
  const Json sealed = entry;
  EXPECT_EQ(seal_app_entry_secrets(entry), 0);
  EXPECT_EQ(entry, sealed);
  EXPECT_EQ(unsealed_arguments(stored), given);

  // What the child's output is cleaned of: each secret opened.
  std::vector<std::pair<std::string, std::string>> env_pairs;
  for (const auto& [name, value] : entry["env"].items()) env_pairs.emplace_back(name, value.get<std::string>());
  std::vector<std::string> values = secret_argument_values(stored);
  for (const std::string& value : secret_env_values(env_pairs)) values.push_back(value);
  const std::vector<std::string> secrets = {
      "pw-1", "pw-2", "tok-3", "pw-4", "pw;5", "tok-6", "tok-7", "tok-8", "tok-9", "tok-10", "tok-11",
      "sk_live_tok-12", "sk_live_tok-13", "tok-14", "tok 15", "pw-\"16\"", "ab cd", "pw-17", "tok-18",
      "sk_live_tok-19", "pw-20", "pw-23", "\"tok-24", "'tok-25", "tok-26", "tok-27", "Bearer tok-28", "tok-28",
      "pw-29 https://h/?token=tok-30&x=1", "pw-30", "pw-31", "tok-32", "alice:pw-33", "tok-34", "tok-35",
      "user:pw-36", "tok-37", "pw-38", "tok-39", "pw-40", "pw-41", "Bearer tok-42", "tok-42", "tok-43", "pw-44", "pw-45", "pw-46", kGitHubToken, kSlackToken, token("gho_", 36), token("ghs_", 36),
      kAwsKeyId};
  for (const std::string& secret : secrets) {
    EXPECT_NE(std::find(values.begin(), values.end(), secret), values.end()) << secret;
  }

  Json shown = entry;
  mask_app_entry_secrets(shown);
  EXPECT_EQ(shown["args"], shown_args);
  EXPECT_EQ(shown["env"], shown_env);
  ASSERT_TRUE(keep_masked_secrets(shown, &entry).ok());
  EXPECT_EQ(shown, entry);
}

// Sealing never changes how an env value is judged, so it opens as it was given: a list
// whose first argument is sealed whole still is one, a value that splits cleanly only
// once its secret is sealed still is none.
TEST_F(AppSecretsEntryTest, AnEnvValueIsJudgedAsItWasGiven) {
  struct Case {
    const char* value;
    P part;
  };
  const Case cases[] = {
      {"--db=postgres://u:pw@h/x -v", P::kArguments},
      // An open quote: parted by blanks alone, before and after sealing, though the
      // sealed text reads otherwise as a shell reads it.
      {"--api-key a= 'k' '", P::kArguments},
      {R"(--api-key it's "--token" x)", P::kArguments},
      {"-u 'sk_live_x:' -v", P::kArguments},
      {"--header=Authorization: Bearer t -v", P::kHeaderValue},
      {"node s.js --token \"a b\" --key=c", P::kArguments},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Json entry = {{"env", {{"ARGS", c.value}}}};
    EXPECT_EQ(env_value_part("ARGS", c.value), c.part);
    EXPECT_EQ(seal_app_entry_secrets(entry), 1);
    const std::string sealed = entry["env"]["ARGS"].get<std::string>();
    EXPECT_EQ(env_value_part("ARGS", sealed), c.part) << sealed;
    EXPECT_EQ(unsealed_env_value("ARGS", sealed), c.value);
    EXPECT_EQ(seal_app_entry_secrets(entry), 0);
  }
}

// A value is never stored so that it does not open as it was given: the ":" of "enc:v1:"
// parts no user from a password, and a value that would read otherwise once its secrets
// are sealed where they stand (a blank that decided how it was read gone into a sealed
// text) is sealed whole. Each seals once, keeps its secrets out of the file and the
// child's output, and what the pages were shown, sent back, keeps what was stored.
TEST_F(AppSecretsEntryTest, EveryValueOpensAsItWasGiven) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::vector<std::string> secrets;
  };
  const Case cases[] = {
      // Go's single-dash flags, which begin like curl's joined user.
      {{"-upstream-token=tok-1", "-UDB_PW=tok-2", "-Uapi_key=tok-3:x", "-upstream=h:8080"}, {},
       {"tok-1", "tok-2", "tok-3:x"}},
      // Without its blank the rest would be one token after a scheme.
      {{"Bearer\tServer=a;Password=tok-6 s.js"}, {{"X", "Bearer\tServer=a;Password=tok-7 s.js"}}, {"tok-6 s.js"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secrets.front());
    Json entry = {{"args", c.args}, {"env", c.env}};
    EXPECT_GT(seal_app_entry_secrets(entry), 0);
    EXPECT_EQ(entry.dump().find("tok-"), std::string::npos) << entry.dump();
    const std::vector<std::string> stored = entry["args"].get<std::vector<std::string>>();
    EXPECT_EQ(unsealed_arguments(stored), c.args);
    std::vector<std::pair<std::string, std::string>> env;
    for (const auto& [name, value] : c.env) {
      env.emplace_back(name, entry["env"][name].get<std::string>());
      EXPECT_EQ(unsealed_env_value(name, env.back().second), value) << name;
    }
    std::vector<std::string> values = secret_argument_values(stored);
    for (const std::string& value : secret_env_values(env)) values.push_back(value);
    for (const std::string& secret : c.secrets) {
      EXPECT_NE(std::find(values.begin(), values.end(), secret), values.end()) << secret;
    }
    EXPECT_EQ(seal_app_entry_secrets(entry), 0);
    Json shown = entry;
    mask_app_entry_secrets(shown);
    ASSERT_TRUE(keep_masked_secrets(shown, &entry).ok());
    EXPECT_EQ(shown, entry);
  }
}

// The mask is what the pages were shown for a stored value, never a value of its own: sent
// back where it stood for that value it keeps it, anywhere else the entry is refused with
// a text that asks for the value, whatever the spelling around the mask.
TEST_F(AppSecretsEntryTest, AMaskStandsOnlyForTheValueStoredBehindIt) {
  const std::string header = "Authorization: " + seal_secret("Bearer tok-1");
  const std::string json = R"({"headers":{"Authorization":")" + seal_secret("Bearer tok-2") + R"("}})";
  const std::string whole = seal_secret("Bearer tok-3");
  // A mask stored before it was refused, sealed as any other value.
  const std::string stored_mask = "X-API-Key: " + seal_secret("********");
  const Json stored = {{"name", "Remote"},
                       {"args", {"-H", header, "--headers", json, "-H", whole, "-H", stored_mask}},
                       {"env", {{"API_KEY", seal_secret("k-4")},
                                {"HEADERS", "Authorization: " + seal_secret("Bearer tok-5")},
                                // Shown as "-u ******** -v" and "******** -v": the mask took the
                                // ":" and the quotes.
                                {"EXTRA", "-u " + seal_secret("sk_live_tok-6:") + " -v"},
                                {"QUOTED", seal_secret(R"(--api-key=a"tok 7")") + " -v"},
                                // A text secret by its content, in JSON a shell takes the
                                // quotes of: shown as --headers={"X-Note":"********"} -v.
                                {"JSON_ARGS", R"(--headers={"X-Note":")" + seal_secret("Bearer tok-8") + R"("} -v)"},
                                // Parted by blanks alone, as its quotes do not pair:
                                // shown as --note"s --db-pw=******** w", whose quotes
                                // pair.
                                {"QUOTES", R"(--note"s --db-pw=)" + seal_secret(R"("tok-9)") + R"( w")"},
                                {"SESSION", seal_secret(kGitHubToken)}}}};
  auto refusal = [](std::string_view what) {
    return fmt::format("Bitte gib den Wert für „{}“ ein: ******** steht nur für einen schon gespeicherten Wert.", what);
  };
  struct Case {
    const char* name;
    Json args;
    Json env;
    Json kept_args;           // what the entry holds afterwards when it is kept
    std::string refused;      // else the refusal
  };
  const Case cases[] = {
      {"the same arguments", {"-H", "Authorization: ********", "--headers", R"({"headers":{"Authorization":"********"}})"},
       {{"API_KEY", "********"}}, {"-H", header, "--headers", json}, ""},
      {"moved", {"-H", "********", "-v", "-H", "Authorization: ********"}, Json::object(),
       {"-H", whole, "-v", "-H", header}, ""},
      // Shown masked, as a service's token under any name is.
      {"a service's token", {"-H"}, {{"SESSION", "********"}}, {"-H"}, ""},
      {"an env value of a name that ends in AUTH, stored with none", {"-H"}, {{"BASIC_AUTH", "********"}}, nullptr,
       refusal("BASIC_AUTH")},
      {"an env value of a personal access token's name, stored with none", {"-H"}, {{"GH_PAT", "********"}},
       nullptr, refusal("GH_PAT")},
      {"a header under another name", {"-H", "X-Api-Key: ********"}, Json::object(), nullptr,
       refusal("X-Api-Key: ********")},
      {"a header under a name that carries no credential", {"X-Custom: ********"}, Json::object(), nullptr,
       refusal("X-Custom: ********")},
      {"joined to -H", {"-HAuthorization: ********"}, Json::object(), nullptr, refusal("-HAuthorization: ********")},
      {"after a scheme", {"Authorization: Bearer ********"}, Json::object(), nullptr,
       refusal("Authorization: ********")},
      {"after =", {"authorization=********"}, Json::object(), nullptr, refusal("********")},
      {"more often than stored", {"Authorization: ********", "Authorization: ********"}, Json::object(), nullptr,
       refusal("Authorization: ********")},
      // The JSON changed around its mask stands for no stored JSON; its other secrets
      // stay out of the text.
      {"a JSON argument changed", {R"({"headers":{"Authorization":"********","Cookie":"s=geheim"}})"},
       Json::object(), nullptr, refusal(R"({"headers":{"Authorization":"********","Cookie":"********"}})")},
      {"inside JSON under any name", {R"({"note":"********"})"}, Json::object(), nullptr,
       refusal(R"({"note":"********"})")},
      {"a stored mask", {"-H", "X-API-Key: ********"}, Json::object(), nullptr, refusal("X-API-Key: ********")},
      {"an env value", {"-H"}, {{"API_TOKEN", "********"}}, nullptr, refusal("API_TOKEN")},
      // What shows as nothing around the mask does not make it a value of its own.
      {"the mask and a NUL", {"-H", std::string("Authorization: ********\0", 24)}, Json::object(), nullptr,
       refusal("Authorization: ********")},
      {"the mask and a carriage return", {"-H", "********\r"}, Json::object(), nullptr, refusal("********")},
      {"the mask and an invisible space", {"Authorization: Bearer ********\u200b"}, Json::object(), nullptr,
       refusal("Authorization: ********")},
      // By the characters' properties (default ignorable, white space, controls, formats),
      // not a list: none of these may stand beside the mask.
      {"the mask and a combining grapheme joiner", {"-H", "Authorization: ********\u034f"}, Json::object(), nullptr,
       refusal("Authorization: ********")},
      {"the mask and a variation selector", {"Bearer ********\ufe0f"}, Json::object(), nullptr, refusal("********")},
      {"the mask and a tag space", {"--api-key=\U000E0020********"}, Json::object(), nullptr, refusal("********")},
      {"the mask and a Hangul filler", {"-ualice:********\u3164"}, Json::object(), nullptr,
       refusal("-ualice:********")},
      {"the mask and a Hangul choseong filler", {"https://h/mcp?token=\u115f********"}, Json::object(), nullptr,
       refusal("https://h/mcp?token=********")},
      {"an env value and a variation selector", {"-H"}, {{"API_KEY", "********\ufe0f"}}, nullptr, refusal("API_KEY")},
      // What shows as nothing is left out of the refusal's text too.
      {"a direction mark in the text the refusal shows", {"{\"note\u202e\":\"********\"}"}, Json::object(), nullptr,
       refusal(R"({"note":"********"})")},
      {"a token as the user", {"-u", "********:"}, Json::object(), nullptr, refusal("********")},
      {"a token as the joined user", {"-u********:"}, Json::object(), nullptr, refusal("-u********")},
      // The mask took the ":" of a token as the user: joined to a user option, after one,
      // or as an argument of its own in a list, it stands for the value all the same.
      {"a token as the joined user without its colon", {"-u********"}, Json::object(), nullptr,
       refusal("-u********")},
      {"a token as the user in an env value's list", {"-H"}, {{"EXTRA", "-u ******** -vv"}}, nullptr,
       refusal("EXTRA")},
      {"a token as the joined user in an env value's list", {"-H"}, {{"EXTRA", "-U******** -v"}}, nullptr,
       refusal("EXTRA")},
      {"a whole argument of an env value's list", {"-H"}, {{"QUOTED", "******** -vv"}}, nullptr,
       refusal("QUOTED")},
      {"a JSON text of an env value's list", {"-H"}, {{"JSON_ARGS", R"(--headers={"X-Note":"********"} -vv)"}},
       nullptr, refusal("JSON_ARGS")},
      {"an env value's list that a shell reads once its quote went into the mask", {"-H"},
       {{"QUOTES", R"(--note"s --db-pw=******** w" -v)"}}, nullptr, refusal("QUOTES")},
      {"a password of its own in an env value's list", {"-H"}, {{"EXTRA", "-x -ualice :********"}}, nullptr,
       refusal("EXTRA")},
      {"a secret of an env value's argument list", {"-H"}, {{"ARGS", "--api-key '********'"}}, nullptr,
       refusal("ARGS")},
      {"a joined user's password", {"-ualice:********"}, Json::object(), nullptr, refusal("-ualice:********")},
      {"a parameter", {"https://h/mcp?v=1&token=********"}, Json::object(), nullptr,
       refusal("https://h/mcp?v=1&token=********")},
      {"a connection string", {"Server=db;Password=********;"}, Json::object(), nullptr,
       refusal("Server=db;Password=********;")},
      {"Oracle's password", {"jdbc:oracle:thin:scott/********@//h:1521/s"}, Json::object(), nullptr,
       refusal("jdbc:oracle:thin:scott/********@//h:1521/s")},
      {"a variable inside an option's value", {"--env=GITHUB_TOKEN=********"}, Json::object(), nullptr,
       refusal("--env=GITHUB_TOKEN=********")},
      {"many names deep", {"--x=a=b=c=d=e=api_key=********"}, Json::object(), nullptr,
       refusal("--x=a=b=c=d=e=api_key=********")},
      {"an env value and a carriage return", {"-H"}, {{"API_KEY", "********\r"}}, nullptr, refusal("API_KEY")},
      {"an env value secret by its content", {"-H"}, {{"MCP_HEADERS", R"({"Authorization":"********"})"}}, nullptr,
       refusal("MCP_HEADERS")},
      // The stored value was a secret by its content; the mask with a control character
      // in its place is none by any rule, yet stands for nothing.
      {"an env value secret by its stored content, sent back as a mask and a carriage return", {"-H"},
       {{"HEADERS", "********\r"}}, nullptr, refusal("HEADERS")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json entry = {{"name", "Remote"}, {"args", c.args}, {"env", c.env}};
    Result<void> kept = keep_masked_secrets(entry, &stored);
    if (c.refused.empty()) {
      ASSERT_TRUE(kept.ok()) << kept.error();
      EXPECT_EQ(entry["args"], c.kept_args);
    } else {
      EXPECT_FALSE(kept.ok());
      if (!kept.ok()) { EXPECT_EQ(kept.error(), c.refused); }
    }
  }
  // Nothing stored behind the mask at all.
  Json lone = {{"args", {"--token", "********"}}};
  Result<void> kept = keep_masked_secrets(lone, nullptr);
  ASSERT_FALSE(kept.ok());
  EXPECT_EQ(kept.error(), refusal("********"));
  Json plain = {{"args", {"--pattern=a*b", "Authorization: Bearer new-5", "echo ********"}},
                {"env", {{"HOST", "********"}, {"NOTE", "-e ********"}}}};
  EXPECT_TRUE(keep_masked_secrets(plain, nullptr).ok());
}

// A header that was sealed after its "=" before headers were known opens as it was given.
TEST_F(AppSecretsEntryTest, AHeaderSealedAfterItsEqualsSignStillOpens) {
  const std::vector<std::string> stored = {"--header", "X-API-Key: a=" + seal_secret("b-secret")};
  EXPECT_EQ(unsealed_arguments(stored), (std::vector<std::string>{"--header", "X-API-Key: a=b-secret"}));
  Json entry = {{"args", stored}};
  EXPECT_EQ(seal_app_entry_secrets(entry), 0);
  mask_app_entry_secrets(entry);
  EXPECT_EQ(entry["args"], (Json{"--header", "********"}));
}

// Values sealed while every name that merely held a credential word counted ("--tokenizer"
// too) stay sealed in stored files and open as they were given.
TEST_F(AppSecretsEntryTest, ValuesSealedUnderTheWiderNameRuleStillOpen) {
  const std::vector<std::string> plain = {"--tokenizer", "cl100k_base", "--tokenizer=o200k_base",
                                          "X-Tokenizer: t", R"({"tokenizer":"p50k_base"})"};
  const std::vector<std::string> stored = {"--tokenizer", seal_secret("cl100k_base"),
                                           "--tokenizer=" + seal_secret("o200k_base"),
                                           "X-Tokenizer: " + seal_secret("t"),
                                           R"({"tokenizer":")" + seal_secret("p50k_base") + R"("})"};
  EXPECT_EQ(unsealed_arguments(stored), plain);
  const std::string env = seal_secret("cl100k_base");
  EXPECT_EQ(unsealed_env_value("TOKENIZER", env), "cl100k_base");
  Json entry = {{"args", stored}, {"env", {{"TOKENIZER", env}}}};
  EXPECT_EQ(seal_app_entry_secrets(entry), 0);
  // The pages see the env value, no secret by its name now, as it is; a sealed argument
  // as the mask, which sent back keeps it.
  Json shown = entry;
  mask_app_entry_secrets(shown);
  EXPECT_EQ(shown["env"]["TOKENIZER"], "cl100k_base");
  EXPECT_EQ(shown["args"][1], "********");
  ASSERT_TRUE(keep_masked_secrets(shown, &entry).ok());
  EXPECT_EQ(shown["args"], entry["args"]);
}

// Values sealed in their parts while their names named no credential ("--pw" apart from
// its value, "--auth", AUTH, CREDENTIALS, GH_PAT, a header "Auth") stay judged by what they
// hold, so they open as they were given and their masks sent back keep them. Sealed again,
// a value that reads otherwise now (GH_PAT's address before its sealed query) is sealed
// whole, and still opens as given.
TEST_F(AppSecretsEntryTest, ValuesSealedInPartsBeforeTheirNamesCountedStillOpen) {
  struct Row {
    std::string stored;
    std::string given;
  };
  const Row args[] = {
      {"--pw", "--pw"},
      {"Authorization: " + seal_secret("Bearer t1"), "Authorization: Bearer t1"},
      {"--auth", "--auth"},
      {R"({"a":")" + seal_secret("Bearer t2") + R"("})", R"({"a":"Bearer t2"})"},
      {"--pw=Authorization: " + seal_secret("Bearer t3"), "--pw=Authorization: Bearer t3"},
      {R"(--auth={"a":")" + seal_secret("Bearer t4") + R"("})", R"(--auth={"a":"Bearer t4"})"},
      {"--env=GH_PAT=https://h/?token=" + seal_secret("t5"), "--env=GH_PAT=https://h/?token=t5"},
      {"Auth: Server=db;Password=" + seal_secret("p6"), "Auth: Server=db;Password=p6"},
      {"--credentials", "--credentials"},
      {"https://h/?token=" + seal_secret("t7"), "https://h/?token=t7"},
  };
  const std::map<std::string, Row> env = {
      {"CREDENTIALS", {R"({"user":"u","password":")" + seal_secret("p8") + R"("})", R"({"user":"u","password":"p8"})"}},
      {"GH_PAT", {"--api-key " + seal_secret("k9") + " -v", "--api-key k9 -v"}},
      {"BASIC_AUTH", {"Server=db;Password=" + seal_secret("p10"), "Server=db;Password=p10"}},
      {"AUTH", {"Authorization: " + seal_secret("Bearer t11"), "Authorization: Bearer t11"}},
  };
  std::vector<std::string> stored, given;
  for (const Row& row : args) {
    stored.push_back(row.stored);
    given.push_back(row.given);
  }
  Json entry = {{"args", stored}, {"env", Json::object()}};
  for (const auto& [name, row] : env) {
    entry["env"][name] = row.stored;
    EXPECT_EQ(unsealed_env_value(name, row.stored), row.given) << name;
  }
  EXPECT_EQ(unsealed_arguments(stored), given);
  const Json before = entry;
  EXPECT_EQ(seal_app_entry_secrets(entry), 1);
  for (size_t i = 0; i < std::size(args); ++i) {
    if (i != 6) { EXPECT_EQ(entry["args"][i], before["args"][i]) << args[i].given; }
  }
  EXPECT_EQ(entry["env"], before["env"]);
  EXPECT_EQ(unsealed_arguments(entry["args"].get<std::vector<std::string>>()), given);
  EXPECT_EQ(seal_app_entry_secrets(entry), 0);
  Json shown = entry;
  mask_app_entry_secrets(shown);
  EXPECT_EQ(shown.dump().find("enc:v1:"), std::string::npos) << shown.dump();
  ASSERT_TRUE(keep_masked_secrets(shown, &entry).ok());
  EXPECT_EQ(shown, entry);

  // Given plain, a credential's value that merely holds "enc:v1:" is sealed whole.
  Json plain = {{"args", {"--pw", "a enc:v1:b"}}, {"env", {{"GH_PAT", "a enc:v1:b"}}}};
  EXPECT_EQ(seal_app_entry_secrets(plain), 2);
  EXPECT_TRUE(plain["args"][1].get<std::string>().starts_with("enc:v1:")) << plain["args"][1];
  EXPECT_TRUE(plain["env"]["GH_PAT"].get<std::string>().starts_with("enc:v1:")) << plain["env"]["GH_PAT"];
  EXPECT_EQ(unsealed_arguments(plain["args"].get<std::vector<std::string>>())[1], "a enc:v1:b");
}

// Values sealed while ":" joined no option's value (the word after "--password:pw" taken
// for its value, a name before "=" that held the option and its ":") open as they were
// given; sealed again, only the value now joined by ":" is added, and what the pages were
// shown, sent back, keeps what was stored.
TEST_F(AppSecretsEntryTest, ValuesSealedBeforeAColonJoinedAValueStillOpen) {
  struct Row {
    std::string stored;
    std::string given;
  };
  const Row rows[] = {
      {"--password:pw-1", "--password:pw-1"},
      {seal_secret("pw-2"), "pw-2"},
      {"-p:Password=" + seal_secret("pw-3"), "-p:Password=pw-3"},
      {"--env:GITHUB_TOKEN=" + seal_secret("tok-4"), "--env:GITHUB_TOKEN=tok-4"},
      {"--header:X-Api-Key=" + seal_secret("key-5"), "--header:X-Api-Key=key-5"},
      {"--password:a=" + seal_secret("pw-6"), "--password:a=pw-6"},
      {"--url:https://h/mcp?token=" + seal_secret("tok-7"), "--url:https://h/mcp?token=tok-7"},
      // Sealed while "/" made no option.
      {"/p:Password=" + seal_secret("pw-8"), "/p:Password=pw-8"},
      {"/password:a=" + seal_secret("pw-9"), "/password:a=pw-9"},
  };
  std::vector<std::string> stored, given;
  for (const Row& row : rows) {
    stored.push_back(row.stored);
    given.push_back(row.given);
  }
  EXPECT_EQ(unsealed_arguments(stored), given);
  Json entry = {{"args", stored}};
  EXPECT_EQ(seal_app_entry_secrets(entry), 1);
  EXPECT_TRUE(entry["args"][0].get<std::string>().starts_with("--password:enc:v1:")) << entry["args"][0];
  for (size_t i = 1; i < std::size(rows); ++i) EXPECT_EQ(entry["args"][i], stored[i]) << rows[i].given;
  const std::vector<std::string> sealed = entry["args"].get<std::vector<std::string>>();
  EXPECT_EQ(unsealed_arguments(sealed), given);
  EXPECT_EQ(seal_app_entry_secrets(entry), 0);
  Json shown = entry;
  mask_app_entry_secrets(shown);
  EXPECT_EQ(shown.dump().find("enc:v1:"), std::string::npos) << shown.dump();
  for (const char* secret : {"pw-", "tok-", "key-"}) EXPECT_EQ(shown.dump().find(secret), std::string::npos) << secret;
  ASSERT_TRUE(keep_masked_secrets(shown, &entry).ok());
  EXPECT_EQ(shown, entry);
}

// A ":" standing alone after a credential option was sealed as that option's value before
// it joined the option to the argument after it: it opens as it was given, the value
// after it is sealed now, and what the pages were shown, sent back, keeps what was stored.
TEST_F(AppSecretsEntryTest, AColonSealedAsAnOptionsValueStillOpens) {
  const std::vector<std::string> given = {"--secret", ":", "pw-1", "-v"};
  const std::string colon = seal_secret(":");
  Json entry = {{"args", {"--secret", colon, "pw-1", "-v"}}};
  EXPECT_EQ(unsealed_arguments(entry["args"].get<std::vector<std::string>>()), given);
  EXPECT_EQ(seal_app_entry_secrets(entry), 1);
  EXPECT_EQ(entry["args"][1], colon);
  EXPECT_TRUE(entry["args"][2].get<std::string>().starts_with("enc:v1:")) << entry["args"][2];
  EXPECT_EQ(unsealed_arguments(entry["args"].get<std::vector<std::string>>()), given);
  EXPECT_EQ(seal_app_entry_secrets(entry), 0);
  Json shown = entry;
  mask_app_entry_secrets(shown);
  EXPECT_EQ(shown["args"], (Json{"--secret", "********", "********", "-v"}));
  ASSERT_TRUE(keep_masked_secrets(shown, &entry).ok());
  EXPECT_EQ(shown, entry);
}

}  // namespace
}  // namespace tarvo::core
