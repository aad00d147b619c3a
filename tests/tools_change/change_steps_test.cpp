// The level table of the changing tools, the sizes in their answers, and the copy-level
// and backup steps every tool shares.
#include "tools_change/change_steps.h"

#include <gtest/gtest.h>

#include "tests/support/result_matchers.h"
#include "tests/tools_change/change_fixture.h"
#include "tools_change/orange_copy.h"

namespace tarvo::tools_change {
namespace {

// Each row checks both questions for one level, so a level's content rule and its move rule can't
// drift apart unnoticed. They are not the same cut: orange still lets new content through by way
// of a copy but allows no move, rename or delete, while teal allows both once a backup is made.
// Text that is no known level ends in refusal.
TEST(ChangeSteps, WhatEachLevelAllows) {
  const struct {
    const char* level;
    ContentChange content;
    bool move;
  } cases[] = {
      {"green", ContentChange::kChangeItself, true},
      {"teal", ContentChange::kBackupThenChange, true},
      {"orange", ContentChange::kOrangeCopy, false},
      {"yellow", ContentChange::kRefused, false},
      {"red", ContentChange::kRefused, false},
      // Levels are compared as exact text.
      {"Green", ContentChange::kRefused, false},
      {"", ContentChange::kRefused, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(content_change_for(core::StoredLevel::from_text(c.level)), c.content);
    EXPECT_EQ(allows_move_rename_delete(core::StoredLevel::from_text(c.level)), c.move);
  }
}

// The unit is chosen from the raw byte count before rounding, with a change at exactly 1024 and
// 1048576. So 1048575 bytes stay in KB, and 1048575 / 1024 = 1023.999 rounds up to "1024.0 KB"
// instead of turning into "1.0 MB".
TEST(ChangeSteps, Sizes) {
  const struct {
    uint64_t bytes;
    const char* text;
  } cases[] = {{0, "0 B"},          {1023, "1023 B"},       {1024, "1.0 KB"},        {1536, "1.5 KB"},
               {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {1572864, "1.5 MB"}};
  for (const auto& c : cases) EXPECT_EQ(format_size(c.bytes), c.text) << c.bytes;
}

class ChangeStepsState : public testing::ChangeTest {};

TEST_F(ChangeStepsState, CopyLevelAndBackupNote) {
  levels({{"", "orange"}});
  // Held as a value from before the state file is removed, so both copy calls below get the same
  // judged state and differ only in whether a level can be stored.
  const core::StateSnapshot judged = *core::cached_state_snapshot();
  // The view points at a string literal, which outlives the lambda, so it stays valid after the
  // return.
  const NewCopyContent content = [] { return Result<std::string_view>(std::string_view("A")); };
  EXPECT_TRUE(std::holds_alternative<platform::OpenedFile>(open_orange_copy(dir_ + "/a_Kopie.txt", judged, {}, content)));
  EXPECT_EQ(stored_level(dir_ + "/a_Kopie.txt"), "green");

  // Without a state file the level cannot be stored: the copy made for it goes again.
  std::filesystem::remove(state_path());
  auto refused = open_orange_copy(dir_ + "/b_Kopie.txt", judged, {}, content);
  ASSERT_TRUE(std::holds_alternative<CopyFailure>(refused));
  EXPECT_EQ(std::get<CopyFailure>(refused).text, "Kopie nicht eingetragen, nichts geschrieben: tarvo-state.json nicht gefunden");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/b_Kopie.txt"));

  // The folder itself serves as the opened file: the fixture's backup step uses just the path it
  // is given and ignores the handle, and t.txt need not exist.
  auto opened = platform::open_file(dir_, platform::OpenFor::kReading);
  ASSERT_OK(opened);
  const core::StateSnapshot snapshot;
  EXPECT_EQ(*backup_before_change_note(dir_ + "/t.txt", *opened, snapshot), " Backup: /sicherung/t.txt");
  // With no backup step installed the note is an empty text and not an error, so a change can go
  // ahead without one.
  core::install_backup_before_change(nullptr);
  EXPECT_EQ(*backup_before_change_note(dir_ + "/t.txt", *opened, snapshot), "");
}

}  // namespace
}  // namespace tarvo::tools_change
