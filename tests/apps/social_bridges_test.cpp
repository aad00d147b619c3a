// Which family a platform belongs to, which app entries serve a family, and the stop of
// bridges that an app entry supersedes or that no switched-on account asks for any more,
// with fake bridges registered under bridge names beside an app of the user's.
#include "apps/social_bridges.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "apps/app_processes.h"
#include "core/json.h"
#include "platform/environment.h"
#include "tests/support/result_matchers.h"

namespace tarvo::apps {
namespace {

using core::AppEntry;
using core::Json;

// The match is exact: "Instagram" with a capital finds nothing, and neither does "meta", which is
// a family but not a platform word. A nullptr in the second column means that no family is
// expected.
TEST(SocialBridges, Families) {
  const std::pair<const char*, const char*> cases[] = {
      {"instagram", "meta"},    {"facebook", "meta"}, {"threads", "meta"},     {"tiktok", "tiktok"},
      {"linkedin", "linkedin"}, {"reddit", "reddit"}, {"bluesky", "bluesky"}, {"telegram", "telegram"},
      {"Instagram", nullptr},   {"meta", nullptr},    {"", nullptr},          {"x", nullptr}};
  for (auto [word, family] : cases) {
    auto found = social_provider_family(word);
    if (family) {
      EXPECT_EQ(found, family) << word;
    } else {
      EXPECT_FALSE(found) << word;
    }
  }
}

// An entry serves a family through a connector path among its arguments or through its
// TARVO_PROVIDER value. The path rows accept backslashes and capitals, while the provider word
// must match exactly, so "threads" counts for meta and "Instagram" does not.
TEST(SocialBridges, AppEntriesThatServeAFamily) {
  // The path sits behind "--x", so a search that looked at the first argument alone would fail.
  // The last field is false here and true in with_provider, and both kinds have rows that serve,
  // so that flag does not decide.
  auto with_arg = [](std::string arg) { return AppEntry{"a", "node", {"--x", std::move(arg)}, {}, false}; };
  auto with_provider = [](std::string word) { return AppEntry{"a", "node", {}, {{"TARVO_PROVIDER", std::move(word)}}, true}; };
  struct Case {
    AppEntry entry;
    const char* family;
    bool serves;
  } cases[] = {
      {with_arg("C:\\Tools\\Social-Connectors\\META\\server.js"), "meta", true},
      {with_arg("/opt/tarvo/social-connectors/linkedin/server.js"), "linkedin", true},
      {with_arg("/opt/tarvo/social-connectors/linkedin/server.js"), "meta", false},
      {with_arg("/opt/social-connectors/meta"), "meta", false},  // no "/" after the family
      {with_arg("/opt/social-connectorsX/meta/server.js"), "meta", false},
      {with_provider("threads"), "meta", true},
      {with_provider("Instagram"), "meta", false},
      {with_provider("reddit"), "reddit", true},
      {AppEntry{"a", "node", {}, {{"TARVO_ACCOUNT", "meta"}}, true}, "meta", false},
  };
  // Each case stands second in the list, behind an entry that serves nothing, so the search has to
  // go past the first one. The failure text reads the first env pair when there are no arguments,
  // so a new row needs at least one of the two.
  for (const Case& c : cases) {
    EXPECT_EQ(app_serves_social_family({AppEntry{"other", "x", {}, {}, true}, c.entry}, c.family), c.serves)
        << (c.entry.args.empty() ? c.entry.env.begin()->second : c.entry.args.back()) << " " << c.family;
  }
  EXPECT_FALSE(app_serves_social_family({}, "meta"));
}

TEST(SocialBridges, TheFolderIsTheOneBesideTheExecutable) {
  const std::string exe = platform::own_executable_path().value();
  const std::string expected = exe.substr(0, exe.rfind('/')) + "/social-connectors";
  EXPECT_EQ(social_connectors_folder().value(), expected);
  const core::CommandRow& row = social_bridge_page_commands()[0];
  EXPECT_EQ(row.name, "social_connectors_dir");
  core::CommandEnv env;
  // read takes the command's arguments, here an empty object, and yields a callable that gives the
  // answer once it is run with env.
  EXPECT_EQ(core::answer_value(row.read(Json::object()).value()(env)).value(), expected);
}

TEST(SocialBridges, StopsWhatAnAppEntryOrNoAccountLeavesWithoutPurpose) {
  for (const char* name : {"social_meta", "social_tiktok", "social_linkedin", "social_tools"}) {
    ASSERT_OK(start_app_process(AppEntry{name, "node", {TARVO_FAKE_APP}, {}, true})) << name;
  }
  core::StateSnapshot snapshot;
  snapshot.apps = {AppEntry{"Threads", "npx", {"threads-mcp"}, {{"TARVO_PROVIDER", "threads"}}, false}};
  snapshot.social_connectors = {
      Json{{"provider", "instagram"}, {"access_token", "t"}},                     // its family has an app entry
      Json{{"provider", "tiktok"}, {"access_token", "t"}, {"enabled", false}},    // switched off
      Json{{"provider", "linkedin"}, {"access_token", "enc:v1:x"}},              // wanted
  };
  // social_meta goes because the entry's "threads" and the account's "instagram" both map to meta.
  // social_linkedin stays, as an account without an "enabled" member counts as switched on.
  EXPECT_TRUE(stop_superseded_bridges(snapshot));
  std::vector<std::string> left;
  for (const auto& app : registered_apps()) left.push_back(app.name);
  EXPECT_EQ(left, (std::vector<std::string>{"social_linkedin", "social_tools"}));
  // With the same snapshot nothing is left to stop, hence false.
  EXPECT_FALSE(stop_superseded_bridges(snapshot));

  snapshot.social_connectors.clear();  // the account was disconnected
  EXPECT_TRUE(stop_superseded_bridges(snapshot));
  left.clear();
  for (const auto& app : registered_apps()) left.push_back(app.name);
  EXPECT_EQ(left, (std::vector<std::string>{"social_tools"}));  // a user's app, not a bridge
  // social_tools still runs here and would otherwise stay registered for later tests in this
  // process.
  stop_all_app_processes();
}

}  // namespace
}  // namespace tarvo::apps
