// Sealing of stored credentials: the prefix rules, the round trip under this user's key,
// a foreign key, and the start-up migration of plain values in the state file.
#include "core/sealing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "core/app_secrets.h"
#include "core/base64.h"
#include "core/credential_migration.h"
#include "platform/files.h"
#include "platform/user_seal.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::core {
namespace {

class SealingTest : public testing::AppDataTest {};

TEST_F(SealingTest, RoundTripAndPassThrough) {
  for (const std::string& plain : std::vector<std::string>{"x", "ghp_1234567890", "Grüße ✓ \xF0\x9F\x94\x91", std::string(5000, 'a')}) {
    std::string sealed = seal_secret(plain);
    EXPECT_TRUE(sealed.starts_with("enc:v1:")) << plain;
    // The secret shows neither in the stored text nor in the bytes under its Base64. A
    // single character may turn up in random bytes by chance, so "x" is only round-tripped.
    if (plain.size() > 1) {
      EXPECT_EQ(sealed.find(plain), std::string::npos) << plain;
      std::optional<std::string> body = base64_decode(std::string_view(sealed).substr(7));
      ASSERT_TRUE(body.has_value()) << sealed;
      EXPECT_EQ(body->find(plain), std::string::npos) << plain;
    }
    EXPECT_EQ(unseal_secret(sealed), plain);
  }
  EXPECT_EQ(seal_secret(""), "");
  EXPECT_EQ(seal_secret("enc:v1:whatever"), "enc:v1:whatever");
  EXPECT_EQ(unseal_secret("plain value"), "plain value");
}

TEST_F(SealingTest, UnopenableSealedValuesReadAsEmpty) {
  std::string sealed = seal_secret("secret");
  std::string body = sealed.substr(7);
  std::string damaged = sealed;
  damaged[10] = damaged[10] == 'A' ? 'B' : 'A';
  const std::string cases[] = {
      "enc:v1:",                                    // empty blob
      "enc:v1:not base64!",                         // not Base64
      "enc:v1:" + body.substr(0, body.size() - 1),  // padding cut off
      "enc:v1:" + base64_encode("short"),           // shorter than nonce and tag
      damaged,                                      // tag check fails
  };
  for (const auto& c : cases) EXPECT_EQ(unseal_secret(c), "") << c;
}

// The keyed digests that let one Tarvo process recognise a record another one wrote.
TEST_F(SealingTest, KeyedDigestsNeedThisUsersKeyAndTheirPurpose) {
  // Without a key a checker never creates one, and nothing matches.
  EXPECT_FALSE(platform::user_keyed_digest("p", "message", false).has_value());
  EXPECT_FALSE(platform::user_keyed_digest_matches("p", "message", std::string(32, 'x')));
  EXPECT_FALSE(std::filesystem::exists(*platform::user_seal_key_path()));

  auto digest = platform::user_keyed_digest("p", "message", true);
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(digest->size(), 32u);
  EXPECT_EQ(platform::user_keyed_digest("p", "message", false), digest);
  EXPECT_TRUE(platform::user_keyed_digest_matches("p", "message", *digest));
  struct Case {
    const char* purpose;
    std::string message;
    std::string digest;
  };
  std::string flipped = *digest;
  flipped[0] = static_cast<char>(flipped[0] ^ 1);
  const Case refused[] = {
      {"q", "message", *digest},           // another purpose
      {"p", "message!", *digest},          // another message
      {"p", "message", flipped},           // one bit changed
      {"p", "message", digest->substr(1)}, // shorter
      {"p", "message", ""},
  };
  for (const Case& c : refused) EXPECT_FALSE(platform::user_keyed_digest_matches(c.purpose, c.message, c.digest));

  std::string other = make_temp_dir("other-user");
  setenv("XDG_CONFIG_HOME", other.c_str(), 1);
  EXPECT_FALSE(platform::user_keyed_digest_matches("p", "message", *digest));
}

TEST_F(SealingTest, AnotherUsersKeyDoesNotOpen) {
  std::string sealed = seal_secret("secret");
  std::string other = make_temp_dir("other-user");
  setenv("XDG_CONFIG_HOME", other.c_str(), 1);
  EXPECT_EQ(unseal_secret(sealed), "");
  // That user gets a key of their own, which opens only their values.
  EXPECT_EQ(unseal_secret(seal_secret("mine")), "mine");
}

TEST_F(SealingTest, KeyFileIsPrivate) {
  (void)seal_secret("x");
  std::string key = std::string(std::getenv("XDG_CONFIG_HOME")) + "/studio.velmar.zub-key";
  struct stat st {};
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  EXPECT_EQ(st.st_size, 32);
}

// Every key file that is not this user's own private 32-byte file is refused, warned
// about once, moved aside (a link as the link, never its target) and replaced; values
// sealed under it read as empty.
TEST_F(SealingTest, UnsoundKeyFilesAreReplaced) {
  const std::string config = std::getenv("XDG_CONFIG_HOME");
  const std::string key = config + "/studio.velmar.zub-key";
  const std::string elsewhere = make_temp_dir("elsewhere") + "/shared-key";
  auto write_key = [&](const std::string& path, const std::string& bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
  };
  const struct {
    const char* name;
    std::function<void()> make;  // replaces a sound key by the unsound one
    const char* reason;
  } cases[] = {
      {"readable by others", [&] { ::chmod(key.c_str(), 0644); }, "Rechte 644 statt 600"},
      {"link to a 0666 file",
       [&] {
         write_key(elsewhere, std::string(32, 'k'), 0666);
         std::filesystem::remove(key);
         std::filesystem::create_symlink(elsewhere, key);
       },
       "ein Verweis"},
      {"truncated", [&] { ::truncate(key.c_str(), 31); }, "31 Bytes statt 32"},
      {"empty", [&] { ::truncate(key.c_str(), 0); }, "0 Bytes statt 32"},
      {"a directory",
       [&] {
         std::filesystem::remove(key);
         std::filesystem::create_directory(key);
         ::chmod(key.c_str(), 0600);
       },
       "ein Ordner"},
      {"oversized and sparse", [&] { ::truncate(key.c_str(), 1LL << 30); }, "1073741824 Bytes statt 32"},
      {"another user's", [&] { ::chown(key.c_str(), 65534, 65534); }, "gehoert einem anderen Benutzer"},
  };
  for (const auto& c : cases) {
    if (std::string(c.name) == "another user's" && ::geteuid() != 0) continue;  // needs root to hand it over
    std::string sealed = seal_secret("vorher");
    c.make();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(unseal_secret(sealed), "") << c.name;
    std::string after = seal_secret("nachher");
    (void)seal_secret("noch einmal");
    std::string diagnostics = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(unseal_secret(after), "nachher") << c.name;
    struct stat st {};
    ASSERT_EQ(::lstat(key.c_str(), &st), 0) << c.name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << c.name;
    EXPECT_EQ(st.st_size, 32) << c.name;
    // Told once that it is not used, once that it was moved aside; the key never shows.
    EXPECT_NE(diagnostics.find(std::string("(") + c.reason + ") und wird nicht verwendet"), std::string::npos)
        << c.name << ": " << diagnostics;
    EXPECT_NE(diagnostics.find(std::string("(") + c.reason + "); sie liegt jetzt unter " + key + ".unbrauchbar-"),
              std::string::npos)
        << c.name << ": " << diagnostics;
    EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 2) << c.name << ": " << diagnostics;
    size_t aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(config))
      aside += e.path().filename().string().starts_with("studio.velmar.zub-key.unbrauchbar-");
    EXPECT_EQ(aside, 1u) << c.name;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(config))
      if (e.path().filename().string().starts_with("studio.velmar.zub-key.unbrauchbar-"))
        std::filesystem::remove_all(e.path(), ec);
  }
  // The link's target was left alone.
  EXPECT_EQ(read_text(elsewhere), std::string(32, 'k'));
}

TEST_F(SealingTest, FailedSealKeepsPlainText) {
  setenv("XDG_CONFIG_HOME", "/proc/no-such-place", 1);
  EXPECT_EQ(seal_secret("secret"), "secret");
  Json v = "secret";
  EXPECT_FALSE(seal_json_value_in_place(v));
  EXPECT_EQ(v, "secret");
}

TEST_F(SealingTest, SealJsonValueInPlaceOnlyTouchesPlainStrings) {
  for (Json v : {Json(5), Json(true), Json(nullptr), Json::object(), Json::array(), Json(""), Json("enc:v1:x")}) {
    Json before = v;
    EXPECT_FALSE(seal_json_value_in_place(v)) << v.dump();
    EXPECT_EQ(v, before);
  }
  Json v = "token";
  EXPECT_TRUE(seal_json_value_in_place(v));
  EXPECT_EQ(unseal_secret(v.get<std::string>()), "token");
}

// A credential word counts where it ends the name or is followed by what is no letter
// (a separator, a digit), a camel-case word or, but for TOKEN, a plural "s"; not where it
// only begins a longer word. The short words count only after a separator, AUTH and
// BEARER only at the name's end.
TEST(SecretEnvName, CredentialWordsWhereTheyEnd) {
  for (const char* name : {"api_key", "GITHUB_TOKEN", "db_password", "Passphrase", "MONKEY", "client_secret",
                           "apitoken", "token2", "X-Auth-Token", "apiKey", "passwd", "DB_PASS", "DB_PASSWD",
                           "DB_PW", "MYSQL_PWD", "db-pw", "dbPwd", "apiKeyValue", "KEY_FILE", "API_KEYS",
                           "CLIENT_SECRETS", "PASSWORDS", "apiKeys", "TARVO_EMAIL_PASSWORT", "passcode",
                           // Surprising, and masked as before: "BYPASS" is no password; a mask costs
                           // less than a credential in the clear.
                           "BYPASS",
                           // A personal access token after a separator; an option's dashes are one.
                           "GH_PAT", "GITLAB_PAT", "ghPat", "--pat", "--pw", "--pwd", "-pw",
                           "CREDENTIALS", "credential", "DOCKER_CREDENTIALS_FILE", "credentialsPath",
                           // Holds a file's path, sealed all the same: some tools take the key itself there.
                           "GOOGLE_APPLICATION_CREDENTIALS",
                           // AUTH and BEARER where they end the name.
                           "AUTH", "auth", "BASIC_AUTH", "PROXY_AUTH", "basicAuth", "X-Auth", "--auth",
                           "--basic-auth", "BEARER", "X_BEARER", "oauth2-bearer", "--bearer", "oauth2Bearer", "OAUTH2_AUTH"})
    EXPECT_TRUE(is_secret_env_name(name)) << name;
  for (const char* name : {"PATH", "HOME", "NODE_ENV", "", "TOKE", "tokenizer", "TOKENIZER", "TOKENIZERS_PARALLELISM",
                           "keyboard", "passage", "secretary", "KEYCLOAK_URL", "keystore", "PASSWORDLESS",
                           // PWD and PW count only after a separator: these are folders and words.
                           "PWD", "OLDPWD", "pw", "UPWARD",
                           // Tokens are the units of text AI clients count, so the plural names a
                           // number; surprising: "access_tokens" goes with them.
                           "MAX_TOKENS", "max_tokens", "maxTokens", "max-tokens", "TOKENS_PER_MIN",
                           "access_tokens",
                           // PAT, as PW, only after a separator; paths and patterns hold it too.
                           "PAT", "PATH", "MY_PATH", "COMPAT", "COMPAT_MODE", "DATA_PATTERN", "dataPath",
                           "CREDENTIALING",
                           // AUTH and BEARER that do not end the name, or end a longer word.
                           "AUTHOR", "AUTH_URL", "AUTH_TYPE", "AUTHORITY", "OAUTH_CLIENT_ID", "OAUTH",
                           "--oauth", "X-OAuth", "BEARER_COUNT", "AUTH2"})
    EXPECT_FALSE(is_secret_env_name(name)) << name;
}

class MigrationTest : public testing::AppDataTest {};

TEST_F(MigrationTest, SealsPlainValuesAndCountsOnlyChanges) {
  write_state({
      {"apps", Json::array({{{"name", "gh"}, {"env", {{"api_key", "k1"}, {"PATH", "/bin"}, {"TOKEN", ""}, {"PASS", 7}}}},
                            {{"name", "x"}, {"env", "not an object"}}})},
      {"cloud_connectors", Json::array({{{"access_token", "a"}, {"refresh_token", "enc:v1:already"}}})},
      {"social_connectors", Json::array({{{"page_token", "p"}, {"access_token", nullptr}}, "junk"})},
      {"other", "kept"},
  });
  EXPECT_EQ(migrate_state_credentials(), 3);
  auto state = parse_json(read_text(state_path()));
  ASSERT_OK(state);
  const Json& s = *state;
  EXPECT_EQ(unseal_secret(s["apps"][0]["env"]["api_key"].get<std::string>()), "k1");
  EXPECT_EQ(s["apps"][0]["env"]["PATH"], "/bin");
  EXPECT_EQ(s["apps"][0]["env"]["TOKEN"], "");
  EXPECT_EQ(s["apps"][0]["env"]["PASS"], 7);
  EXPECT_EQ(unseal_secret(s["cloud_connectors"][0]["access_token"].get<std::string>()), "a");
  EXPECT_EQ(s["cloud_connectors"][0]["refresh_token"], "enc:v1:already");
  EXPECT_EQ(unseal_secret(s["social_connectors"][0]["page_token"].get<std::string>()), "p");
  EXPECT_EQ(s["other"], "kept");
  EXPECT_EQ(read_text(state_path()), to_pretty_json(s));
  EXPECT_FALSE(platform::path_exists(app_dir() + "/tarvo-state.json.migr"));
}

// Secret arguments written before they were sealed: sealed like the env values, the
// option itself left readable, and a second start finds nothing left to do. So are the
// forms once left in the clear: a token as curl's user, an env name ending "_PW", an env
// value holding an argument list.
TEST_F(MigrationTest, SealsPlainSecretArgumentsOfApps) {
  // A file written before "--pw" apart from its value, GH_PAT, a service's token under a
  // plain name and a value joined to its option by ":" were known is sealed on the next
  // start.
  const std::string github_token = "ghp_aB3dE5gH7kM9pQ2sT4wX6zY8aB3dE5gH7kM9";
  const Json args = {"-y",       "--figma-api-key=figd_1", "--access-token", "sbp_2",
                     "postgresql://u:pw@h/db", "--port=1", "-u", "sk_live_3:", "--pw", "pw_6",
                     "--password:pw_8", "--port:8080"};
  const Json env = {{"DB_PW", "pw_4"}, {"ARGS", "--api-key k_5 -v"}, {"GH_PAT", "tok_7"}, {"SESSION", github_token}};
  write_state({{"apps", Json::array({{{"name", "a"}, {"args", args}, {"env", env}}})}});
  EXPECT_EQ(migrate_state_credentials(), 10);
  const Json stored = parse_json(read_text(state_path())).value()["apps"][0]["args"];
  EXPECT_EQ(stored[0], "-y");
  EXPECT_TRUE(stored[1].get<std::string>().starts_with("--figma-api-key=enc:v1:")) << stored[1];
  EXPECT_EQ(stored[2], "--access-token");
  EXPECT_EQ(unseal_secret(stored[3].get<std::string>()), "sbp_2");
  EXPECT_EQ(unseal_secret(stored[4].get<std::string>()), "postgresql://u:pw@h/db");
  EXPECT_EQ(stored[5], "--port=1");
  EXPECT_EQ(unseal_secret(stored[7].get<std::string>()), "sk_live_3:");
  EXPECT_EQ(stored[8], "--pw");
  EXPECT_EQ(unseal_secret(stored[9].get<std::string>()), "pw_6");
  EXPECT_TRUE(stored[10].get<std::string>().starts_with("--password:enc:v1:")) << stored[10];
  EXPECT_EQ(unsealed_arguments({stored[10].get<std::string>()}), std::vector<std::string>{"--password:pw_8"});
  EXPECT_EQ(stored[11], "--port:8080");
  const Json stored_env = parse_json(read_text(state_path())).value()["apps"][0]["env"];
  EXPECT_EQ(unseal_secret(stored_env["DB_PW"].get<std::string>()), "pw_4");
  EXPECT_EQ(unsealed_env_value("ARGS", stored_env["ARGS"].get<std::string>()), "--api-key k_5 -v");
  EXPECT_EQ(unseal_secret(stored_env["GH_PAT"].get<std::string>()), "tok_7");
  EXPECT_EQ(unseal_secret(stored_env["SESSION"].get<std::string>()), github_token);
  for (const std::string secret :
       {"figd_1", "sk_live_3", "pw_4", "k_5", "pw_6", "tok_7", "pw_8", github_token.c_str()}) {
    EXPECT_EQ(read_text(state_path()).find(secret), std::string::npos) << secret;
  }
  EXPECT_EQ(migrate_state_credentials(), 0);
}

TEST_F(MigrationTest, NothingToSealLeavesFileUntouched) {
  const std::string cases[] = {
      to_pretty_json({{"cloud_connectors", Json::array({{{"access_token", "enc:v1:x"}}})}}),
      "{\"compact\":true,\"apps\":[]}",  // not in the program's byte form, and still untouched
      "not json",
      "[1,2]",
  };
  for (const auto& text : cases) {
    write_app_file("tarvo-state.json", text);
    auto before = platform::file_stamp(state_path());
    EXPECT_EQ(migrate_state_credentials(), 0) << text;
    EXPECT_EQ(read_text(state_path()), text);
    EXPECT_EQ(platform::file_stamp(state_path()), before);
  }
}

TEST_F(MigrationTest, FailedWritesLeaveStateIntact) {
  write_state({{"cloud_connectors", Json::array({{{"access_token", "a"}}})}});
  std::string before = read_text(state_path());
  for (const char* op : {"write", "rename"}) {
    platform::set_io_fault_for_testing([op](std::string_view o, const std::string&) { return o == op; });
    EXPECT_EQ(migrate_state_credentials(), 0) << op;
    platform::set_io_fault_for_testing(nullptr);
    EXPECT_EQ(read_text(state_path()), before) << op;
    EXPECT_FALSE(platform::path_exists(app_dir() + "/tarvo-state.json.migr")) << op;
  }
}

TEST_F(MigrationTest, MissingStateFileIsNoError) { EXPECT_EQ(migrate_state_credentials(), 0); }

}  // namespace
}  // namespace tarvo::core
