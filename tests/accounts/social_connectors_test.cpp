// Social account records in tarvo-state.json: the reading rules as a table, the sealed
// round trip of all fourteen members, and the page commands over a temporary state file
// (listing rows, disconnect, switching off, LinkedIn organisation pages), including the
// elements that do not read (kept by every save) and a damaged state file (never
// replaced).
#include "accounts/social_connectors.h"

#include <gtest/gtest.h>

#include "accounts/cloud_connectors.h"
#include "core/json.h"
#include "core/sealing.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::accounts {
namespace {

using core::Json;

// Takes the result with value() and no check, so it is only for text the test knows to parse, such
// as its own literals or a state file it expects to be readable.
Json json(std::string_view text) { return core::parse_json(text).value(); }

// Each row is one stored element. Null is treated differently by member: account, access_token and
// token_expiry accept it, a null provider counts as missing, and a null account_id, client_id or
// enabled is a wrong type. For token_expiry the limit is the signed 64-bit range:
// 9223372036854775807 reads, one more is refused, and so is a fraction.
TEST(SocialRecords, ReadingRules) {
  struct Case {
    const char* text;
    const char* error;  // nullptr: reads
  } cases[] = {
      {R"({"provider": "reddit"})", nullptr},
      {R"({"provider": "reddit", "account": null, "access_token": null, "token_expiry": null, "x": [1]})", nullptr},
      {R"({"provider": "reddit", "token_expiry": -5, "enabled": false})", nullptr},
      {R"({"provider": "reddit", "token_expiry": 9223372036854775807})", nullptr},
      {R"({})", "Feld provider fehlt"},
      {R"({"provider": null})", "Feld provider fehlt"},
      {R"({"provider": 3})", "Feld provider hat den falschen Typ"},
      {R"({"provider": "reddit", "account_id": null})", "Feld account_id hat den falschen Typ"},
      {R"({"provider": "reddit", "client_id": null})", "Feld client_id hat den falschen Typ"},
      {R"({"provider": "reddit", "enabled": null})", "Feld enabled hat den falschen Typ"},
      {R"({"provider": "reddit", "enabled": "true"})", "Feld enabled hat den falschen Typ"},
      {R"({"provider": "reddit", "page_id": 17})", "Feld page_id hat den falschen Typ"},
      {R"({"provider": "reddit", "token_expiry": 1.5})", "Feld token_expiry hat den falschen Typ"},
      {R"({"provider": "reddit", "token_expiry": 9223372036854775808})", "Feld token_expiry hat den falschen Typ"},
      {R"({"provider": "reddit", "token_expiry": "1"})", "Feld token_expiry hat den falschen Typ"},
      {R"("reddit")", "kein Objekt"},
  };
  for (const Case& c : cases) {
    // Names the row's text in a failure message, since all rows share the same assertions.
    SCOPED_TRACE(c.text);
    auto record = read_social_connector(json(c.text));
    if (c.error) {
      EXPECT_EQ(record.error(), c.error);
    } else {
      ASSERT_OK(record);
    }
  }
  // With only the provider given, absent text members read as empty and an absent enabled reads as
  // true, so an element without that member counts as switched on.
  SocialConnector defaults = read_social_connector(json(R"({"provider": "reddit"})")).value();
  EXPECT_EQ(defaults.account_id, "");
  EXPECT_EQ(defaults.client_id, "");
  EXPECT_TRUE(defaults.enabled);
  EXPECT_FALSE(defaults.access_token);
}

TEST(SocialRecords, DisplayNames) {
  // The element type is deduced from the first entry alone, which is why only that one spells out
  // std::pair. The lookup is exact on case: "instagram" has its own name, while "Instagram" falls
  // back to "Verbunden" like an unknown or empty word.
  for (auto [word, name] : {std::pair{"instagram", "Instagram"}, {"facebook", "Facebook"}, {"threads", "Threads"},
                            {"tiktok", "TikTok"}, {"linkedin", "LinkedIn"}, {"reddit", "Reddit"},
                            {"Instagram", "Verbunden"}, {"bluesky", "Verbunden"}, {"", "Verbunden"}}) {
    EXPECT_EQ(social_provider_display_name(word), name) << word;
  }
}

class SocialConnectors : public testing::AppDataTest {
 protected:
  // Reads and parses the file anew at each call, so a check sees what is on disk and not what a
  // command returned.
  Json state() const { return json(read_text(state_path())); }
  // The token is derived from the id ("a" gives "tok-a"), so two accounts never share one by
  // accident; the members not set here keep their defaults.
  static SocialConnector account(const char* provider, const char* id) {
    SocialConnector record;
    record.provider = provider;
    record.account_id = id;
    record.access_token = std::string("tok-") + id;
    return record;
  }
};

TEST_F(SocialConnectors, SavedSealedAndReadBackWhole) {
  // The values are given by position, so they must follow the member order of SocialConnector.
  // Every member gets a value, and enabled is false because a lost member would otherwise read
  // back as the default true and go unnoticed.
  SocialConnector full{"instagram", "17", "Anna", "cid", "geheim", "acc", "ref", 1700000000,
                       "ig-1", "page-1", "page-tok", false, "o1", "Org"};
  ASSERT_OK(upsert_social_connector(full));
  Json stored = state()["social_connectors"][0];
  EXPECT_EQ(stored.size(), 14u);
  // Exactly these four members are expected in sealed form, recognised by their prefix.
  for (const char* secret : {"client_secret", "access_token", "refresh_token", "page_token"}) {
    EXPECT_TRUE(stored[secret].get<std::string>().starts_with("enc:v1:")) << secret;
  }
  // Searches the whole file, so the client secret would also be found if it were written somewhere
  // other than its own member.
  EXPECT_EQ(read_text(state_path()).find("geheim"), std::string::npos);
  auto loaded = load_social_connectors().value();
  ASSERT_EQ(loaded.records.size(), 1u);
  // Comparing whole records shows that loading reverses the sealing and that no member is dropped
  // on the way.
  EXPECT_EQ(loaded.records[0], full);

  // The provider and id match no stored record, so this one is added behind the first. Its unset
  // members must still be written, as null and not left out, which keeps the count at fourteen.
  SocialConnector bare;
  bare.provider = "reddit";
  bare.account_id = "r";
  ASSERT_OK(upsert_social_connector(bare));
  Json written = state()["social_connectors"][1];
  EXPECT_EQ(written.size(), 14u);
  EXPECT_TRUE(written["access_token"].is_null());
  EXPECT_TRUE(written["token_expiry"].is_null());
  EXPECT_EQ(written["enabled"], true);
}

TEST_F(SocialConnectors, ListingRows) {
  // Read once before the call. The listing can only see the same second or a later one, so an
  // expiry of exactly now has been reached whenever the rows are built.
  const int64_t now = unix_now();
  // Four elements but three rows: the one without a provider does not read and is left out of the
  // listing. The last token is already in sealed form, so the search for "enc:v1" below would find
  // it if a row copied stored text.
  write_state({{"social_connectors",
                Json::array({{{"provider", "facebook"}, {"account_id", "f"}, {"access_token", "SECRET-F"}},
                             {{"provider", "tiktok"}, {"account_id", "t"}, {"access_token", "SECRET-T"}, {"token_expiry", now}},
                             {{"account_id", "no provider"}},
                             {{"provider", "linkedin"}, {"account_id", "l"}, {"access_token", "enc:v1:AAAA"},
                              {"refresh_token", "SECRET-R"}, {"token_expiry", now + 3600}, {"enabled", false},
                              {"org_id", "9"}, {"org_name", "<b>Acme</b>"}, {"account", "Lee"}}})}});
  Json rows = get_social_connectors().value();
  ASSERT_EQ(rows.size(), 3u);
  // The whole row is compared, so an additional member fails the test too. Without an expiry an
  // account is not expired, and Facebook counts as renewable without a refresh token, unlike the
  // tiktok row below.
  EXPECT_EQ(rows[0], json(R"({"provider": "facebook", "account_id": "f", "account": "", "connected": true,
      "expired": false, "renewable": true, "enabled": true, "org_id": "", "org_name": ""})"));
  EXPECT_EQ(rows[1]["expired"], true);      // expiry equal to now
  EXPECT_EQ(rows[1]["renewable"], false);   // tiktok without a refresh token
  // An expiry an hour ahead is not expired. The organisation name comes through with its markup
  // unchanged: the listing does not escape it, so that is left to whoever displays it.
  EXPECT_EQ(rows[2], json(R"({"provider": "linkedin", "account_id": "l", "account": "Lee", "connected": true,
      "expired": false, "renewable": true, "enabled": false, "org_id": "9", "org_name": "<b>Acme</b>"})"));
  // No row carries a secret.
  EXPECT_EQ(rows.dump().find("SECRET"), std::string::npos);
  EXPECT_EQ(rows.dump().find("enc:v1"), std::string::npos);
}

// A missing file counts as an empty list, not as an error. Disconnecting then succeeds with
// nothing to remove and still saves, which creates the file with an empty list.
TEST_F(SocialConnectors, NoStateFile) {
  EXPECT_EQ(get_social_connectors().value(), Json::array());
  ASSERT_OK(disconnect_social("reddit", std::nullopt));
  EXPECT_EQ(state(), json(R"({"social_connectors": []})"));
}

TEST_F(SocialConnectors, DisconnectTakesOneAccountOrThePlatform) {
  Json initial = json(R"({"profile": {"name": "U"}, "social_connectors": []})");
  for (const char* provider_and_id : {"reddit a", "reddit b", "tiktok a"}) {
    // Splits "reddit a" at the blank into the provider "reddit" and the id "a".
    const std::string text = provider_and_id;
    const size_t blank = text.find(' ');
    initial["social_connectors"].push_back(
        stored_social_connector(account(text.substr(0, blank).c_str(), text.substr(blank + 1).c_str())));
  }
  // A numeric provider makes this element unreadable. It is placed among real accounts to show
  // that each removal carries it along.
  initial["social_connectors"].push_back(json(R"({"provider": 5})"));
  write_state(initial);
  // Lists the stored elements as provider/id. The provider is dumped as JSON, so a string keeps
  // its quotes and the number 5 appears as 5/ with an empty id.
  auto providers = [&] {
    std::vector<std::string> out;
    // Kept in a named variable because the loop refers into it; looping over
    // state()["social_connectors"] directly would leave a reference into a temporary already
    // destroyed.
    const Json now = state();
    for (const Json& e : now["social_connectors"]) {
      out.push_back(e["provider"].dump() + "/" + (e.contains("account_id") ? e["account_id"].get<std::string>() : ""));
    }
    return out;
  };
  // An id that matches nothing is a success that removes nothing.
  ASSERT_OK(disconnect_social("reddit", "zzz"));
  EXPECT_EQ(providers(), (std::vector<std::string>{"\"reddit\"/a", "\"reddit\"/b", "\"tiktok\"/a", "5/"}));
  // Provider and id must both match: reddit/b goes, while reddit/a and tiktok/a stay.
  ASSERT_OK(disconnect_social("reddit", "b"));
  EXPECT_EQ(providers(), (std::vector<std::string>{"\"reddit\"/a", "\"tiktok\"/a", "5/"}));
  // An empty id means the whole platform, not an account whose id is empty: reddit/a is removed
  // although its id is "a".
  ASSERT_OK(disconnect_social("reddit", ""));
  EXPECT_EQ(providers(), (std::vector<std::string>{"\"tiktok\"/a", "5/"}));
  // The element that does not read stays, and so do the file's other members.
  EXPECT_EQ(state()["social_connectors"][1], json(R"({"provider": 5})"));
  EXPECT_EQ(state()["profile"]["name"], "U");
}

TEST_F(SocialConnectors, SwitchingOnAndOff) {
  write_state({{"social_connectors", Json::array({{{"provider", "reddit"}, {"account_id", "a"}}})}});
  // The message starts with the display name, so an unknown provider shows up as "Verbunden".
  EXPECT_EQ(set_social_enabled("bluesky", "a", false).error(), "Verbunden: Konto nicht gefunden.");
  EXPECT_EQ(set_social_enabled("reddit", "b", false).error(), "Reddit: Konto nicht gefunden.");
  EXPECT_FALSE(state()["social_connectors"][0].contains("enabled"));  // nothing written
  // The element had no enabled member until now; switching writes it explicitly, also when it is
  // set back to true.
  ASSERT_OK(set_social_enabled("reddit", "a", false));
  EXPECT_EQ(state()["social_connectors"][0]["enabled"], false);
  ASSERT_OK(set_social_enabled("reddit", "a", true));
  EXPECT_EQ(state()["social_connectors"][0]["enabled"], true);
}

TEST_F(SocialConnectors, LinkedInOrganisationPages) {
  EXPECT_EQ(linkedin_add_org("p", "1", "A").error(), "LinkedIn-Profil nicht gefunden – bitte zuerst anmelden.");
  // The refresh token, the expiry and the switched-off state are set so that the comparison below
  // can tell what a page takes over from its profile.
  SocialConnector profile = account("linkedin", "p");
  profile.refresh_token = "r";
  profile.token_expiry = 99;
  profile.enabled = false;
  ASSERT_OK(upsert_social_connector(profile));
  // Adding organisation 1 twice updates its one record with the later name; organisation 2 gets
  // its own. With the profile that makes three records, not four.
  ASSERT_OK(linkedin_add_org("p", "1", "Erst"));
  ASSERT_OK(linkedin_add_org("p", "1", "Zweit"));
  ASSERT_OK(linkedin_add_org("p", "2", "Andere"));
  auto list = load_social_connectors().value().records;
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], profile);
  // A page is a copy of the profile, tokens and expiry included, under the id "org:" plus the
  // organisation's id. It starts switched on although the profile is off, and the profile itself
  // stays unchanged.
  SocialConnector page = profile;
  page.account_id = "org:1";
  page.account = "Zweit (Unternehmensseite)";
  page.org_id = "1";
  page.org_name = "Zweit";
  page.enabled = true;
  EXPECT_EQ(list[1], page);
  EXPECT_EQ(list[2].account_id, "org:2");
}

TEST_F(SocialConnectors, ADamagedStateFileIsNeverReplaced) {
  // Three kinds of damage: JSON cut off in the middle, valid JSON that is no object, and bytes
  // that are not UTF-8. Reading and writing commands must both fail, because a save based on an
  // empty list would wipe out whatever could still be rescued from the file.
  for (const char* damaged : {"{\"social_connectors\": [", "[1, 2]", "\xff\xfe"}) {
    SCOPED_TRACE(damaged);
    write_app_file("tarvo-state.json", damaged);
    EXPECT_FALSE(get_social_connectors().ok());
    EXPECT_FALSE(disconnect_social("reddit", std::nullopt).ok());
    EXPECT_FALSE(upsert_social_connector(account("reddit", "a")).ok());
    EXPECT_FALSE(set_social_enabled("reddit", "a", true).ok());
    // Compared byte for byte after all the writing commands have run.
    EXPECT_EQ(read_text(state_path()), damaged);
  }
}

}  // namespace
}  // namespace tarvo::accounts
