// The secrets of an app entry: which arguments are secret (one table, the rules in their
// order), addresses with a password, and an entry sealed, opened, masked for the pages
// and put back together from what the pages were shown.
#include "core/app_secrets.h"

#include <gtest/gtest.h>

#include "core/sealing.h"
#include "tests/support/app_data_fixture.h"

namespace tarvo::core {
namespace {

using P = SecretPart;

TEST(AppSecretsTest, WhichArgumentsAreSecret) {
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
  };
  for (const Case& c : cases) EXPECT_EQ(secret_argument_parts(c.args), c.parts) << c.name;

  EXPECT_EQ(address_password("postgresql://user:pa:ss@host:5432/db"), "pa:ss");
  EXPECT_EQ(address_password("x=redis://:only-password@h"), "only-password");
  EXPECT_EQ(address_password("://u:p@h"), std::nullopt);  // no scheme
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
  keep_masked_secrets(back, &entry);
  EXPECT_EQ(back["args"], (Json{args[1], "--access-token", args[3], "new-secret", "--port=2", args[4]}));
  EXPECT_EQ(back["env"]["API_KEY"], entry["env"]["API_KEY"]);
  // A mask with nothing stored behind it stays.
  Json lone = {{"args", {"********"}}, {"env", {{"SECRET", "********"}}}};
  keep_masked_secrets(lone, nullptr);
  EXPECT_EQ(lone, (Json{{"args", {"********"}}, {"env", {{"SECRET", "********"}}}}));
}

// A credential header is sealed, opened and masked in its value only, so its name stays
// readable; what the pages were shown, sent back, stands for what was stored.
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
  };
  std::vector<std::string> given;
  Json shown_args = Json::array();
  for (const Row& row : rows) {
    given.push_back(row.given);
    shown_args.push_back(row.shown);
  }
  Json entry = {{"name", "Remote"}, {"args", given}};
  EXPECT_EQ(seal_app_entry_secrets(entry), 3);
  std::vector<std::string> stored = entry["args"].get<std::vector<std::string>>();
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].given);
    const size_t mask = rows[i].shown.find(kMaskedSecret);
    if (mask == std::string::npos) {
      EXPECT_EQ(stored[i], rows[i].given);
      continue;
    }
    EXPECT_EQ(stored[i].substr(0, mask), rows[i].given.substr(0, mask));
    EXPECT_EQ(unseal_secret(stored[i].substr(mask)), rows[i].given.substr(mask));
  }
  EXPECT_EQ(seal_app_entry_secrets(entry), 0);
  EXPECT_EQ(unsealed_arguments(stored), given);
  // The child's secrets: each value whole, and its credentials after the scheme.
  EXPECT_EQ(secret_argument_values(stored),
            (std::vector<std::string>{"Bearer tok-1", "tok-1", "Basic dXNlcjpwYXNz", "dXNlcjpwYXNz", "key=2"}));

  Json shown = entry;
  mask_app_entry_secrets(shown);
  EXPECT_EQ(shown["args"], shown_args);
  // Sent back as shown, with the two headers swapped and one given a new value: each
  // mask takes the stored header it was shown for.
  Json back = shown;
  back["args"] = Json{"--header=X-API-Key:  ********", "Authorization: ********", "-H",
                      "proxy-authorization:Basic bmV3", "Authorization: ********"};
  keep_masked_secrets(back, &entry);
  EXPECT_EQ(back["args"], (Json{stored[4], stored[1], "-H", "proxy-authorization:Basic bmV3",
                                "Authorization: ********"}));
  // A header shown under another name, or the bare mask, stands for no stored header.
  Json other = {{"args", {"X-Api-Key: ********", "********"}}};
  keep_masked_secrets(other, &entry);
  EXPECT_EQ(other["args"], (Json{"X-Api-Key: ********", "********"}));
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

}  // namespace
}  // namespace tarvo::core
