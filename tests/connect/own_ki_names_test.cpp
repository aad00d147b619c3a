// The record of the AI ids given to own AI connections, through the page commands: an
// id once recorded stays with the name it had, beside the rest of the state; what the
// record reads from a state written by hand; and the ids and files it refuses.
#include <gtest/gtest.h>

#include <string>

#include "connect/own_ki_names.h"
#include "connect/page_commands.h"
#include "core/json.h"
#include "core/state_file.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/command_rows.h"

namespace tarvo::connect {
namespace {

using core::Json;

class OwnKiNamesTest : public testing::AppDataTest {
 protected:
  Result<Json> names() { return testing::run_command(page_commands(), "custom_ki_names", Json::object(), env_); }
  Result<Json> remember(const std::string& id, const std::string& name) {
    return testing::run_command(page_commands(), "remember_custom_ki", {{"kiId", id}, {"name", name}}, env_);
  }
  Json stored() { return *core::parse_json(read_text(state_path())); }

  core::CommandEnv env_;
};

TEST_F(OwnKiNamesTest, AnIdOnceGivenStaysWithItsNameBesideTheRestOfTheState) {
  // No state yet: an empty record, and nothing is created by asking.
  ASSERT_EQ(names().value_or(Json()), Json::object());
  EXPECT_EQ(read_text(state_path()), "<missing>");

  // The first connection creates the file with the record alone.
  ASSERT_EQ(remember("custom_other", "Meine KI").value_or(Json()), Json({{"custom_other", "Meine KI"}}));
  EXPECT_EQ(stored(), Json({{"custom_ki_names", {{"custom_other", "Meine KI"}}}}));

  // Later ones join it; the rest of the state stays as it was.
  write_state({{"items", {{{"name", "Docs"}}}}, {"disabled_ki", {"custom_other"}},
               {"custom_ki_names", {{"custom_other", "Meine KI"}}}});
  ASSERT_TRUE(remember("custom_other2", "Meine KI"));
  ASSERT_TRUE(remember("custom_jan", "Jan ⟨1⟩ \"x\""));
  const Json record = {{"custom_jan", "Jan ⟨1⟩ \"x\""}, {"custom_other", "Meine KI"}, {"custom_other2", "Meine KI"}};
  EXPECT_EQ(names().value_or(Json()), record);
  EXPECT_EQ(stored(), Json({{"items", {{{"name", "Docs"}}}}, {"disabled_ki", {"custom_other"}}, {"custom_ki_names", record}}));

  // A name recorded again is not written again (the page does so for every connection
  // it lists, at each start); another name replaces the one it had.
  write_app_file("tarvo-state.json", R"({"custom_ki_names":{"custom_other":"Meine KI"}})");
  ASSERT_TRUE(remember("custom_other", "Meine KI"));
  EXPECT_EQ(read_text(state_path()), R"({"custom_ki_names":{"custom_other":"Meine KI"}})");
  ASSERT_EQ(remember("custom_other", "Neu").value_or(Json()), Json({{"custom_other", "Neu"}}));
  EXPECT_EQ(read_text(state_path()), core::state_file_bytes(Json({{"custom_ki_names", {{"custom_other", "Neu"}}}})));
}

TEST_F(OwnKiNamesTest, WhatTheRecordReadsFromAStateWrittenByHand) {
  struct Case {
    const char* name;
    const char* state;
    Json read;            // custom_ki_names
    Json after_remember;  // the record after remembering custom_x "X"
  };
  const Case cases[] = {
      {"no record", R"({"items": []})", Json::object(), {{"custom_x", "X"}}},
      {"null state", "null", Json::object(), {{"custom_x", "X"}}},
      // Only texts are names; the other members stay in the file as they were.
      {"names of other kinds", R"({"custom_ki_names": {"custom_a": 1, "custom_b": "B", "custom_c": null}})",
       {{"custom_b", "B"}}, {{"custom_b", "B"}, {"custom_x", "X"}}},
      // A record of another kind was never ours: it gives way to one.
      {"record of another kind", R"({"custom_ki_names": ["custom_a"]})", Json::object(), {{"custom_x", "X"}}},
  };
  for (const Case& c : cases) {
    write_app_file("tarvo-state.json", c.state);
    EXPECT_EQ(names().value_or(Json()), c.read) << c.name;
    EXPECT_EQ(remember("custom_x", "X").value_or(Json()), c.after_remember) << c.name;
  }
  EXPECT_EQ(stored()["custom_ki_names"], Json({{"custom_x", "X"}}));
  write_app_file("tarvo-state.json", R"({"custom_ki_names": {"custom_a": 1}})");
  ASSERT_TRUE(remember("custom_x", "X"));
  EXPECT_EQ(stored()["custom_ki_names"], Json({{"custom_a", 1}, {"custom_x", "X"}}));
}

TEST_F(OwnKiNamesTest, IdsNotOfTheOwnFormAndUnreadableStatesAreRefusedWithNothingWritten) {
  const std::string kept = R"({"custom_ki_names":{}})";
  // [id]: not "custom_" and lower-case letters or digits, the form the pages make.
  for (const char* id : {"", "custom_", "claude", "Custom_x", "custom_X", "custom_a-b", "custom_a b", "custom_a\n",
                         "xcustom_a", "custom_ä"}) {
    write_app_file("tarvo-state.json", kept);
    auto answer = remember(id, "Name");
    ASSERT_FALSE(answer) << id;
    EXPECT_EQ(answer.error(), std::string("Keine eigene KI-Verbindung: ") + id);
    EXPECT_EQ(read_text(state_path()), kept) << id;
  }
  // [state file, the error's beginning]
  const std::pair<const char*, const char*> unreadable[] = {
      {"{broken", "JSON-Fehler: "},
      {"[1]", "JSON-Fehler: "},
      {"{\"a\": \"\xff\"}", "Lesefehler: "},
  };
  for (const auto& [text, error] : unreadable) {
    write_app_file("tarvo-state.json", text);
    for (auto answer : {names(), remember("custom_x", "X")}) {
      ASSERT_FALSE(answer) << text;
      EXPECT_EQ(answer.error().rfind(error, 0), 0u) << answer.error();
    }
    EXPECT_EQ(read_text(state_path()), text);
  }
  EXPECT_FALSE(testing::run_command(page_commands(), "remember_custom_ki", {{"kiId", "custom_x"}}, env_));
}

}  // namespace
}  // namespace tarvo::connect
