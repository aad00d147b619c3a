// set_path_permission: the stored key form, the other forms it clears, the levels below a
// closed path, and every way it refuses without touching the file.
#include "core/permission_store.h"

#include <gtest/gtest.h>

#include "core/state_snapshot.h"
#include "tests/core/access_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::core {
namespace {

using testing::AccessTest;
using testing::json;

// Adds nothing to AccessTest; it only gives these tests a suite name. The state file is written
// and read back through the fixture's helpers, so what is checked is the file's content and not
// just the returned result.
class PermissionStoreTest : public AccessTest {};

TEST_F(PermissionStoreTest, StoresOneKeyAndClearsTheOtherForms) {
  const struct {
    const char* name;
    const char* before;  // the state's "permissions" member, or "" for none
    const char* path;
    Level level;
    const char* after;  // the resulting "permissions"
  } cases[] = {
      // On Linux the lower-case key names another file, whose level a looser one stored
      // here must not take away; a stricter one clears it as before.
      {"a lower-case key of another file stays under a looser level", R"({"/home/u/docs/a.txt":"red"})",
       "/home/u/Docs/a.txt", Level::kGreen, R"({"/home/u/Docs/a.txt":"green","/home/u/docs/a.txt":"red"})"},
      {"lower-case form cleared by yellow", R"({"/home/u/docs/a.txt":"green"})", "/home/u/Docs/a.txt", Level::kYellow,
       R"({"/home/u/Docs/a.txt":"yellow"})"},
      {"a Windows path clears its lower-case forms", R"({"c:/docs/a.txt":"red","c:\\docs\\a.txt":"red"})",
       "C:/Docs/a.txt", Level::kGreen, R"({"C:/Docs/a.txt":"green"})"},
      {"the backslash form of the same path replaced",
       R"({"\\home\\u\\Docs\\a.txt":"red","\\home\\u\\docs\\a.txt":"red"})", "/home/u/Docs/a.txt", Level::kTeal,
       R"({"/home/u/Docs/a.txt":"teal","\\home\\u\\docs\\a.txt":"red"})"},
      {"a backslash argument is stored with /", R"({})", "\\home\\u\\Docs\\a.txt", Level::kOrange,
       R"({"/home/u/Docs/a.txt":"orange"})"},
      // The key is the place the judge looks up: "." and "//" resolved, the spelling as
      // written cleared like the other forms.
      {"a roundabout spelling is stored as the place it names", R"({"/home/u/./a.txt":"red"})", "/home/u/./a.txt",
       Level::kGreen, R"({"/home/u/a.txt":"green"})"},
      {"an empty component is no part of the key", R"({})", "/home//u/a.txt", Level::kGreen,
       R"({"/home/u/a.txt":"green"})"},
      {"red clears every level below, in any form and case",
       R"({"/home/u/Docs/x.txt":"green","\\home\\u\\docs\\sub\\y.txt":"teal","/home/u/Docs2/z.txt":"green","/home/u/Docs":"green"})",
       "/home/u/Docs", Level::kRed, R"({"/home/u/Docs":"red","/home/u/Docs2/z.txt":"green"})"},
      {"yellow clears below too", R"({"/home/u/Docs/x.txt":"green"})", "/home/u/Docs", Level::kYellow,
       R"({"/home/u/Docs":"yellow"})"},
      {"green keeps the levels below",
       R"({"/home/u/Docs/x.txt":"red","\\home\\u\\docs\\sub\\y.txt":"teal","/home/u/Docs2/z.txt":"green"})",
       "/home/u/Docs", Level::kGreen,
       R"({"/home/u/Docs":"green","/home/u/Docs/x.txt":"red","/home/u/Docs2/z.txt":"green","\\home\\u\\docs\\sub\\y.txt":"teal"})"},
      {"no permissions member", "", "/home/u/a.txt", Level::kGreen, R"({"/home/u/a.txt":"green"})"},
      {"null permissions", "null", "/home/u/a.txt", Level::kGreen, R"({"/home/u/a.txt":"green"})"},
  };
  for (const auto& c : cases) {
    // Built anew for each row, so no key stored by one row can reach the next.
    Json state = json(R"({"items":[],"other":1})");
    // An empty text leaves the member out, while "null" is parsed and stored as a JSON null. Both
    // must act like an empty object.
    if (*c.before) state["permissions"] = json(c.before);
    write_state(state);
    ASSERT_OK(set_path_permission(c.path, c.level)) << c.name;
    Json after = state_json();
    EXPECT_EQ(after["permissions"], json(c.after)) << c.name;
    EXPECT_EQ(after["other"], 1) << c.name;  // everything else is kept
  }
}

TEST_F(PermissionStoreTest, RefusesWithoutTouchingTheFile) {
  const struct {
    const char* name;
    const char* file;
    // Only the start is compared, so the detail after "JSON-Fehler: " may vary.
    const char* error_start;
  } cases[] = {
      {"permissions not an object", R"({"permissions":["a"]})",
       "Stufe nicht gespeichert: \"permissions\" in tarvo-state.json ist kein JSON-Objekt"},
      {"permissions a text", R"({"permissions":"green"})", "Stufe nicht gespeichert"},
      {"top level an array", "[1,2]", "JSON-Fehler: "},
      {"not JSON", "{nope", "JSON-Fehler: "},
  };
  for (const auto& c : cases) {
    // Written as raw text because "{nope" could not be built as a Json value.
    write_app_file("tarvo-state.json", c.file);
    Result<void> stored = set_path_permission("/home/u/a.txt", Level::kGreen);
    ASSERT_FALSE(stored.ok()) << c.name;
    EXPECT_TRUE(stored.error().starts_with(c.error_start)) << c.name << ": " << stored.error();
    // Compared as text, not as parsed JSON, so a rewrite that merely changed the formatting would
    // fail too.
    EXPECT_EQ(state_text(), c.file) << c.name;
  }
}

// No state is written first, so the call meets a folder without the file.
TEST_F(PermissionStoreTest, MissingFileOrFolder) {
  Result<void> stored = set_path_permission("/home/u/a.txt", Level::kGreen);
  ASSERT_FALSE(stored.ok());
  EXPECT_EQ(stored.error(), "tarvo-state.json nicht gefunden");
  // The refused call must not create the file either.
  EXPECT_EQ(state_text(), "<missing>");

  // With no folder there is no file either, and the answer must name the folder, not the file.
  testing::ScopedNoAppDataDir no_dir;
  stored = set_path_permission("/home/u/a.txt", Level::kGreen);
  ASSERT_FALSE(stored.ok());
  EXPECT_EQ(stored.error(), "APPDATA nicht gefunden");
}

TEST_F(PermissionStoreTest, WriteFailureKeepsTheFile) {
  write_state(json(R"({"permissions":{}})"));
  ASSERT_OK(cached_state_snapshot());
  // Set only after the state is written and the snapshot has loaded, so the failure hits the call
  // under test and not the preparation.
  fail_io("replace");
  Result<void> stored = set_path_permission("/home/u/a.txt", Level::kGreen);
  ASSERT_FALSE(stored.ok());
  EXPECT_TRUE(stored.error().starts_with("Schreibfehler: ")) << stored.error();
  // Still empty: had the write gone through, the "green" key would stand here.
  EXPECT_EQ(state_json()["permissions"], Json::object());
}

TEST_F(PermissionStoreTest, NextSnapshotSeesTheLevel) {
  write_state(json(R"({"permissions":{"/home/u/a.txt":"yellow"}})"));
  // This read matters: it loads the snapshot with "yellow" before the change. Without it, the last
  // line could pass on a first load and would not show that a snapshot already taken is replaced.
  ASSERT_EQ(cached_state_snapshot()->permissions.at("/home/u/a.txt"), "yellow");
  ASSERT_OK(set_path_permission("/home/u/a.txt", Level::kGreen));
  EXPECT_EQ(cached_state_snapshot()->permissions.at("/home/u/a.txt"), "green");
}

}  // namespace
}  // namespace tarvo::core
