// Social sign-in, tokens and LinkedIn organisations against one fake on 127.0.0.1 that
// stands in for the relay (start, fetch, refresh) and LinkedIn's REST API. The test is
// the browser: it reads the start address, sends requests without and with a foreign
// state first (both ignored), then the relay's redirect. Also the refusals of each step,
// a taken port, the deadline on the test clock, the renewal margin of 120 s and the
// switched-off account.
#include "accounts/social_sign_in.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "accounts/cloud_connectors.h"
#include "accounts/cloud_sign_in.h"
#include "accounts/social_connectors.h"
#include "core/json.h"
#include "platform/clock.h"
#include "platform/loopback_listener.h"
#include "tests/accounts/fake_provider.h"

namespace tarvo::accounts {
namespace {

using core::Json;
using testing::CannedAnswer;
using testing::query_param;
using testing::RecordedRequest;
using namespace std::chrono_literals;

// Unchecked value(), so it is meant for literals and for request bodies expected to be JSON.
Json json(std::string_view text) { return core::parse_json(text).value(); }

// The sign-in blocks the test's thread while it waits for the callback, so the browser's part runs
// on a second thread. That thread writes pages and last_page without a lock; they may be read only
// after it has been joined, which sign_in() does.
class SocialAccounts : public testing::AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    // These three settings are not among those the base fixture sets and clears, so this class
    // does both. The relay base ends in a slash, and the script names follow it directly.
    setenv("TARVO_SOCIAL_RELAY_BASE", (fake.base() + "/api/connect/").c_str(), 1);
    setenv("TARVO_LINKEDIN_API_HOST", fake.base().c_str(), 1);
    // The sign-in gets its port by a setting, so that the browser thread knows where to send its
    // requests.
    port = free_loopback_port().value();
    setenv("TARVO_SOCIAL_CALLBACK_PORT", std::to_string(port).c_str(), 1);
    // Called with the start address in place of opening a browser. It must return at once: the
    // sign-in starts to wait for the callback only afterwards, so requests made right here would
    // hold it up.
    set_browser_opener_for_testing([this](const std::string& address) -> Result<void> {
      opened = address;
      browser = std::thread([this, address] {
        httplib::Client page("127.0.0.1", port);
        // Neither this request nor the next one, which carries a foreign state, may end the wait.
        // Both are answered, and their statuses are kept for the test to check.
        pages.push_back(page.Get("/")->status);
        pages.push_back(page.Get("/cb?state=falsch&ticket=fremd")->status);
        // Only this request has the state from the start address. What the relay reports comes
        // from redirect, which a test therefore sets before it signs in.
        auto last = page.Get(("/callback?" + redirect + "&state=" + query_param(address, "state")).c_str());
        last_page = last ? last->body : "";
      });
      return {};
    });
  }
  void TearDown() override {
    // Joined first, because the thread uses members of this fixture and destroying a std::thread
    // that is still joinable ends the program.
    if (browser.joinable()) browser.join();
    set_browser_opener_for_testing(nullptr);
    for (const char* name : {"TARVO_SOCIAL_RELAY_BASE", "TARVO_LINKEDIN_API_HOST", "TARVO_SOCIAL_CALLBACK_PORT"}) {
      unsetenv(name);
    }
    AccountsTest::TearDown();
  }
  // Joining after every attempt makes the recorded pages readable and also lets the next attempt
  // assign a new thread to browser, which would end the program if the old one were still
  // joinable.
  Result<Json> sign_in(const char* provider) {
    auto result = social_sign_in(provider);
    if (browser.joinable()) browser.join();
    return result;
  }
  // Writes the records as given, with tokens in plain text, so a test can tell an untouched file
  // from one that a command has saved and sealed.
  void store(Json records) { write_state({{"social_connectors", std::move(records)}}); }
  std::vector<SocialConnector> stored() { return load_social_connectors().value().records; }

  int port = 0;
  // The encoded plus sign shows whether the ticket is decoded and encoded again correctly: the
  // callback carries T%2B1, which means T+1.
  std::string redirect = "ticket=T%2B1";
  std::string opened, last_page;
  std::vector<int> pages;
  std::thread browser;
};

TEST_F(SocialAccounts, SignInFromBrowserToStoredRecord) {
  // The same account is already stored, switched off and with an old token, to show that signing
  // in again replaces it.
  store(Json::array({{{"provider", "instagram"}, {"account_id", "17"}, {"access_token", "old"}, {"enabled", false}}}));
  // Runs on the fake's server thread. Had the ticket been passed on with a bare plus sign, the
  // query would decode it as a blank and "T 1" would arrive here.
  fake.handle("/api/connect/fetch.php", [](const RecordedRequest& seen) {
    EXPECT_EQ(query_param(seen.target, "ticket"), "T+1");
    return CannedAnswer{200, R"({"provider": "instagram", "account_id": "17", "account": "Anna <b>",
        "client_id": "c", "client_secret": "s", "access_token": "neu", "page_id": "p9", "token_expiry": 5})"};
  });
  // The blank in the provider's name is there to test the encoding in the start address. The
  // stored record takes its provider from the fetched answer, "instagram", and not from this
  // argument.
  Json answer = sign_in("insta gram").value();
  EXPECT_EQ(answer, json(R"({"account": "Anna <b>", "account_id": "17"})"));  // no token
  EXPECT_EQ(pages, (std::vector<int>{200, 200}));
  EXPECT_NE(last_page.find("Konto erfolgreich verbunden."), std::string::npos);

  EXPECT_TRUE(opened.starts_with(fake.base() + "/api/connect/start.php?provider=insta%20gram&port=" +
                                 std::to_string(port) + "&state="));
  EXPECT_EQ(query_param(opened, "state").size(), 36u);
  // The relay must not receive an Authorization header in any request.
  for (const RecordedRequest& seen : fake.requests()) EXPECT_EQ(seen.header("Authorization"), "");

  auto records = stored();
  // Still one record: the fetched one has the same provider and account id as the old one and took
  // its place.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].enabled);  // replaced whole by the fetched record
  EXPECT_EQ(records[0].access_token, "neu");
  EXPECT_EQ(records[0].client_secret, "s");
  EXPECT_EQ(read_text(state_path()).find("\"neu\""), std::string::npos);
}

// The rows follow the steps of a sign-in: refused in the redirect, refused or unreadable at the
// fetch, a record that does not read, and last a record that reads but has no token. An empty
// fetched text marks the rows in which the ticket must not be fetched at all.
TEST_F(SocialAccounts, SignInRefusals) {
  struct Case {
    std::string redirect;
    int status;
    std::string fetched;
    std::string error;  // the whole text, or its beginning when it ends with "…"
  } cases[] = {
      {"error=access_denied", 200, "", "OAuth abgelehnt: access_denied"},
      {"nothing=1", 200, "", "OAuth abgelehnt: Unbekannt"},
      {"ticket=t", 200, R"({"error": "Ticket abgelaufen"})", "Verbindung fehlgeschlagen: Ticket abgelaufen"},
      {"ticket=t", 502, "<html>Bad Gateway</html>", "Antwort des Servers unlesbar: …"},
      {"ticket=t", 200, R"({"account_id": "1", "access_token": "x"})", "Konto-Daten unlesbar: Feld provider fehlt"},
      {"ticket=t", 200, R"({"provider": "reddit", "enabled": null})", "Konto-Daten unlesbar: Feld enabled hat den falschen Typ"},
      {"ticket=t", 200, R"({"provider": "reddit", "account_id": "1"})", "Kein Token erhalten – bitte erneut verbinden."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redirect + " " + c.fetched);
    redirect = c.redirect;
    fake.answer("/api/connect/fetch.php", c.status, c.fetched);
    // Drops the requests of the row before, so that the check for no requests below judges this
    // row alone.
    fake.clear();
    auto result = sign_in("reddit");
    ASSERT_FALSE(result.ok());
    if (c.error.ends_with("…")) {
      // The ellipsis takes three bytes in UTF-8; cutting them off leaves the fixed beginning, and
      // the parser's own wording after it stays open.
      EXPECT_TRUE(result.error().starts_with(c.error.substr(0, c.error.size() - 3))) << result.error();
    } else {
      EXPECT_EQ(result.error(), c.error);
    }
    if (c.fetched.empty()) {
      // The browser's requests go to the sign-in's own port and not to the fake, so an empty list
      // means that the relay was not asked.
      EXPECT_TRUE(fake.requests().empty());
    }
    // No row may create the state file, which also shows that the earlier rows saved nothing.
    EXPECT_EQ(read_text(state_path()), "<missing>");
  }
}

TEST_F(SocialAccounts, SignInWithThePortTakenOrNoCallback) {
  {
    // Holds the port until the end of this block, which frees it for the second part of the test.
    auto squatter = platform::LoopbackListener::open(port).value();
    auto result = sign_in("reddit");
    EXPECT_TRUE(result.error().starts_with(fmt::format("OAuth-Server Fehler (Port {} belegt?): ", port)))
        << result.error();
    EXPECT_TRUE(opened.empty());  // the browser never opened
  }
  set_browser_opener_for_testing([this](const std::string&) -> Result<void> {
    browser = std::thread([this] {
      // A stray request answered shows the wait has begun and set its deadline; only then
      // does the clock pass it, however late this thread runs.
      httplib::Client page("127.0.0.1", port);
      (void)page.Get("/");
      // One second more than the ten minutes (600 s) allowed, so the timeout comes without a real
      // wait.
      platform::advance_clock_for_testing(601s);
    });
    return {};
  });
  EXPECT_EQ(sign_in("reddit").error(), "OAuth-Timeout: Kein Callback nach 10 Minuten.");
  // Above 65535, the highest port number there is, and refused with its value in the message.
  setenv("TARVO_SOCIAL_CALLBACK_PORT", "80000", 1);
  EXPECT_EQ(sign_in("reddit").error(), "Ungueltiger Port: 80000");
}

TEST_F(SocialAccounts, TokenRenewedFromOneHundredTwentySecondsBeforeExpiry) {
  // The answer holds nothing but a new access token, so every other member can be checked for
  // staying as it was.
  fake.answer("/api/connect/refresh.php", 200, R"({"access_token": "a1"})");
  auto record = [](int64_t expiry) {
    return Json::array({{{"provider", "reddit"}, {"account_id", "x"}, {"access_token", "a0"},
                         {"refresh_token", "r0"}, {"page_id", "p"}, {"token_expiry", expiry}}});
  };
  // now + 121: the stored token, no request (repeated when the second turned meanwhile; the
  // turned second may have made a renewal, which is not what this part judges).
  for (;;) {
    // The result counts only if the clock shows the same second before and after the call; then
    // 121 s were left throughout, one more than the margin. Had the second turned in between, 120
    // s would be left and a renewal would be right.
    const int64_t before = unix_now();
    store(record(before + 121));
    auto token = social_access_token("reddit", std::nullopt);
    if (unix_now() != before) {
      fake.clear();
      continue;
    }
    EXPECT_EQ(token.value(), "a0");
    break;
  }
  EXPECT_TRUE(fake.requests().empty());
  // The call saves the list: the token is sealed now (looked for as a JSON string: two
  // letters alone turn up in the sealed text's random Base64 now and then).
  EXPECT_EQ(read_text(state_path()).find("\"a0\""), std::string::npos);

  // Needs no repetition: a second that turns meanwhile leaves 119 s, which is due as well.
  const int64_t expiry = unix_now() + 120;
  store(record(expiry));
  EXPECT_EQ(social_access_token("reddit", "x").value(), "a1");
  auto sent = fake.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  // The relay gets just these four members; page_id, although stored, is not sent.
  EXPECT_EQ(json(sent[0].body),
            json(R"({"provider": "reddit", "account_id": "x", "access_token": "a0", "refresh_token": "r0"})"));
  EXPECT_EQ(sent[0].header("Authorization"), "");
  SocialConnector after = stored()[0];
  EXPECT_EQ(after.access_token, "a1");
  EXPECT_EQ(after.refresh_token, "r0");  // only what the answer holds changes
  EXPECT_EQ(after.page_id, "p");
  EXPECT_EQ(after.token_expiry, expiry);
}

TEST_F(SocialAccounts, TokenRefusals) {
  // Well inside the 120 s margin, so each call for this account has to try a renewal and meets the
  // refusal set up for it.
  const int64_t soon = unix_now() + 10;
  store(Json::array({
      {{"provider", "tiktok"}, {"account_id", "off"}, {"access_token", "t"}, {"enabled", false}},
      {{"provider", "tiktok"}, {"account_id", "on"}, {"access_token", "t-on"}},
      {{"provider", "reddit"}, {"account_id", "due"}, {"access_token", "a"}, {"token_expiry", soon}},
      {{"provider", "bluesky"}, {"account_id", "none"}},
  }));
  // The tokens are stored in plain text here, so even a save that only sealed them would change
  // the text and be noticed.
  const std::string before = read_text(state_path());
  // No id is given and a second TikTok account is switched on, yet the call is refused for the one
  // switched off: it does not move on to the usable account.
  EXPECT_EQ(social_access_token("tiktok", std::nullopt).error(),
            "TikTok: Zugriff in Tarvo gesperrt (Ampel Rot) – bitte das Konto in Tarvo wieder auf Grün schalten.");
  EXPECT_EQ(social_access_token("linkedin", std::nullopt).error(),
            "LinkedIn: Noch nicht angemeldet – bitte Konto verbinden.");
  EXPECT_EQ(social_access_token("reddit", "other").error(), "Reddit: Noch nicht angemeldet – bitte Konto verbinden.");
  // The account exists but has no token, which gets a message of its own, different from the one
  // for an account not found.
  EXPECT_EQ(social_access_token("bluesky", "none").error(), "Kein Token gespeichert – bitte anmelden.");
  fake.answer("/api/connect/refresh.php", 200, R"({"error": "Token widerrufen"})");
  EXPECT_EQ(social_access_token("reddit", "due").error(), "Token widerrufen – bitte neu anmelden.");
  fake.answer("/api/connect/refresh.php", 500, "kaputt");
  // An answer that is not JSON is reported as unreadable; the status 500 does not appear in the
  // part compared here.
  EXPECT_TRUE(social_access_token("reddit", "due").error().starts_with("Server-Antwort unlesbar: "));
  // Has to come before the successful call below, since a call that succeeds saves the list and
  // seals its tokens.
  EXPECT_EQ(read_text(state_path()), before);  // no refusal writes
  // Without a token expiry the stored token is answered as it is.
  EXPECT_EQ(social_access_token("tiktok", "on").value(), "t-on");
  // Points the relay at a port where no listener is expected, to get a failed connection instead
  // of a bad answer. The account is still due, because the refusals above left its record alone.
  setenv("TARVO_SOCIAL_RELAY_BASE", "http://127.0.0.1:9", 1);
  EXPECT_TRUE(social_access_token("reddit", "due").error().starts_with("Server nicht erreichbar: "));
}

TEST_F(SocialAccounts, LinkedInOrganisations) {
  store(Json::array({{{"provider", "linkedin"}, {"account_id", "me"}, {"access_token", "li-tok"}}}));
  // Six elements give four rows. The id is the part after the last colon, or the whole text as in
  // "789"; an empty id or no organisation at all is skipped. In the last element the number 5 is
  // no text, so the next member is used, and 123 appears a second time.
  fake.answer("/rest/organizationAcls", 200, R"({"elements": [
      {"organization": "urn:li:organization:123"}, {"organizationTarget": "urn:li:organization:456"},
      {"organizationalTarget": "789"}, {"organization": "urn:li:organization:"}, {"role": "x"},
      {"organization": 5, "organizationTarget": "urn:li:organization:123"}]})");
  // Organisation 456 has no answer set, so the fake returns 404 with "{}", and 789 gets text that
  // is no JSON. Both fall back to "Seite" and the id, so one missing name does not spoil the list.
  fake.answer("/rest/organizations/123", 200, R"({"localizedName": "Acme <GmbH>"})");
  fake.answer("/rest/organizations/789", 200, "kein json");
  Json rows = list_linkedin_organizations("me").value();
  EXPECT_EQ(rows, json(R"([{"org_id": "123", "org_name": "Acme <GmbH>"}, {"org_id": "456", "org_name": "Seite 456"},
      {"org_id": "789", "org_name": "Seite 789"}, {"org_id": "123", "org_name": "Acme <GmbH>"}])"));
  auto sent = fake.requests();
  // One request for the list and one per row for the name; the repeated 123 is asked for twice.
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0].target, "/rest/organizationAcls?q=roleAssignee&role=ADMINISTRATOR&state=APPROVED");
  for (const RecordedRequest& seen : sent) {
    EXPECT_EQ(seen.header("Authorization"), "Bearer li-tok");
    EXPECT_EQ(seen.header("X-Restli-Protocol-Version"), "2.0.0");
    EXPECT_EQ(seen.header("LinkedIn-Version"), "202606");
  }

  // When LinkedIn refuses the list itself there is no fallback: its message becomes the error.
  fake.answer("/rest/organizationAcls", 403, R"({"message": "Not enough permissions", "status": 403})");
  EXPECT_EQ(list_linkedin_organizations("me").error(), "LinkedIn: Not enough permissions");
  // No organisations is a valid result, an empty array, unlike the unreadable answer below.
  fake.answer("/rest/organizationAcls", 200, R"({"elements": []})");
  EXPECT_EQ(list_linkedin_organizations("me").value(), Json::array());
  fake.answer("/rest/organizationAcls", 200, "<html>");
  EXPECT_TRUE(list_linkedin_organizations("me").error().starts_with("LinkedIn-Antwort unlesbar: "));
  EXPECT_EQ(list_linkedin_organizations("other").error(), "LinkedIn: Noch nicht angemeldet – bitte Konto verbinden.");
}

}  // namespace
}  // namespace tarvo::accounts
