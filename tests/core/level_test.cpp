// Level texts: only the five exact texts parse, every other text is kept as read, so a
// state written by another version comes back out unchanged, and an unknown text never
// counts as a level it merely resembles.
#include "core/level.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/resolver.h"
#include "core/state_records.h"

namespace tarvo::core {
namespace {

TEST(Level, TextsParseExactlyAndEveryOtherTextIsKeptAsRead) {
  struct Case {
    std::string text;
    std::optional<Level> level;
  };
  const Case cases[] = {
      {"red", Level::kRed},
      {"yellow", Level::kYellow},
      {"orange", Level::kOrange},
      {"teal", Level::kTeal},
      {"green", Level::kGreen},
      // Near misses name no level: no case folding, no trimming, no other language.
      {"Red", std::nullopt},
      {" red", std::nullopt},
      {"red ", std::nullopt},
      {"GREEN", std::nullopt},
      {"rot", std::nullopt},
      {"gruen", std::nullopt},
      {"", std::nullopt},
      {std::string("red\0", 4), std::nullopt},
      {"purple", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_level(c.text), c.level);
    const StoredLevel stored = StoredLevel::from_text(c.text);
    EXPECT_EQ(stored.known(), c.level);
    EXPECT_EQ(stored.text(), c.text);  // the same bytes back, known or not
    if (c.level) {
      EXPECT_EQ(level_text(*c.level), c.text);
    }
    for (Level level : {Level::kRed, Level::kYellow, Level::kOrange, Level::kTeal, Level::kGreen}) {
      EXPECT_EQ(stored == level, c.level == level);
    }
  }
}

// What an unknown text grants: no test on it is passed, and among levels it sits right
// above red, so a known level beside it never loosens what it holds.
TEST(Level, AnUnknownTextGrantsNothingAndOrdersRightAboveRed) {
  const StoredLevel unknown = StoredLevel::from_text("Green");
  EXPECT_FALSE(allows_change(unknown));
  EXPECT_FALSE(allows_copy(unknown));
  EXPECT_FALSE(is_red_or_yellow(unknown));
  EXPECT_EQ(stricter_level(unknown, Level::kRed), Level::kRed);
  EXPECT_EQ(stricter_level(Level::kRed, unknown), Level::kRed);
  EXPECT_EQ(stricter_level(unknown, Level::kYellow), unknown);
  EXPECT_EQ(stricter_level(Level::kGreen, unknown), unknown);
  // Two texts equally strict: the first one stays.
  EXPECT_EQ(stricter_level(unknown, StoredLevel::from_text("rot")).text(), "Green");

  struct Grant {
    Level level;
    bool change, copy, red_or_yellow;
  };
  const Grant grants[] = {
      {Level::kRed, false, false, true},    {Level::kYellow, false, false, true}, {Level::kOrange, false, true, false},
      {Level::kTeal, true, true, false},    {Level::kGreen, true, true, false},
  };
  for (const Grant& g : grants) {
    SCOPED_TRACE(level_text(g.level));
    EXPECT_EQ(allows_change(g.level), g.change);
    EXPECT_EQ(allows_copy(g.level), g.copy);
    EXPECT_EQ(is_red_or_yellow(g.level), g.red_or_yellow);
  }
}

// The state reader parses each stored level once and keeps an unknown one; the resolver
// hands it on as stored.
TEST(Level, TheSnapshotKeepsAnUnknownStoredTextForTheResolver) {
  const StateSnapshot snapshot = state_snapshot_from_json(Json::parse(
      R"({"permissions": {"gdrive://A": "green", "gdrive://B": "Gruen ", "gdrive://C": "", "gdrive://D": 3}})"));
  ASSERT_EQ(snapshot.permissions.size(), 3u);  // a number is no text and is not read
  EXPECT_EQ(snapshot.permissions.at("gdrive://A"), Level::kGreen);
  EXPECT_EQ(snapshot.permissions.at("gdrive://B").text(), "Gruen ");
  EXPECT_FALSE(snapshot.permissions.at("gdrive://C").known());
  EXPECT_EQ(resolve_cloud_permission("gdrive://B/x.txt", snapshot).text(), "Gruen ");
  EXPECT_EQ(resolve_cloud_permission("gdrive://A/x.txt", snapshot), Level::kGreen);
}

}  // namespace
}  // namespace tarvo::core
