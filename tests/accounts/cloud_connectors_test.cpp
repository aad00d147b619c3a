// Connector records in tarvo-state.json: sealing round trip, one entry per provider, the
// page rows (never a token), disconnecting one account, unknown words refused, and a
// damaged state file left as it was.
#include "accounts/cloud_connectors.h"

#include <gtest/gtest.h>

#include "accounts/cloud_paths.h"
#include "core/json.h"
#include "tests/accounts/fake_provider.h"
#include "tests/support/result_matchers.h"

namespace tarvo::accounts {
namespace {

using core::Json;

Json json(std::string_view text) { return core::parse_json(text).value(); }

class CloudConnectors : public testing::AccountsTest {
 protected:
  // Read from disk on each call, so the tests check what was really written.
  Json state() const { return json(read_text(state_path())); }
};

TEST_F(CloudConnectors, SavedSealedAndFoundOpen) {
  // The unknown provider's entry and the unrelated member have to survive a save.
  write_state(json(R"({"cloud_connectors": [{"provider": "webdav", "x": 1}], "other": [1]})"));
  // Both tokens contain "geheim", so a single search of the file text shows that neither was
  // written in the clear.
  CloudConnector dropbox{CloudProvider::kDropbox, "key", "access-geheim", "refresh-geheim", 1700000000, "a@b.c"};
  ASSERT_OK(save_cloud_connector(dropbox));
  const std::string text = read_text(state_path());
  EXPECT_EQ(text.find("geheim"), std::string::npos);
  Json saved = state();
  EXPECT_EQ(saved["other"], json("[1]"));
  ASSERT_EQ(saved["cloud_connectors"].size(), 2u);
  const Json& entry = saved["cloud_connectors"][1];
  // rfind with position 0 matches only at the start, so this tests for the prefix of a sealed
  // value.
  EXPECT_EQ(entry["access_token"].get<std::string>().rfind("enc:v1:", 0), 0u);
  EXPECT_EQ(entry["client_id"], "key");
  EXPECT_EQ(entry["token_expiry"], 1700000000);

  auto found = find_cloud_connector(saved, CloudProvider::kDropbox).value();
  EXPECT_EQ(found.access_token, "access-geheim");
  EXPECT_EQ(found.refresh_token, "refresh-geheim");
  EXPECT_EQ(found.user_email, "a@b.c");
  EXPECT_FALSE(find_cloud_connector(saved, CloudProvider::kOneDrive));

  // Absent values are written as null; a second save replaces the first entry in place.
  ASSERT_OK(save_cloud_connector({CloudProvider::kDropbox, "key2", "neu", std::nullopt, std::nullopt, std::nullopt}));
  saved = state();
  // Still two entries: the save replaced the one for Dropbox and did not append another.
  ASSERT_EQ(saved["cloud_connectors"].size(), 2u);
  EXPECT_EQ(saved["cloud_connectors"][1]["client_id"], "key2");
  EXPECT_TRUE(saved["cloud_connectors"][1]["refresh_token"].is_null());
  // contains() proves that the member is in the file; it runs before the lookup below, so the
  // lookup cannot be what put it there.
  EXPECT_TRUE(saved["cloud_connectors"][1].contains("token_expiry"));
  EXPECT_TRUE(saved["cloud_connectors"][1]["token_expiry"].is_null());
}

TEST_F(CloudConnectors, FinderPassesOverEntriesThatDoNotRead) {
  // The first three entries do not read: an expiry that is text, one that is a fraction, and a
  // missing client_id. The fourth is the first usable one, and its unsealed token is returned as
  // it stands.
  Json saved = json(R"({"cloud_connectors": [
    {"provider": "google_drive", "client_id": "c", "token_expiry": "morgen"},
    {"provider": "google_drive", "client_id": "c", "token_expiry": 1.5},
    {"provider": "google_drive", "access_token": "a"},
    {"provider": "google_drive", "client_id": "c", "access_token": "plain", "token_expiry": 5}]})");
  auto found = find_cloud_connector(saved, CloudProvider::kGoogleDrive).value();
  EXPECT_EQ(found.access_token, "plain");
  EXPECT_EQ(found.token_expiry, 5);
  // An entry that does not read is overwritten by the next save (the first of its provider).
  write_state(saved);
  ASSERT_OK(save_cloud_connector({CloudProvider::kGoogleDrive, "c", "x", std::nullopt, 9, std::nullopt}));
  // The replaced entry is the first of the provider, not the readable fourth one; the count stays
  // at 4.
  EXPECT_EQ(state()["cloud_connectors"][0]["token_expiry"], 9);
  EXPECT_EQ(state()["cloud_connectors"].size(), 4u);
}

TEST_F(CloudConnectors, RowsNeverCarryATokenAndDisconnectTakesOneProvider) {
  EXPECT_EQ(get_cloud_connectors(), Json::array());
  // "connected" means that access_token is present and not null: the empty string counts as
  // connected, while null and a missing member do not. An unknown provider still gets a row; an
  // entry without a provider gets none.
  write_state(json(R"({"cloud_connectors": [
    {"provider": "dropbox", "client_id": "k", "access_token": "enc:v1:AAAA", "user_email": "d@x"},
    {"provider": "one_drive", "client_id": "k", "access_token": ""},
    {"provider": "webdav", "access_token": null},
    {"client_id": "ohne"},
    {"provider": "dropbox", "client_id": "k2"}], "items": [{"path": "dropbox://A"}]})"));
  Json rows = get_cloud_connectors();
  EXPECT_EQ(rows, json(R"([
    {"provider": "dropbox", "connected": true, "user_email": "d@x"},
    {"provider": "one_drive", "connected": true, "user_email": null},
    {"provider": "webdav", "connected": false, "user_email": null},
    {"provider": "dropbox", "connected": false, "user_email": null}])"));
  EXPECT_EQ(rows.dump().find("enc:v1"), std::string::npos);

  // Both Dropbox entries go, the usable one and the one without a token. The entry that names no
  // provider stays, as do the shares under "items".
  ASSERT_OK(disconnect_cloud("dropbox"));
  EXPECT_EQ(state()["cloud_connectors"], json(R"([{"provider": "one_drive", "client_id": "k", "access_token": ""},
    {"provider": "webdav", "access_token": null}, {"client_id": "ohne"}])"));
  EXPECT_EQ(state()["items"], json(R"([{"path": "dropbox://A"}])"));

  // Only the exact words of the page are accepted: neither a path scheme nor another case will do.
  // "webdav" is refused although an entry of that name is listed.
  for (const char* word : {"gdrive", "Google", "", "webdav"}) {
    EXPECT_EQ(disconnect_cloud(word).error(), std::string("Unbekannter Provider: ") + word);
    EXPECT_EQ(cloud_storage_key(word).error(), std::string("Unbekannter Provider: ") + word);
  }
  EXPECT_EQ(cloud_storage_key("onedrive").value(), "one_drive");
}

TEST_F(CloudConnectors, DisconnectGoogleForgetsDriveIdsAndMissingMemberBecomesNull) {
  write_state(json(R"({"items": [{"path": "gdrive://P", "driveId": "X"}]})"));
  fake.answer("/drive/v3/files", 200, R"({"files": [{"id": "Y"}]})");
  // Looks up "q" below the share and leaves one id in the cache, which disconnecting Google must
  // then drop.
  ASSERT_OK(gdrive_resolve_path("t", "P/q"));
  ASSERT_EQ(gdrive_id_cache_size(), 1u);
  ASSERT_OK(disconnect_cloud("google"));
  EXPECT_EQ(gdrive_id_cache_size(), 0u);
  // The state had no connector list; after disconnecting, the member reads as null, and the save
  // that follows has to turn it into a list.
  EXPECT_TRUE(state()["cloud_connectors"].is_null());
  ASSERT_OK(save_cloud_connector({CloudProvider::kOneDrive, "c", "a", "r", 1, std::nullopt}));
  EXPECT_EQ(state()["cloud_connectors"].size(), 1u);
}

TEST_F(CloudConnectors, MissingOrDamagedStateFile) {
  EXPECT_OK(disconnect_cloud("dropbox"));
  // read_text() gives "<missing>" when there is no file, so disconnecting succeeded without
  // creating one.
  EXPECT_EQ(read_text(state_path()), "<missing>");
  // The first text is cut-off JSON; the other two parse but are not objects. Reading treats them
  // all as no connectors, while both writers fail and leave the bytes alone, so a damaged file is
  // never replaced by a nearly empty one.
  for (const char* damaged : {"{\"cloud_connectors\": [", "[]", "\"text\""}) {
    write_app_file("tarvo-state.json", damaged);
    EXPECT_EQ(get_cloud_connectors(), Json::array()) << damaged;
    EXPECT_FALSE(disconnect_cloud("dropbox").ok()) << damaged;
    EXPECT_FALSE(save_cloud_connector({CloudProvider::kDropbox, "k", "a", "r", 1, std::nullopt}).ok()) << damaged;
    EXPECT_EQ(read_text(state_path()), damaged);
  }
}

}  // namespace
}  // namespace tarvo::accounts
