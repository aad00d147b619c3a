// The provider rows: each row is found by its word, its scheme and its stored text, and
// these agree with the public lookups; a word or a path no row holds reaches no provider
// (no token, no request, no browser, no change to the state), whichever entry it takes.
#include "accounts/internal/cloud_providers.h"

#include <gtest/gtest.h>

#include <set>

#include "accounts/cloud_browse.h"
#include "accounts/cloud_connectors.h"
#include "accounts/cloud_files.h"
#include "accounts/cloud_paths.h"
#include "accounts/cloud_sign_in.h"
#include "accounts/cloud_tokens.h"
#include "accounts/cloud_tools.h"
#include "accounts/internal/cloud_http.h"
#include "tests/accounts/fake_provider.h"

namespace tarvo::accounts {
namespace {

using testing::AccountsTest;
using testing::every_entry;

TEST(CloudProviders, EachRowIsFoundByItsWordSchemeAndStoredText) {
  struct Expected {
    CloudProvider provider;
    const char* word;
    const char* scheme;
    const char* stored;
  };
  // The words and stored texts are what pages send and state files hold.
  const Expected expected[] = {{CloudProvider::kGoogleDrive, "google", "gdrive://", "google_drive"},
                               {CloudProvider::kOneDrive, "onedrive", "onedrive://", "one_drive"},
                               {CloudProvider::kDropbox, "dropbox", "dropbox://", "dropbox"}};
  ASSERT_EQ(internal::cloud_provider_rows().size(), std::size(expected));
  std::set<const internal::CloudProviderRow*> seen;
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.word);
    const internal::CloudProviderRow& row = internal::provider_row(e.provider);
    seen.insert(&row);
    EXPECT_EQ(row.word, e.word);
    EXPECT_EQ(row.scheme, e.scheme);
    EXPECT_EQ(row.stored, e.stored);
    EXPECT_EQ(internal::provider_row_of_word(e.word), &row);
    EXPECT_EQ(internal::provider_row_of_stored(e.stored), &row);
    EXPECT_EQ(provider_of_word(e.word).value(), e.provider);
    EXPECT_EQ(stored_provider_text(e.provider), e.stored);
    EXPECT_EQ(cloud_storage_key(e.word).value(), e.stored);
    EXPECT_EQ(split_cloud_path(std::string(e.scheme) + "a/b"), (std::pair<std::string, std::string>{e.word, "a/b"}));
    for (auto operation : {row.read, row.mkdir, row.remove}) EXPECT_NE(operation, nullptr);
    EXPECT_NE(row.list, nullptr);
    EXPECT_NE(row.write, nullptr);
    EXPECT_NE(row.browse, nullptr);
    EXPECT_NE(row.web_address, nullptr);
  }
  EXPECT_EQ(seen.size(), std::size(expected));
  // A stored text is not a word, and a word is not a stored text.
  EXPECT_EQ(internal::provider_row_of_word("google_drive"), nullptr);
  EXPECT_EQ(internal::provider_row_of_stored("google"), nullptr);
}

class CloudProviderRefusals : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    use_clients();
    // Expired tokens: a token lookup that got as far as a provider would ask for a new one.
    for (auto provider : {CloudProvider::kGoogleDrive, CloudProvider::kOneDrive, CloudProvider::kDropbox})
      ASSERT_TRUE(save_cloud_connector({provider, "id", "tok", "r", unix_now() - 10, "u@x"}).ok());
    state_before = read_text(state_path());
    set_browser_opener_for_testing([this](const std::string& address) -> Result<void> {
      opened.push_back(address);
      return {};
    });
  }
  void TearDown() override {
    set_browser_opener_for_testing(nullptr);
    AccountsTest::TearDown();
  }
  std::string state_before;
  std::vector<std::string> opened;
};

TEST_F(CloudProviderRefusals, AnUnknownWordReachesNoProvider) {
  // Near misses: the scheme's word, the stored texts, other cases, blanks, nothing.
  const char* const words[] = {"gdrive", "google_drive", "one_drive", "Google", "DROPBOX", "onedrive ", ""};
  for (const char* word : words) {
    SCOPED_TRACE(std::string("word '") + word + "'");
    const std::string refusal = std::string("Unbekannter Provider: ") + word;
    EXPECT_EQ(internal::open_provider(word, "a/b").error(), refusal);
    EXPECT_EQ(cloud_access_token(word).error(), refusal);
    EXPECT_EQ(cloud_storage_key(word).error(), refusal);
    EXPECT_EQ(disconnect_cloud(word).error(), refusal);
    EXPECT_EQ(cloud_sign_in(word).error(), refusal);
  }
  // The same near misses as path schemes are no cloud paths at all.
  const char* const paths[] = {"gdrive:/a", "GDRIVE://a", "google://a", "one_drive://a", "Dropbox://a",
                               " dropbox://a", "onedrive//a"};
  for (const char* path : paths) {
    SCOPED_TRACE(std::string("path '") + path + "'");
    const std::string refusal = std::string("Ungültiger Cloud-Pfad: ") + path;
    EXPECT_EQ(cloud_read_file(path).error(), refusal);
    EXPECT_EQ(cloud_write_file(path, "x").error(), refusal);
    EXPECT_EQ(cloud_list_files(path, every_entry).error(), refusal);
    EXPECT_EQ(cloud_create_directory(path).error(), refusal);
    EXPECT_EQ(cloud_delete_item(path).error(), refusal);
    EXPECT_EQ(browse_cloud_dir(path).error(), refusal);
    EXPECT_EQ(open_cloud_in_browser(path).error(), refusal);
  }
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(read_text(state_path()), state_before);
}

}  // namespace
}  // namespace tarvo::accounts
