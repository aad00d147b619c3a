// Access tokens: the 120 s margin, the renewal request of each provider against the fake
// token endpoints (fields in order), OneDrive's rotated refresh token, the refusals, and
// two renewals at once under the OneDrive lock.
#include "accounts/cloud_tokens.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "accounts/cloud_connectors.h"
#include "core/json.h"
#include "tests/accounts/fake_provider.h"
#include "tests/support/result_matchers.h"

namespace tarvo::accounts {
namespace {

using core::Json;
using testing::CannedAnswer;
using testing::RecordedRequest;

Json json(std::string_view text) { return core::parse_json(text).value(); }

class CloudTokens : public testing::AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    use_clients();
  }
  // Saves a connector with fixed values, so a test can tell "a0" and "r0" as stored from the "a1"
  // and "r1" the fake issues. Without an expiry the token counts as due. The ASSERT leaves only
  // this helper, not the test that called it.
  void connect(CloudProvider provider, std::optional<int64_t> expiry, std::optional<std::string> refresh = "r0") {
    ASSERT_OK(save_cloud_connector({provider, "stored-id", "a0", refresh, expiry, "u@x"}));
  }
  // Reads the state file again on each call, so the checks see what was written to disk.
  CloudConnector stored(CloudProvider provider) {
    return find_cloud_connector(json(read_text(state_path())), provider).value();
  }
};

TEST_F(CloudTokens, RenewsFromOneHundredTwentySecondsBeforeExpiry) {
  // Set before the loop, because a round in which the second turns may already send a renewal and
  // needs an answer.
  fake.answer("/oauth2/token", 200, R"({"access_token": "a1", "refresh_token": "ignored", "expires_in": 50})");
  // now + 121: the stored token, no request (repeated when the second turned meanwhile; the
  // turned second may have made a renewal, which is not what this part judges).
  for (;;) {
    const int64_t before = unix_now();
    connect(CloudProvider::kDropbox, before + 121);
    auto token = cloud_access_token("dropbox");
    // Saved at 1000 with expiry 1121, a token has 121 s left; if the clock reads 1001 by the time
    // of the call, it has 120 left and is renewed. Such a round proves nothing and is run again.
    if (unix_now() != before) {
      // Drops the request such a round may have sent, which would otherwise fail the check for no
      // requests after the loop.
      fake.clear();
      continue;
    }
    EXPECT_EQ(token.value(), "a0");
    break;
  }
  EXPECT_TRUE(fake.requests().empty());

  // Exactly 120 s left is already due. This needs no second round, since a turning clock only
  // brings the expiry nearer.
  connect(CloudProvider::kDropbox, unix_now() + 120);
  EXPECT_EQ(cloud_access_token("dropbox").value(), "a1");
  auto sent = fake.requests();
  ASSERT_EQ(sent.size(), 1u);
  // The client id comes from the configured clients, not from the connector, which was saved with
  // "stored-id".
  EXPECT_EQ(sent[0].body, "grant_type=refresh_token&refresh_token=r0&client_id=dbkey");
  EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
  CloudConnector after = stored(CloudProvider::kDropbox);
  EXPECT_EQ(after.refresh_token, "r0");  // Dropbox keeps its refresh token
  // The lifetime is the 50 s of the answer, not Dropbox's default of 14400.
  EXPECT_NEAR(static_cast<double>(*after.token_expiry), static_cast<double>(unix_now() + 50), 2);
  EXPECT_EQ(after.user_email, "u@x");
  // Sealed: looked for as a JSON string, since the sealed text's random Base64 holds "a1" at times.
  EXPECT_EQ(read_text(state_path()).find("\"a1\""), std::string::npos);
}

TEST_F(CloudTokens, EachProviderSendsItsOwnFieldsAndDefaultLifetime) {
  struct Case {
    const char* word;
    CloudProvider provider;
    const char* path;
    // The exact form body, so order and encoding count too. Google's carries the connector's own
    // "stored-id", while the other two send the configured client id.
    std::string body;
    int64_t lifetime;
    // Each answer offers "r1", but only OneDrive's replaces the stored refresh token; Google and
    // Dropbox stay with "r0".
    std::string refresh_after;
  };
  const Case cases[] = {
      {"onedrive", CloudProvider::kOneDrive, "/common/oauth2/v2.0/token",
       "client_id=ms-id&grant_type=refresh_token&refresh_token=r0&scope=Files.ReadWrite%20offline_access%20User.Read%"
       "20openid%20email",
       3600, "r1"},
      {"google", CloudProvider::kGoogleDrive, "/token",
       "client_id=stored-id&client_secret=g-secret&refresh_token=r0&grant_type=refresh_token", 3600, "r0"},
      {"dropbox", CloudProvider::kDropbox, "/oauth2/token",
       "grant_type=refresh_token&refresh_token=r0&client_id=dbkey", 14400, "r0"},
  };
  for (const Case& c : cases) {
    fake.clear();
    // expires_in is a string here, not a number, so it is passed over and the provider's default
    // lifetime applies: the expiry lies 3600 or 14400 s ahead, not 3.
    fake.answer(c.path, 200, R"({"access_token": "a1", "refresh_token": "r1", "expires_in": "3"})");
    connect(c.provider, std::nullopt);  // no expiry: due on every call
    EXPECT_EQ(cloud_access_token(c.word).value(), "a1") << c.word;
    ASSERT_EQ(fake.requests().size(), 1u) << c.word;
    EXPECT_EQ(fake.requests()[0].path, c.path);
    EXPECT_EQ(fake.requests()[0].body, c.body) << c.word;
    CloudConnector after = stored(c.provider);
    EXPECT_EQ(after.refresh_token, c.refresh_after) << c.word;
    EXPECT_NEAR(static_cast<double>(*after.token_expiry), static_cast<double>(unix_now() + c.lifetime), 2) << c.word;
  }
}

TEST_F(CloudTokens, RefusalsLeaveTheStateFileAsItWas) {
  EXPECT_EQ(cloud_access_token("dropbox").error(), "Nicht verbunden. Bitte zuerst unter Apps → Cloud verbinden.");
  EXPECT_EQ(cloud_access_token("onedrive").error(), "Nicht verbunden. Bitte zuerst unter Apps → Cloud verbinden.");
  EXPECT_EQ(cloud_access_token("gdrive").error(), "Unbekannter Provider: gdrive");

  // Expiry 1 is one second into 1970, so every call below finds the token due and tries to renew
  // it.
  connect(CloudProvider::kDropbox, 1);
  struct Case {
    int status;
    const char* body;
    std::string text;
  };
  const Case cases[] = {
      {400, R"({"error": "invalid_grant", "error_description": "Bad Request"})",
       "Dropbox Token-Refresh fehlgeschlagen: invalid_grant"},
      {200, "<html>", "Dropbox Refresh JSON: "},
      {200, R"({"error": 5})", "Kein access_token beim Refresh"},
  };
  // Taken after connect, which writes the file itself; from here on a failed renewal must not
  // change a byte.
  const std::string before = read_text(state_path());
  for (const Case& c : cases) {
    fake.answer("/oauth2/token", c.status, c.body);
    auto token = cloud_access_token("dropbox");
    ASSERT_FALSE(token.ok());
    // Only the start is compared, because the text after "Dropbox Refresh JSON: " is the parser's
    // own.
    EXPECT_EQ(token.error().rfind(c.text, 0), 0u) << token.error();
    EXPECT_EQ(read_text(state_path()), before);
  }
  fake.answer("/token", 400, R"({"error": "invalid_grant"})");
  connect(CloudProvider::kGoogleDrive, 1);
  EXPECT_EQ(cloud_access_token("google").error(), "Token-Refresh fehlgeschlagen: invalid_grant");

  // No refresh token: the stored token while it lasts, the provider's text once due.
  connect(CloudProvider::kOneDrive, unix_now() + 1000, std::nullopt);
  // With 1000 s left no renewal is needed, so the missing refresh token does not matter yet.
  EXPECT_EQ(cloud_access_token("onedrive").value(), "a0");
  // 100 s left is inside the 120 s margin: the token has not expired, but the call is refused all
  // the same.
  connect(CloudProvider::kOneDrive, unix_now() + 100, std::nullopt);
  const std::string unchanged = read_text(state_path());
  EXPECT_EQ(cloud_access_token("onedrive").error(), "Kein Refresh-Token – bitte OneDrive neu verbinden.");
  EXPECT_EQ(read_text(state_path()), unchanged);

  // A client that is not set up is named.
  unsetenv("TARVO_DROPBOX_APP_KEY");
  EXPECT_NE(cloud_access_token("dropbox").error().find("dropbox_app_key"), std::string::npos);

  write_app_file("tarvo-state.json", "{kaputt");
  EXPECT_NE(cloud_access_token("dropbox").error().find("line 1"), std::string::npos);
  // A state file that cannot be parsed is reported and left as it is, not replaced by a fresh one.
  EXPECT_EQ(read_text(state_path()), "{kaputt");
}

TEST_F(CloudTokens, TwoRenewalsAtOnceKeepTheLastOneDriveToken) {
  std::atomic<int> issued = 0;
  fake.handle("/common/oauth2/v2.0/token", [&](const RecordedRequest&) {
    // Holds the first renewal open long enough for the other thread to arrive in the middle of it.
    // Without the lock both would then ask the endpoint, and issued would end at 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Numbering the answers shows which renewal a token came from; the counter is atomic because
    // the handler may run on more than one thread.
    int n = ++issued;
    return CannedAnswer{200, Json{{"access_token", "a" + std::to_string(n)},
                                  {"refresh_token", "r" + std::to_string(n)},
                                  {"expires_in", 3600}}.dump()};
  });
  connect(CloudProvider::kOneDrive, 1);
  // Each thread writes only its own result, and both are read after the joins. The starting error
  // shows up if a call never stored anything.
  Result<std::string> first = Error("nicht gelaufen"), second = Error("nicht gelaufen");
  std::thread one([&] { first = cloud_access_token("onedrive"); });
  std::thread two([&] { second = cloud_access_token("onedrive"); });
  one.join();
  two.join();
  // The second caller waited for the lock and found the renewed token.
  EXPECT_EQ(issued.load(), 1);
  EXPECT_EQ(first.value(), "a1");
  EXPECT_EQ(second.value(), "a1");
  // OneDrive replaces the refresh token at each renewal, so the file must hold the one that
  // belongs to the last answer.
  EXPECT_EQ(stored(CloudProvider::kOneDrive).refresh_token, "r1");
}

}  // namespace
}  // namespace tarvo::accounts
