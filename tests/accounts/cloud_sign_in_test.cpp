// Sign-in per provider with the test as the browser: it reads the opened address (client
// id, redirect, S256 challenge, state), sends a favicon request and a wrong state first
// (both ignored), then the real redirect; the fake token endpoint records the form's
// fields in order, and the account lookup per provider. Also the refusals, the
// provider's token errors and the 600 s deadline on the test clock.
#include "accounts/cloud_sign_in.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "accounts/cloud_connectors.h"
#include "core/json.h"
#include "platform/clock.h"
#include "tests/accounts/fake_provider.h"

namespace tarvo::accounts {
namespace {

using core::Json;
using testing::query_param;
using namespace std::chrono_literals;

// value() is taken without a check, so this is only for text that must be valid JSON at that
// point.
Json json(std::string_view text) { return core::parse_json(text).value(); }

int port_of(const std::string& redirect) {
  auto colon = redirect.rfind(':');
  return std::stoi(redirect.substr(colon + 1));
}

// The browser thread writes pages and last_page without a lock, so a test may read them only once
// that thread is joined, which sign_in does before it returns.
class CloudSignIn : public testing::AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    use_clients();
    // A port that is free now is asked for in every test; the last argument 1 replaces a value
    // already in the environment.
    setenv("TARVO_DROPBOX_REDIRECT_PORT", std::to_string(free_loopback_port().value()).c_str(), 1);
    // The browser: the favicon, a foreign state, then the real redirect (or `redirect`).
    set_browser_opener_for_testing([this](const std::string& address) -> Result<void> {
      opened = address;
      // The requests run on a thread of their own so that the opener can return: each Get blocks
      // until it is answered, and the sign-in has to get past the opener to answer it. The address
      // is captured by value, because the reference may not outlive the opener's call.
      browser = std::thread([this, address] {
        const std::string redirect = query_param(address, "redirect_uri");
        httplib::Client page("127.0.0.1", port_of(redirect));
        pages.push_back(page.Get("/favicon.ico")->status);
        pages.push_back(page.Get("/callback?code=fremd&state=falsch")->status);
        // redirect_query goes out as written, so "code=DER%2FCODE" travels encoded and has to
        // reach the token exchange as "DER/CODE". The state is the one from the opened address,
        // which is what sets this request apart from the one before.
        auto last = page.Get(("/callback?" + redirect_query + "&state=" + query_param(address, "state")).c_str());
        pages.push_back(last->status);
        last_page = last->body;
      });
      return {};
    });
  }
  void TearDown() override {
    // The thread uses this fixture's members, so it must end before anything is torn down.
    // Destroying a std::thread that is still joinable would also end the whole test program.
    if (browser.joinable()) browser.join();
    set_browser_opener_for_testing(nullptr);
    unsetenv("TARVO_DROPBOX_REDIRECT_PORT");
    AccountsTest::TearDown();
  }
  // Joining here makes the recorded pages complete for the caller and frees the thread object for
  // the next sign-in, since assigning to a joinable thread calls std::terminate. A sign-in refused
  // before the opener ran has started no thread, hence the check.
  Result<std::string> sign_in(const char* word) {
    auto result = cloud_sign_in(word);
    if (browser.joinable()) browser.join();
    return result;
  }
  // The form's fields in order.
  static std::vector<std::string> field_names(const std::string& body) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < body.size()) {
      size_t end = body.find('&', start);
      // The last field has no "&" behind it, so it ends with the body. For "a=1&b=2" the ends are
      // 3 and 7; the next start, 8, lies past the size and stops the loop.
      if (end == std::string::npos) end = body.size();
      names.push_back(body.substr(start, body.find('=', start) - start));
      start = end + 1;
    }
    return names;
  }

  // Stands between "/callback?" and the state in the last request; a test changes it to play a
  // provider that refuses.
  std::string redirect_query = "code=DER%2FCODE";
  std::string opened, last_page;
  std::vector<int> pages;
  std::thread browser;
};

TEST_F(CloudSignIn, EachProviderFromBrowserToStoredConnector) {
  struct Case {
    const char* word;
    CloudProvider provider;
    std::string authorize_path;
    std::string token_path;
    // Compared as a whole list, so both the set and the order of the fields count. Only Google's
    // form holds a client_secret and only OneDrive's a scope.
    std::vector<std::string> fields;
    std::string account_path;
    // OneDrive's answer has a null "mail", so its e-mail must be taken from "userPrincipalName".
    std::string account_answer;
    std::string email;
  };
  const Case cases[] = {
      {"google", CloudProvider::kGoogleDrive, "/o/oauth2/v2/auth", "/token",
       {"client_id", "client_secret", "code", "redirect_uri", "grant_type", "code_verifier"}, "/oauth2/v2/userinfo",
       R"({"email": "g@x"})", "g@x"},
      {"dropbox", CloudProvider::kDropbox, "/oauth2/authorize", "/oauth2/token",
       {"code", "grant_type", "redirect_uri", "client_id", "code_verifier"}, "/2/users/get_current_account",
       R"({"email": "d@x"})", "d@x"},
      {"onedrive", CloudProvider::kOneDrive, "/common/oauth2/v2.0/authorize", "/common/oauth2/v2.0/token",
       {"client_id", "code", "redirect_uri", "grant_type", "code_verifier", "scope"}, "/v1.0/me",
       R"({"mail": null, "userPrincipalName": "upn@x"})", "upn@x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // Both records grow with every sign-in: without the clearing, sent[0] would still be the first
    // provider's exchange, and pages would hold six statuses in the second round.
    fake.clear();
    pages.clear();
    fake.answer(c.token_path, 200, R"({"access_token": "acc", "refresh_token": "ref"})");
    fake.answer(c.account_path, 200, c.account_answer);
    ASSERT_EQ(sign_in(c.word).value(), c.email);
    EXPECT_EQ(pages, (std::vector<int>{404, 200, 200}));
    EXPECT_NE(last_page.find("Tarvo verbunden"), std::string::npos);

    // rfind with position 0 matches only at the start, so this checks the prefix: the provider's
    // address, its path, and client_id as the first parameter.
    EXPECT_EQ(opened.rfind(fake.base() + c.authorize_path + "?client_id=", 0), 0u) << opened;
    EXPECT_EQ(query_param(opened, "code_challenge_method"), "S256");
    const std::string redirect = query_param(opened, "redirect_uri");
    EXPECT_EQ(redirect.rfind("http://localhost:", 0), 0u);

    auto sent = fake.requests();
    ASSERT_GE(sent.size(), 2u);
    const testing::RecordedRequest& exchange = sent[0];
    EXPECT_EQ(exchange.path, c.token_path);
    EXPECT_EQ(field_names(exchange.body), c.fields);
    // query_param is otherwise given addresses, so the form gets a "?" in front to be read like
    // one.
    const std::string form = "?" + exchange.body;
    // Not "fremd", the code that came with the wrong state, although that request arrived first.
    EXPECT_EQ(query_param(form, "code"), "DER/CODE");
    // OAuth wants the exchange to repeat the redirect address of the authorization request
    // exactly, port included.
    EXPECT_EQ(query_param(form, "redirect_uri"), redirect);
    // Ties the two halves of PKCE together: the verifier in the form must hash to the challenge
    // the browser was sent with.
    EXPECT_EQ(pkce_challenge_s256(query_param(form, "code_verifier")), query_param(opened, "code_challenge"));
    EXPECT_EQ(sent[1].path, c.account_path);
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer acc");

    CloudConnector stored = find_cloud_connector(json(read_text(state_path())), c.provider).value();
    EXPECT_EQ(stored.access_token, "acc");
    EXPECT_EQ(stored.refresh_token, "ref");
    EXPECT_EQ(stored.user_email, c.email);
    // The token answers name no expires_in, so the default lifetime is stored, 14400 s for Dropbox
    // and 3600 s for the other two. The 2 s allow for the time between storing and checking.
    EXPECT_NEAR(static_cast<double>(*stored.token_expiry),
                static_cast<double>(unix_now() + (c.provider == CloudProvider::kDropbox ? 14400 : 3600)), 2);
  }
  // After the loop, opened and the recorded requests are still those of the last case, OneDrive;
  // another order of the cases would break these checks.
  EXPECT_EQ(query_param(opened, "scope"), "Files.ReadWrite offline_access User.Read openid email");
  EXPECT_EQ(fake.requests()[1].method, "GET");
  EXPECT_EQ(read_text(state_path()).find("\"acc\""), std::string::npos);  // sealed
}

TEST_F(CloudSignIn, RefusalsAndTokenErrors) {
  // The word has to match exactly, so a capital letter is enough to be refused.
  for (const char* word : {"gdrive", "Google", ""}) {
    EXPECT_EQ(cloud_sign_in(word).error(), std::string("Unbekannter Provider: ") + word);
  }
  unsetenv("TARVO_ONEDRIVE_CLIENT_ID");
  EXPECT_NE(cloud_sign_in("onedrive").error().find("onedrive_client_id"), std::string::npos);
  // Neither an unknown provider nor a client that is not set up gets as far as the browser.
  EXPECT_TRUE(opened.empty());

  fake.answer("/token", 400, R"({"error": "invalid_grant", "error_description": "Bad Request"})");
  EXPECT_EQ(sign_in("google").error(), "Google OAuth Fehler: invalid_grant – Bad Request");
  fake.answer("/oauth2/token", 400, R"({"error": "invalid_grant", "error_description": "Bad Request"})");
  // The same answer as for Google, but Dropbox's text carries only the error code and drops the
  // description.
  EXPECT_EQ(sign_in("dropbox").error(), "Dropbox OAuth Fehler: invalid_grant");
  fake.answer("/oauth2/token", 200, R"({"token_type": "bearer"})");
  EXPECT_EQ(sign_in("dropbox").error(), "Kein access_token");
  // None of the failed sign-ins above has created a state file.
  EXPECT_EQ(read_text(state_path()), "<missing>");

  // The account lookup refused: still connected, without an e-mail.
  fake.answer("/oauth2/token", 200, R"({"access_token": "acc", "expires_in": 1.5})");
  fake.answer("/2/users/get_current_account", 401, "{}");
  EXPECT_EQ(sign_in("dropbox").value(), "Verbunden");

  // Refused at the provider's page: the right state with an error.
  redirect_query = "error=access_denied";
  EXPECT_EQ(sign_in("dropbox").error(), "OAuth abgelehnt: access_denied");
  // The state is right but there is neither a code nor an error, so the refusal has no reason to
  // name.
  redirect_query = "x=1";
  EXPECT_EQ(sign_in("dropbox").error(), "OAuth abgelehnt: Unbekannt");
}

// Replaces the fixture's opener with one that never sends the real redirect, so only the clock can
// end the wait.
TEST_F(CloudSignIn, TheWaitEndsAtTheDeadline) {
  set_browser_opener_for_testing([this](const std::string& address) -> Result<void> {
    browser = std::thread([address] {
      // A stray request answered shows the wait has begun and set its deadline; only then
      // does the clock pass it, however late this thread runs.
      httplib::Client page("127.0.0.1", port_of(query_param(address, "redirect_uri")));
      (void)page.Get("/favicon.ico");
      platform::advance_clock_for_testing(601s);
    });
    return {};
  });
  EXPECT_EQ(sign_in("onedrive").error(), "OAuth-Timeout: Kein Callback nach 10 Minuten.");
}

TEST(CloudSignInParts, VerifierChallengeAndBrowserAddress) {
  const std::string verifier = make_pkce_verifier();
  // PKCE allows 43 to 128 characters for a verifier; 64 hex digits are within that and need no
  // escaping in the form.
  EXPECT_EQ(verifier.size(), 64u);
  EXPECT_EQ(verifier.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(make_pkce_verifier(), verifier);
  // Computed independently (Python's hashlib and urlsafe_b64encode, padding dropped).
  EXPECT_EQ(pkce_challenge_s256("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"), "qK5ubukpq-o6_PxSWMjM1vhSc-DUYm0mxyefMlD3fI4");
  std::string seen;
  set_browser_opener_for_testing([&](const std::string& address) -> Result<void> {
    seen = address;
    return Error("kein Browser");
  });
  EXPECT_EQ(open_in_browser("https://x/?a='b'").error(), "Browser öffnen fehlgeschlagen: kein Browser");
  // The apostrophes reach the opener as %27, while the rest of the address is unchanged.
  EXPECT_EQ(seen, "https://x/?a=%27b%27");
  // The opener holds a reference to the local variable seen, and without the fixture no TearDown
  // removes it, so it has to be taken out before the test returns.
  set_browser_opener_for_testing(nullptr);
}

}  // namespace
}  // namespace tarvo::accounts
