// Loading tarvo-state.json into a StateSnapshot, and the snapshot cache with its reload on
// change.
#include "core/state_snapshot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "core/sealing.h"
#include "core/state_file.h"
#include "tests/core/state_fixture.h"
#include "tests/support/level_texts.h"
#include "tests/support/result_matchers.h"

namespace tarvo::core {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::json;
using testing::StateTest;

class StateSnapshotTest : public StateTest {};

struct LoadCase {
  const char* name;
  const char* file;  // nullptr: no file
  StateSnapshot expected;
};

StateSnapshot with_items(std::vector<SharedItem> items, std::vector<Project> projects = {}) {
  StateSnapshot s;
  s.items = std::move(items);
  s.projects = std::move(projects);
  return s;
}

TEST_F(StateSnapshotTest, LoadsEachLayout) {
  const LoadCase cases[] = {
      {"missing file", nullptr, {}},
      {"top level not an object", "[1,2]", {}},
      {"items", R"({"items":[
          {"type":"folder","name":"Docs","path":"/home/u/Docs"},
          {"type":"file","name":"a.txt","path":"/home/u/a.txt","kiActive":false},
          {"type":"project","id":"p1","name":"P","folderPaths":["/x",5,"/y"],"parentId":"p0"}]})",
       with_items({{"Docs", "/home/u/Docs", true}, {"a.txt", "/home/u/a.txt", false}},
                  {{"p1", "P", {"/x", "/y"}, true}})},
      // Items without their texts, or without a type, are skipped; "false" as text is no bool.
      {"item rules", R"({"items":[
          {"type":"folder","name":"Empty","path":""},
          {"type":"project","id":"","name":"NoId"},
          {"name":"NoType","path":"/n"},
          "not an object",
          {"type":"folder","name":"T","path":"/t","kiActive":"false"},
          {"type":"project","id":"p","name":"P","folderPaths":"not a list"}]})",
       with_items({{"T", "/t", true}}, {{"p", "P", {}, true}})},
      {"legacy layout", R"({"rootFolders":[{"name":"Docs","path":"/d","kiActive":false},{"name":"","path":"/e"}],
          "projects":[{"id":"p","name":"P","folderPaths":["/d"]}]})",
       with_items({{"Docs", "/d", false}}, {{"p", "P", {"/d"}, true}})},
      {"items an object falls back to legacy", R"({"items":{},"rootFolders":[{"name":"D","path":"/d"}]})",
       with_items({{"D", "/d", true}})},
      {"items empty array does not fall back", R"({"items":[],"rootFolders":[{"name":"D","path":"/d"}]})", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(state_path());
    if (c.file != nullptr) write_app_file("tarvo-state.json", c.file);
    auto snap = load_state_snapshot();
    ASSERT_OK(snap);
    EXPECT_EQ(*snap, c.expected);
  }
}

TEST_F(StateSnapshotTest, KeepsOnlyMembersOfTheRightKind) {
  write_state(json(R"({
    "permissions": {"/a": "green", "/b": 3},
    "backups": {"k1": "/bak/a.txt", "k2": null},
    "excluded": ["/x", "", 7, "/y"],
    "social_connectors": [{"provider": "linkedin", "x": 1}, 2],
    "policy_source": "https://example.com/p.json",
    "policy_cache": 5,
    "policy_cache_time": "1700000000",
    "apps": [
      {"name": "ok", "command": "node", "args": ["a", 1, "b"], "env": {"A": "1"}, "enabled": true},
      {"name": "badenv", "command": "x", "env": {"A": "1", "B": 2}},
      {"name": "envlist", "command": "x", "env": ["A"]},
      {"name": "nocommand", "command": ""},
      {"command": "noname"}
    ]})"));
  auto snap = load_state_snapshot();
  ASSERT_OK(snap);
  EXPECT_EQ(snap->permissions, (std::map<std::string, StoredLevel>{{"/a", Level::kGreen}}));
  EXPECT_EQ(snap->backups, (std::map<std::string, std::string>{{"k1", "/bak/a.txt"}}));
  EXPECT_THAT(snap->excluded, ElementsAre("/x", "/y"));
  EXPECT_EQ(snap->social_connectors.size(), 2u);
  EXPECT_EQ(snap->social_connectors[0]["x"], 1);
  EXPECT_EQ(snap->policy_source, "https://example.com/p.json");
  EXPECT_EQ(snap->policy_cache, std::nullopt);
  EXPECT_EQ(snap->policy_cache_time, "1700000000");
  ASSERT_EQ(snap->apps.size(), 3u);
  EXPECT_EQ(snap->apps[0], (AppEntry{"ok", "node", {"a", "b"}, {{"A", "1"}}, true}));
  // One non-text value drops the whole env; a missing "enabled" means disabled.
  EXPECT_EQ(snap->apps[1], (AppEntry{"badenv", "x", {}, {}, false}));
  EXPECT_EQ(snap->apps[2], (AppEntry{"envlist", "x", {}, {}, false}));
}

TEST_F(StateSnapshotTest, OpensSealedEnvValues) {
  std::string sealed = seal_secret("s3cret");
  ASSERT_THAT(sealed, StartsWith("enc:v1:"));
  Json state = {{"apps", Json::array({{{"name", "a"},
                                        {"command", "c"},
                                        {"env", {{"API_KEY", sealed}, {"PLAIN", "p"}, {"BROKEN", "enc:v1:!!"}}}}})}};
  write_state(state);
  auto snap = load_state_snapshot();
  ASSERT_OK(snap);
  EXPECT_EQ(snap->apps.at(0).env,
            (std::map<std::string, std::string>{{"API_KEY", "s3cret"}, {"BROKEN", ""}, {"PLAIN", "p"}}));
}

// Sealed arguments reach the app's start as the user gave them.
TEST_F(StateSnapshotTest, OpensSealedArguments) {
  const std::string key = seal_secret("figd_1");
  const std::string token = seal_secret("sbp_2");
  write_state({{"apps", Json::array({{{"name", "a"},
                                       {"command", "c"},
                                       {"args", {"--figma-api-key=" + key, "--access-token", token, "--port=1",
                                                 "--api-key=enc:v1:!!"}}}})}});
  auto snap = load_state_snapshot();
  ASSERT_OK(snap);
  EXPECT_EQ(snap->apps.at(0).args, (std::vector<std::string>{"--figma-api-key=figd_1", "--access-token", "sbp_2",
                                                             "--port=1", "--api-key="}));
}

TEST_F(StateSnapshotTest, ReportsUnreadableFiles) {
  struct ErrorCase {
    const char* name;
    std::string bytes;
    const char* error_prefix;
  };
  const ErrorCase cases[] = {
      // The byte-order mark is not skipped: such a file is not JSON for every reader.
      {"leading BOM", "\xEF\xBB\xBF{}", "JSON-Fehler in tarvo-state.json: "},
      {"empty file", "", "JSON-Fehler in tarvo-state.json: "},
      {"broken JSON", "{\"items\": [", "JSON-Fehler in tarvo-state.json: "},
      {"not UTF-8", "{\"a\": \"\xFF\"}", "Konnte tarvo-state.json nicht lesen: kein gültiges UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_app_file("tarvo-state.json", c.bytes);
    auto snap = load_state_snapshot();
    ASSERT_FALSE(snap.ok());
    EXPECT_THAT(snap.error(), StartsWith(c.error_prefix));
  }
  fail_io("read");
  write_app_file("tarvo-state.json", "{}");
  auto snap = load_state_snapshot();
  ASSERT_FALSE(snap.ok());
  EXPECT_EQ(snap.error(), "Konnte tarvo-state.json nicht lesen: simulated I/O failure");
}

TEST_F(StateSnapshotTest, ProtectedFilesAppPermissionsBackupsAndExclusionsAsStored) {
  write_state(json(R"({
    "protected_files": {"patterns": ["*.env", 3], "useDefaults": false, "ignored": ["a.env"]},
    "app_permissions": {"Mail": {"send": false}},
    "backups": {"k": "C:\\Backup\\Sub\\..\\A.txt", "l": "/Home/U/.tarvo-backup/b.txt"},
    "excluded": ["C:\\Docs\\Privat\\", "", "/", "/Home/U/Secret/"]})"));
  auto loaded = load_state_snapshot();
  ASSERT_OK(loaded);
  EXPECT_EQ(loaded->protected_files, (ProtectedFilesConfig{{"*.env"}, {"a.env"}, false}));
  EXPECT_EQ(loaded->app_permissions, json(R"({"Mail": {"send": false}})"));
  EXPECT_EQ(loaded->backups, (std::map<std::string, std::string>{{"k", "C:\\Backup\\Sub\\..\\A.txt"},
                                                                  {"l", "/Home/U/.tarvo-backup/b.txt"}}));
  // Entries as stored, the empty one left out (the resolver brings them to its forms).
  EXPECT_THAT(loaded->excluded, ElementsAre("C:\\Docs\\Privat\\", "/", "/Home/U/Secret/"));

  // Absent keys and keys of another kind give the defaults.
  struct DefaultCase {
    const char* name;
    const char* file;
    Json app_permissions;
  };
  const DefaultCase defaults[] = {
      {"keys absent", "{}", Json::object()},
      {"protected_files empty object", R"({"protected_files": {}, "app_permissions": []})", Json::array()},
      {"protected_files a number", R"({"protected_files": 5})", Json::object()},
      {"top level an array", "[]", Json::object()},
  };
  for (const auto& c : defaults) {
    SCOPED_TRACE(c.name);
    write_app_file("tarvo-state.json", c.file);
    auto defaults_loaded = load_state_snapshot();
    ASSERT_OK(defaults_loaded);
    EXPECT_EQ(defaults_loaded->protected_files, (ProtectedFilesConfig{{}, {}, true}));
    EXPECT_EQ(defaults_loaded->app_permissions, c.app_permissions);
    EXPECT_TRUE(defaults_loaded->backups.empty());
    EXPECT_TRUE(defaults_loaded->excluded.empty());
  }
}

// Level keys are read in NFC, the form every lookup uses: a key stored decomposed (a
// hand-edited or imported state) holds for its path like one stored by Tarvo, and the
// file keeps its text.
TEST_F(StateSnapshotTest, LevelKeysAreReadInTheirComposedForm) {
  const std::string nfc = "/home/u/Caf\xc3\xa9", nfd = "/home/u/Cafe\xcc\x81";
  // "Å" precomposed, as "A" and a combining ring, and as the Angstrom sign: one NFC form.
  const std::string ring = "/x/\xc3\x85", a_ring = "/x/A\xcc\x8a", angstrom = "/x/\xe2\x84\xab";
  const struct {
    const char* name;
    testing::LevelTexts stored;
    testing::LevelTexts read;
  } cases[] = {
      {"a decomposed folder", {{nfd, "red"}, {"/home/u", "green"}}, {{nfc, "red"}, {"/home/u", "green"}}},
      {"a file below it", {{nfd + "/Notiz.txt", "teal"}}, {{nfc + "/Notiz.txt", "teal"}}},
      {"an unknown text", {{nfd, "lila"}}, {{nfc, "lila"}}},
      // Which spelling the user meant cannot be told from the file: the NFC key, Tarvo's
      // own, holds no more than the others, and the stricter level holds, either way round.
      {"NFC green with a twin red", {{ring, "green"}, {angstrom, "red"}}, {{ring, "red"}}},
      {"NFC green with NFD red", {{nfd, "red"}, {nfc, "green"}}, {{nfc, "red"}}},
      {"NFC red with NFD green", {{nfd, "green"}, {nfc, "red"}}, {{nfc, "red"}}},
      {"NFC teal with NFD yellow", {{nfd, "yellow"}, {nfc, "teal"}}, {{nfc, "yellow"}}},
      // Two other spellings of one path: neither is Tarvo's, so the stricter holds.
      {"two other spellings", {{a_ring, "green"}, {angstrom, "orange"}}, {{ring, "orange"}}},
      {"two other spellings, red first", {{a_ring, "red"}, {angstrom, "green"}}, {{ring, "red"}}},
      // Cloud keys stay as stored; the resolver compares them in their own form.
      {"a cloud key", {{"dropbox://Cafe\xcc\x81", "green"}}, {{"dropbox://Cafe\xcc\x81", "green"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_state({{"permissions", c.stored}});
    const std::string text = read_text(state_path());
    auto loaded = load_state_snapshot();
    ASSERT_OK(loaded);
    EXPECT_EQ(loaded->permissions, testing::stored_levels(c.read));
    EXPECT_EQ(read_text(state_path()), text);
  }
}

TEST_F(StateSnapshotTest, CacheServesUnchangedFileWithoutReading) {
  write_state({{"permissions", {{"/a", "green"}}}});
  auto first = cached_state_snapshot();
  ASSERT_OK(first);
  // Reads now fail: an unchanged file must come from the cache.
  fail_io("read");
  auto second = cached_state_snapshot();
  ASSERT_OK(second);
  EXPECT_EQ(second->permissions.at("/a"), "green");
  // Each caller gets its own copy.
  second->permissions["/a"] = Level::kRed;
  EXPECT_EQ(cached_state_snapshot()->permissions.at("/a"), "green");
}

TEST_F(StateSnapshotTest, CacheReloadsAfterTwoWritesWithinOneTick) {
  write_state({{"excluded", {"/one"}}});
  auto tick = mtime(state_path());
  ASSERT_THAT(cached_state_snapshot()->excluded, ElementsAre("/one"));

  // In place, same modification time, another size.
  write_state({{"excluded", {"/one", "/two"}}});
  set_mtime(state_path(), tick);
  EXPECT_THAT(cached_state_snapshot()->excluded, ElementsAre("/one", "/two"));

  // Same time and same size, but replaced by a rename: only the inode differs.
  std::string same_size = to_pretty_json(Json{{"excluded", {"/one", "/six"}}});
  write_app_file("next.json", same_size);
  set_mtime(app_dir() + "/next.json", tick);
  std::filesystem::rename(app_dir() + "/next.json", state_path());
  EXPECT_THAT(cached_state_snapshot()->excluded, ElementsAre("/one", "/six"));
}

TEST_F(StateSnapshotTest, InvalidationForcesAReloadOfAnUnchangedKey) {
  write_state({{"excluded", {"/aaa"}}});
  auto tick = mtime(state_path());
  ASSERT_THAT(cached_state_snapshot()->excluded, ElementsAre("/aaa"));
  // Same bytes count, same inode, same time: the key cannot tell.
  write_state({{"excluded", {"/bbb"}}});
  set_mtime(state_path(), tick);
  EXPECT_THAT(cached_state_snapshot()->excluded, ElementsAre("/aaa"));
  invalidate_state_cache();
  EXPECT_THAT(cached_state_snapshot()->excluded, ElementsAre("/bbb"));
}

TEST_F(StateSnapshotTest, CacheErrorsAndMissingFile) {
  write_state({{"excluded", {"/a"}}});
  ASSERT_OK(cached_state_snapshot());

  // A broken rewrite fails on every call; the old snapshot is not served meanwhile.
  write_app_file("tarvo-state.json", "{\"excluded\": [");
  for (int i = 0; i < 2; ++i) {
    auto snap = cached_state_snapshot();
    ASSERT_FALSE(snap.ok());
    EXPECT_THAT(snap.error(), StartsWith("JSON-Fehler in tarvo-state.json: "));
  }
  write_state({{"excluded", {"/b"}}});
  EXPECT_THAT(cached_state_snapshot()->excluded, ElementsAre("/b"));

  fail_io("stat");
  auto snap = cached_state_snapshot();
  ASSERT_FALSE(snap.ok());
  EXPECT_EQ(snap.error(), "Metadaten-Fehler: simulated I/O failure");
  platform::set_io_fault_for_testing(nullptr);

  // A deleted file gives the default snapshot.
  std::filesystem::remove(state_path());
  auto after = cached_state_snapshot();
  ASSERT_OK(after);
  EXPECT_EQ(*after, StateSnapshot{});
}

// What a save over a damaged file carries over: the last state read whole or written, as
// the file held it (the snapshot's opened app values never stand in for the sealed ones).
TEST_F(StateSnapshotTest, TheLastWholeStateIsWhatWasLastReadWholeOrWritten) {
  const Json stored = {{"tarvo_enabled", false},
                       {"apps", Json::array({{{"name", "a"}, {"command", "c"}, {"env", {{"API_KEY", seal_secret("s3cret")}}}}})}};
  Json edited = stored;
  edited["policy_cache"] = "p";
  struct Case {
    const char* name;
    std::function<void()> read;
    const Json& expected;
  };
  const Case cases[] = {
      {"the pages' load", [] { ASSERT_OK(load_state()); }, stored},
      {"a direct load", [] { ASSERT_OK(load_state_snapshot()); }, stored},
      {"the cache", [] { ASSERT_OK(cached_state_snapshot()); }, stored},
      {"an edit: what it wrote", [] { ASSERT_OK(set_state_value("policy_cache", "p")); }, edited},
      {"a write", [&] { ASSERT_OK(write_state_file(state_path(), edited)); }, edited},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_state_for_testing();
    write_state(stored);
    ASSERT_EQ(last_whole_state(state_path()), std::nullopt);
    c.read();
    EXPECT_EQ(last_whole_state(state_path()), c.expected);
    EXPECT_EQ(last_whole_state(app_dir() + "/other.json"), std::nullopt);

    // A damaged file replaces nothing, whichever reader meets it.
    write_app_file("tarvo-state.json", "{\"apps\": [");
    EXPECT_FALSE(load_state().ok());
    EXPECT_FALSE(load_state_snapshot().ok());
    EXPECT_FALSE(cached_state_snapshot().ok());
    EXPECT_FALSE(set_state_value("policy_cache", "q").ok());
    EXPECT_EQ(last_whole_state(state_path()), c.expected);

    // Nor does a file that parses to something other than an object, which holds none of
    // the keys a save carries over (an edit makes an object of null and keeps what it wrote).
    for (const char* other : {"null", "[]", "0", "\"x\""}) {
      SCOPED_TRACE(other);
      write_app_file("tarvo-state.json", other);
      static_cast<void>(load_state());
      static_cast<void>(load_state_snapshot());
      static_cast<void>(cached_state_snapshot());
      if (std::string_view(other) != "null") {
        EXPECT_FALSE(set_state_value("policy_cache", "q").ok());
      }
      EXPECT_EQ(last_whole_state(state_path()), c.expected);
    }
  }
}

// A read that a newer write overtook, or one without the file's stamp, is not kept.
TEST_F(StateSnapshotTest, AnOvertakenReadIsNotKept) {
  write_state({{"tarvo_enabled", true}});
  const auto read_at = platform::file_stamp(state_path());
  ASSERT_TRUE(read_at.has_value());
  const Json newer = {{"tarvo_enabled", false}};
  ASSERT_OK(write_state_file(state_path(), newer));
  remember_whole_state(state_path(), read_at, {{"tarvo_enabled", true}});
  remember_whole_state(state_path(), std::nullopt, {{"tarvo_enabled", true}});
  EXPECT_EQ(last_whole_state(state_path()), newer);
}

TEST_F(StateSnapshotTest, ErrorsOfTheAppDataFolderPassUnchanged) {
  testing::ScopedNoAppDataDir no_dir;
  auto load = load_state_snapshot();
  ASSERT_FALSE(load.ok());
  EXPECT_EQ(load.error(), "APPDATA nicht gefunden");
  auto cached = cached_state_snapshot();
  ASSERT_FALSE(cached.ok());
  EXPECT_EQ(cached.error(), "APPDATA nicht gefunden");
}

TEST(StateRecordsTest, RecordsRoundTripThroughJson) {
  SharedItem item{"Docs", "/home/u/Docs", false};
  Project project{"p1", "Proj", {"/a", "/b"}, true};
  AppEntry app{"mail", "node", {"server.js"}, {{"TOKEN", "x"}}, true};
  EXPECT_EQ(shared_item_from_json(Json(item)), item);
  EXPECT_EQ(project_from_json(Json(project)), project);
  EXPECT_EQ(app_entry_from_json(Json(app)), app);
  EXPECT_EQ(to_compact_json(Json(item)), R"({"kiActive":false,"name":"Docs","path":"/home/u/Docs"})");
}

}  // namespace
}  // namespace tarvo::core
