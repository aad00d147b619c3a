// The file browser, identity and disk commands through the real handler and command
// table, on temporary folders: listings as the pages draw them, identities across a
// rename and a reused inode, and the changes on disk with their refusals and links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <thread>

#include "core/knowledge_store.h"
#include "core/resolver.h"
#include "core/state_snapshot.h"
#include "core/unicode.h"
#include "desktop/disk_commands.h"
#include "desktop/file_browser.h"
#include "desktop/folder_identity.h"
#include "platform/disk_changes.h"
#include "shell/file_pickers.h"
#include "shell/invoke_handler.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/patience.h"
#include "tests/support/result_matchers.h"

namespace tarvo::shell {
namespace {

namespace fs = std::filesystem;
using core::Json;

Json json_of(const char* text) { return core::parse_json(text).value(); }

class FileCommandsTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    dir_ = make_temp_dir("browser");
  }
  void TearDown() override {
    platform::set_disk_fault_for_testing(nullptr);
    install_file_picker(nullptr);
    AppDataTest::TearDown();
  }

  // The command's answer: its value, or {"error": text}.
  Json call(const std::string& name, const Json& args = Json::object()) {
    auto promise = std::make_shared<std::promise<Json>>();
    std::future<Json> future = promise->get_future();
    Call call{name, args, Reply(name, [promise](Result<Json> answer) {
                promise->set_value(answer ? *answer : Json{{"error", answer.error()}});
              })};
    if (!invoke_handler(call, env_)) return Json{{"error", "not handled"}};
    if (future.wait_for(std::chrono::duration<double>(testing::patience(20))) != std::future_status::ready) {
      ADD_FAILURE() << name << " was never answered";
      return Json{{"error", "no answer"}};
    }
    return future.get();
  }

  // The entry named `name` in read_directory's answer for `folder`; an empty object (and a
  // failure) when the answer lists no such entry.
  Json listed_entry(const std::string& folder, const std::string& name) {
    const Json answer = call("read_directory", Json{{"path", folder}});
    if (answer.contains("entries") && answer["entries"].is_array()) {
      for (const Json& entry : answer["entries"]) {
        if (entry["name"] == name) return entry;
      }
    }
    ADD_FAILURE() << "no entry " << name << " in " << answer.dump();
    return Json::object();
  }

  std::string path(const std::string& relative) const { return dir_ + "/" + relative; }
  void file(const std::string& relative, const std::string& bytes = "x") const {
    std::ofstream(path(relative), std::ios::binary) << bytes;
  }
  void folder(const std::string& relative) const { fs::create_directories(path(relative)); }

  // For the deletes that run on a thread of their own after the answer.
  static bool wait_until_gone(const std::string& p) {
    return testing::comes_within(5, [&] { return !platform::entry_exists(p); });
  }

  std::string dir_;
  core::KnowledgeDb knowledge_;
  CommandEnv env_{&knowledge_};
};

TEST_F(FileCommandsTest, ReadDirectoryListsAsThePagesDrawIt) {
  folder("Z/inner");
  file("Z/.hidden");
  file("Z/node_modules");  // ignored names still count as children
  folder("Build");
  folder("NODE_MODULES");
  folder("Version1.2");
  folder(".git");
  folder("node_modules");
  file("~$Bericht.docx");
  file("server.log");
  file("server.LOG");
  file("b");
  file("A", "12345");
  file("a.txt");
  file("Bild.JPEG");
  file("archiv.tar.gz");
  file("README");
  fs::create_directory_symlink(path("Z"), path("zlink"));

  Json answer = call("read_directory", Json{{"path", dir_}});
  ASSERT_FALSE(answer.contains("error")) << answer.dump();
  EXPECT_EQ(answer["path"], dir_);
  EXPECT_EQ(answer["name"], fs::path(dir_).filename().string());

  struct Row {
    const char* name;
    const char* type;
    const char* extension;
    uint32_t children;
  };
  // Folders first, then files, each by lower-case name: Z before A, a.txt before b.
  const Row expected[] = {
      {"Build", "directory", "", 0},
      {"NODE_MODULES", "directory", "", 0},  // the ignored name is case-sensitive
      {"Version1.2", "directory", "", 0},    // a folder has no extension
      {"Z", "directory", "", 3},
      {"A", "file", "", 0},
      {"a.txt", "file", "txt", 0},
      {"archiv.tar.gz", "file", "gz", 0},
      {"b", "file", "", 0},
      {"Bild.JPEG", "file", "jpeg", 0},
      {"README", "file", "", 0},
      {"server.LOG", "file", "log", 0},  // only ".log" in lower case is ignored
      {"zlink", "file", "", 0},          // a link to a folder is listed as a file, never entered
  };
  const Json& entries = answer["entries"];
  ASSERT_EQ(entries.size(), std::size(expected)) << entries.dump(1);
  const std::regex time_form(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d)");
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Json& e = entries[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(e["name"], expected[i].name);
    EXPECT_EQ(e["path"], dir_ + "/" + expected[i].name);
    EXPECT_EQ(e["entry_type"], expected[i].type);
    EXPECT_EQ(e["extension"], expected[i].extension);
    EXPECT_EQ(e["children_count"], expected[i].children);
    EXPECT_TRUE(std::regex_match(e["modified"].get<std::string>(), time_form)) << e["modified"];
    // A folder has no size of its own (not its directory entry's), shown as "--".
    if (e["entry_type"] == "directory") {
      EXPECT_EQ(e["size"], 0);
    }
  }
  EXPECT_EQ(entries[4]["size"], 5);
}

TEST_F(FileCommandsTest, ReadDirectoryPathsAndFailures) {
  folder("leer");
  file("datei.txt");
  const std::string nfd_name = "Cafe\xCC\x81";  // "Café" decomposed, as stored on disk
  folder(nfd_name);
  folder("Gr\xC3\xBCn");               // "Grün" precomposed
  file(nfd_name + "/karte.txt");
  struct Case {
    std::string given;
    std::string answer;  // expected "path", or the error text
    std::string name;    // expected "name" when listed
    size_t entries;
  };
  const Case cases[] = {
      {path("leer"), path("leer"), "leer", 0},
      // A trailing "/" is kept in the reported path; the name is still the folder's.
      {path("leer/"), path("leer/"), "leer", 0},
      {path("fehlt"), "Pfad existiert nicht: " + path("fehlt"), "", 0},
      {path("datei.txt"), "Kein Verzeichnis: " + path("datei.txt"), "", 0},
      // A folder whose name is stored decomposed opens under the name the listing gave it.
      {path(nfd_name), path(nfd_name), nfd_name, 1},
      // The page's NFC text of it finds nothing there, and a name that is nowhere is
      // reported in NFC.
      {path("Caf\xC3\xA9"), "Pfad existiert nicht: " + path("Caf\xC3\xA9"), "", 0},
      {path("Fehle\xCC\x81"), "Pfad existiert nicht: " + path("Fehl\xC3\xA9"), "", 0},
      // A decomposed text of a folder stored precomposed still finds it.
      {path("Gru\xCC\x88n"), path("Gr\xC3\xBCn"), "Gr\xC3\xBCn", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    Json answer = call("read_directory", Json{{"path", c.given}});
    if (!c.name.empty()) {
      EXPECT_EQ(answer["path"], c.answer);
      EXPECT_EQ(answer["name"], c.name);
      EXPECT_EQ(answer["entries"].size(), c.entries) << answer.dump();
    } else {
      EXPECT_EQ(answer, (Json{{"error", c.answer}}));
    }
  }
  // Its files open where the listing put them.
  const Json inside = call("read_directory", Json{{"path", path(nfd_name)}});
  ASSERT_EQ(inside["entries"].size(), 1u) << inside.dump();
  EXPECT_EQ(inside["entries"][0]["path"], path(nfd_name + "/karte.txt"));
  EXPECT_EQ(call("check_path", Json{{"path", path(nfd_name + "/karte.txt")}})["is_file"], true);
  // The root is its own name, and its entries carry no doubled separator.
  Json root = call("read_directory", Json{{"path", "/"}});
  EXPECT_EQ(root["name"], "/");
  for (const Json& e : root["entries"]) EXPECT_EQ(e["path"].get<std::string>().rfind("//", 0), std::string::npos);
}

// The open folder's refresh hands back the token of the listing it holds: the same names
// answer "unchanged" with no entries, and an added, removed or renamed entry lists again.
TEST_F(FileCommandsTest, ReadDirectoryWithATokenListsOnlyWhenTheNamesChanged) {
  folder("sub");
  file("a.txt", "1");
  file("b.txt", "2");
  file("server.log");  // ignored: coming and going changes nothing
  Json plain = call("read_directory", Json{{"path", dir_}});
  EXPECT_FALSE(plain.contains("token"));  // only a caller that asks gets one

  Json first = call("read_directory", Json{{"path", dir_}, {"token", ""}});
  ASSERT_TRUE(first["token"].is_string()) << first.dump();
  EXPECT_EQ(first["entries"], plain["entries"]);
  EXPECT_FALSE(first.contains("unchanged"));
  const std::string held = first["token"].get<std::string>();

  Json same = call("read_directory", Json{{"path", dir_}, {"token", held}});
  EXPECT_EQ(same, (Json{{"path", dir_}, {"name", fs::path(dir_).filename().string()}, {"token", held},
                        {"unchanged", true}}));
  // Sizes and times do not count; neither do ignored names or what happens inside a sub-folder.
  file("a.txt", "much longer now");
  file("other.log");
  fs::remove(path("server.log"));
  file("sub/inner.txt");
  EXPECT_EQ(call("read_directory", Json{{"path", dir_}, {"token", held}})["unchanged"], true);

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"added", [&] { file("c.txt"); }},
      {"removed", [&] { fs::remove(path("b.txt")); }},
      {"renamed", [&] { fs::rename(path("a.txt"), path("A.txt")); }},
      {"folder renamed", [&] { fs::rename(path("sub"), path("sub2")); }},
  };
  std::string token = held;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.make();
    Json changed = call("read_directory", Json{{"path", dir_}, {"token", token}});
    ASSERT_TRUE(changed["entries"].is_array()) << changed.dump();
    EXPECT_FALSE(changed.contains("unchanged"));
    EXPECT_NE(changed["token"], token);
    EXPECT_EQ(changed["entries"], call("read_directory", Json{{"path", dir_}})["entries"]);
    token = changed["token"].get<std::string>();
    EXPECT_EQ(call("read_directory", Json{{"path", dir_}, {"token", token}})["unchanged"], true);
  }
  // A token is no way around the checks: a folder that is gone fails as without one.
  EXPECT_EQ(call("read_directory", Json{{"path", path("fehlt")}, {"token", token}}),
            (Json{{"error", "Pfad existiert nicht: " + path("fehlt")}}));
  EXPECT_EQ(call("read_directory", Json{{"path", dir_}, {"token", 7}})["error"],
            "invalid args `token` for command `read_directory`: invalid type: integer `7`, expected a string");
}

// Every listed entry carries the level an AI gets for its path, with the reason where no
// level the user stores changes it; resolve_levels answers the same for any path; and a
// change of the state lists the folder again though its names stayed the same.
TEST_F(FileCommandsTest, ListingsAndResolveLevelsCarryTheLevelsAnAiGets) {
  folder("unter");
  file("notizen.txt");
  file("x.pem");
  file("Geheim-Liste.txt");
  file("notizen_Backup.txt");
  fs::create_symlink("x.pem", path("zertifikat"));
  auto store = [&](const std::string& notes_level) {
    write_state(Json{{"items", Json::array({{{"type", "folder"}, {"name", "browser"}, {"path", dir_}, {"kiActive", true}}})},
                     {"permissions", {{dir_, "orange"}, {path("x.pem"), "green"}, {path("notizen.txt"), notes_level}}},
                     {"protected_files", {{"patterns", {"geheim*"}}, {"useDefaults", true}, {"ignored", Json::array()}}},
                     {"backups", {{path("notizen.txt"), path("notizen_Backup.txt")}}}});
    core::invalidate_state_cache();
  };
  store("teal");
  Json answer = call("read_directory", Json{{"path", dir_}, {"token", ""}});
  ASSERT_TRUE(answer["entries"].is_array()) << answer.dump();
  struct Row {
    const char* name;
    const char* level;
    bool own;
    const char* reason;  // null: no member
  };
  const Row expected[] = {
      {"unter", "orange", false, nullptr},  // inherited from the share
      {"Geheim-Liste.txt", "red", false, "protected"},
      {"notizen.txt", "teal", true, nullptr},
      {"notizen_Backup.txt", "red", false, "backup"},
      {"x.pem", "red", false, "protected"},  // its stored green changes nothing
      {"zertifikat", "red", false, "link_protected"},  // a link to x.pem: the protected name is its target's
  };
  auto snapshot = core::load_state_snapshot();
  ASSERT_OK(snapshot);
  ASSERT_EQ(answer["entries"].size(), std::size(expected)) << answer.dump(1);
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Json& e = answer["entries"][i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(e["name"], expected[i].name);
    EXPECT_EQ(e["level"], expected[i].level);
    EXPECT_EQ(e["level"], std::string(core::resolve_permission(e["path"].get<std::string>(), *snapshot).text()));
    if (expected[i].reason) EXPECT_EQ(e["level_reason"], expected[i].reason);
    else EXPECT_FALSE(e.contains("level_reason"));
    if (expected[i].own) EXPECT_EQ(e["level_own"], true);
    else EXPECT_FALSE(e.contains("level_own"));
  }

  EXPECT_EQ(call("resolve_levels", Json{{"paths", {dir_, path("x.pem"), path("notizen.txt"), "gdrive://Ordner/.env", ""}}}),
            json_of(R"([{"level":"orange","level_own":true},{"level":"red","level_reason":"protected"},)"
                    R"({"level":"teal","level_own":true},)"
                    R"({"level":"red","level_reason":"protected"},{"level":"yellow"}])"));
  EXPECT_EQ(call("resolve_levels", Json{{"paths", "x"}})["error"],
            "invalid args `paths` for command `resolve_levels`: invalid type: string \"x\", expected a sequence");

  // The same names under a changed state: listed again, with the new level.
  const std::string held = answer["token"].get<std::string>();
  EXPECT_EQ(call("read_directory", Json{{"path", dir_}, {"token", held}})["unchanged"], true);
  store("green");
  Json again = call("read_directory", Json{{"path", dir_}, {"token", held}});
  ASSERT_TRUE(again["entries"].is_array()) << again.dump();
  EXPECT_NE(again["token"], held);
  EXPECT_EQ(again["entries"][2]["level"], "green");
  EXPECT_EQ(call("read_directory", Json{{"path", dir_}, {"token", again["token"]}})["unchanged"], true);
}

// A level stored under a decomposed key (a hand-edited or imported state) for a folder
// whose name on disk is decomposed: the window shows it on the folder and on everything
// below, as an AI gets it, both in listings and in resolve_levels.
TEST_F(FileCommandsTest, ALevelStoredDecomposedIsShownBelowItsFolder) {
  const std::string cafe = path("Cafe\xCC\x81");
  folder("Cafe\xCC\x81/unter");
  file("Cafe\xCC\x81/karte.txt");
  file("Cafe\xCC\x81/unter/rezept.txt");
  write_state(Json{{"items", Json::array({{{"type", "folder"}, {"name", "browser"}, {"path", dir_}, {"kiActive", true}}})},
                   {"permissions", {{dir_, "green"}, {cafe, "red"}}}});
  core::invalidate_state_cache();

  const Json top = call("read_directory", Json{{"path", dir_}});
  ASSERT_EQ(top["entries"].size(), 1u) << top.dump();
  EXPECT_EQ(top["entries"][0]["level"], "red");
  EXPECT_EQ(top["entries"][0]["level_own"], true);
  struct Listing {
    std::string folder;
    std::string name;
    std::string level;
  };
  const Listing listings[] = {
      {cafe, "unter", "red"},
      {cafe, "karte.txt", "red"},
      {cafe + "/unter", "rezept.txt", "red"},
  };
  for (const Listing& l : listings) {
    SCOPED_TRACE(l.folder + " " + l.name);
    const Json entry = listed_entry(l.folder, l.name);
    EXPECT_EQ(entry.value("level", ""), l.level);
    EXPECT_FALSE(entry.contains("level_own"));
  }
  EXPECT_EQ(call("resolve_levels", Json{{"paths", {cafe, cafe + "/karte.txt", cafe + "/unter/rezept.txt"}}}),
            json_of(R"([{"level":"red","level_own":true},{"level":"red"},{"level":"red"}])"));
}

TEST_F(FileCommandsTest, FormatSizeCheckPathAndCreateDirectory) {
  struct SizeCase {
    Json bytes;
    Json answer;
  };
  const SizeCase sizes[] = {
      {0, "--"},
      {1023, "1023 B"},
      {1024, "1 KB"},
      {1048575, "1024 KB"},  // rounded, still in KB
      {1048576, "1.0 MB"},
      {uint64_t{1} << 30, "1.0 GB"},
      {-1, Json{{"error", "invalid args `bytes` for command `format_size`: invalid value: integer `-1`, expected u64"}}},
      {1.5, Json{{"error",
                  "invalid args `bytes` for command `format_size`: invalid type: floating point `1.5`, expected u64"}}},
  };
  for (const SizeCase& c : sizes) EXPECT_EQ(call("format_size", Json{{"bytes", c.bytes}}), c.answer) << c.bytes;

  folder("ordner");
  file("datei");
  fs::create_directory_symlink(path("ordner"), path("zum-ordner"));
  fs::create_symlink(path("weg"), path("ins-leere"));
  struct CheckCase {
    std::string name;
    bool exists, is_dir, is_file;
  };
  const CheckCase checks[] = {
      {"ordner", true, true, false},
      {"datei", true, false, true},
      {"zum-ordner", true, true, false},  // links are followed
      {"ins-leere", false, false, false},
      {"fehlt", false, false, false},
  };
  for (const CheckCase& c : checks) {
    EXPECT_EQ(call("check_path", Json{{"path", path(c.name)}}),
              (Json{{"exists", c.exists}, {"is_dir", c.is_dir}, {"is_file", c.is_file}, {"readable", c.exists}}))
        << c.name;
  }

  EXPECT_EQ(call("create_directory", Json{{"path", path("neu/tief/unten")}}), Json(nullptr));
  EXPECT_TRUE(fs::is_directory(path("neu/tief/unten")));
  EXPECT_EQ(call("create_directory", Json{{"path", path("neu")}}), Json(nullptr));  // existing: no failure
  Json under_file = call("create_directory", Json{{"path", path("datei/unter")}});
  EXPECT_EQ(under_file["error"].get<std::string>().rfind("Konnte Verzeichnis nicht erstellen: ", 0), 0u) << under_file;
}

TEST_F(FileCommandsTest, OpenFileNeedsAPathAndNeverPassesAnOption) {
  EXPECT_EQ(call("open_file", Json{{"path", path("fehlt.txt")}}),
            (Json{{"error", "Konnte Datei nicht öffnen: Pfad existiert nicht: " + path("fehlt.txt")}}));

  file("-n.txt");
  std::vector<std::string> opened;
  desktop::Opener fake = [&opened](const std::string& target) -> Result<void> {
    opened.push_back(target);
    return {};
  };
  ASSERT_OK(desktop::open_file(path("-n.txt"), fake));
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  ASSERT_OK(desktop::open_file("-n.txt", fake));  // relative: never read as an option
  EXPECT_EQ(opened, (std::vector<std::string>{path("-n.txt"), "./-n.txt"}));
  desktop::Opener failing = [](const std::string&) -> Result<void> { return Error("Oeffnen fehlgeschlagen: x"); };
  auto failed = desktop::open_file(path("-n.txt"), failing);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "Konnte Datei nicht öffnen: Oeffnen fehlgeschlagen: x");
}

TEST_F(FileCommandsTest, PickersAnswerPathsOrNull) {
  EXPECT_EQ(call("select_folder"), (Json{{"error", "Keine Dateiauswahl verfuegbar"}}));
  struct Case {
    const char* command;
    PickKind kind;
    PickAnswer chosen;
    Json answer;
  };
  const Case cases[] = {
      {"select_folder", PickKind::kFolder, std::vector<std::string>{"/home/u/Daten"}, "/home/u/Daten"},
      {"select_folder", PickKind::kFolder, std::nullopt, nullptr},  // cancelled
      {"select_files", PickKind::kFiles, std::vector<std::string>{"/b", "/a", "/c"}, Json::array({"/b", "/a", "/c"})},
      {"select_files", PickKind::kFiles, std::vector<std::string>{}, nullptr},
      {"select_files", PickKind::kFiles, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    PickKind asked = c.kind == PickKind::kFolder ? PickKind::kFiles : PickKind::kFolder;
    // The picker answers later, from another thread, as the GTK one does.
    install_file_picker([&asked, chosen = c.chosen](PickKind kind, std::function<void(PickAnswer)> done) {
      asked = kind;
      std::thread([done, chosen] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        done(chosen);
      }).detach();
    });
    EXPECT_EQ(call(c.command), c.answer) << c.command;
    EXPECT_EQ(asked, c.kind) << c.command;
  }
}

TEST_F(FileCommandsTest, FolderIdentityFollowsARenameInTheSameFolder) {
  folder("Projekt");
  file("Projekt/a.txt");
  Json id = call("get_folder_id", Json{{"path", path("Projekt")}})["id"];
  ASSERT_TRUE(id.is_string());
  EXPECT_TRUE(std::regex_match(id.get<std::string>(), std::regex(R"(linux:\d+:\d+:\d+(:-?\d+\.\d{9})?)"))) << id;
  EXPECT_EQ(call("get_folder_id", Json{{"path", path("fehlt")}}), (Json{{"id", nullptr}}));
  Json file_id = call("get_folder_id", Json{{"path", path("Projekt/a.txt")}})["id"];
  EXPECT_TRUE(file_id.is_string());
  EXPECT_NE(file_id, id);

  EXPECT_EQ(call("find_renamed_path_by_id", Json{{"path", path("Projekt")}, {"folderId", id}}),
            (Json{{"found", true}, {"new_path", path("Projekt")}, {"renamed", false}}));
  EXPECT_EQ(call("find_renamed_path_by_id", Json{{"path", path("Projekt")}, {"folderId", ""}}), (Json{{"found", false}}));

  fs::rename(path("Projekt"), path("Projekt 2026"));
  folder("Projekt");  // another folder now carries the old name
  EXPECT_EQ(call("find_renamed_path_by_id", Json{{"path", path("Projekt")}, {"folderId", id}}),
            (Json{{"found", true}, {"new_path", path("Projekt 2026")}, {"name", "Projekt 2026"}, {"renamed", true}}));

  // Moved into a sub-folder of its old parent: only the old parent is searched.
  fs::rename(path("Projekt 2026"), path("Projekt/drin"));
  EXPECT_EQ(call("find_renamed_path_by_id", Json{{"path", path("Projekt 2026")}, {"folderId", id}}),
            (Json{{"found", false}}));
  EXPECT_EQ(call("find_renamed_path_by_id", Json{{"path", "/"}, {"folderId", id}}), (Json{{"found", false}}));
  EXPECT_EQ(call("find_renamed_path_by_id", Json{{"path", path("weg/auch-weg")}, {"folderId", id}}),
            (Json{{"found", false}}));
}

TEST_F(FileCommandsTest, AReusedInodeIsAnotherIdentity) {
  // The text itself: the birth time tells two lives of one inode apart, and an identity
  // with a birth time never equals one without.
  platform::PathIdentity old_life{2049, (uint64_t{7} << 32) | 12, true, 1700000000, 5};
  platform::PathIdentity new_life = old_life;
  new_life.birth_seconds += 60;
  platform::PathIdentity no_birth = old_life;
  no_birth.has_birth = false;
  EXPECT_EQ(desktop::identity_text(old_life), "linux:2049:7:12:1700000000.000000005");
  EXPECT_EQ(desktop::identity_text(no_birth), "linux:2049:7:12");
  EXPECT_NE(desktop::identity_text(new_life), desktop::identity_text(old_life));

  // On the disk: a folder removed and made again until the file system hands out the same
  // inode number (ext4 does so at once); the old identity must not find the new folder.
  folder("alt");
  const std::string old_id = *desktop::file_identity(path("alt"));
  const auto old_ino = fs::status(path("alt")).type() == fs::file_type::directory ? [&] {
    struct stat st {};
    ::stat(path("alt").c_str(), &st);
    return st.st_ino;
  }() : 0;
  bool reused = false;
  for (int i = 0; i < 50 && !reused; ++i) {
    fs::remove(path("alt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // past the clock's granularity
    folder("alt");
    struct stat st {};
    ::stat(path("alt").c_str(), &st);
    reused = st.st_ino == old_ino;
  }
  if (!reused) GTEST_SKIP() << "the file system gave no inode twice";
  auto new_identity = platform::path_identity(path("alt"));
  ASSERT_TRUE(new_identity);
  if (!new_identity->has_birth) GTEST_SKIP() << "no birth time on this file system";
  EXPECT_NE(*desktop::file_identity(path("alt")), old_id);
  EXPECT_EQ(call("find_renamed_path_by_id", Json{{"path", path("alt")}, {"folderId", old_id}}), (Json{{"found", false}}));
}

TEST_F(FileCommandsTest, RenameOnDiskRefusesNamesThatLeaveTheFolder) {
  folder("oben/ordner");
  file("oben/ordner/a.txt");
  file("oben/b.txt");
  const std::string old_path = path("oben/ordner/a.txt");
  struct Case {
    std::string old_path;
    std::string name;
    std::string error;
  };
  const Case cases[] = {
      {old_path, "", "Ungültiger Name: "},
      {old_path, ".", "Ungültiger Name: ."},
      {old_path, "..", "Ungültiger Name: .."},
      {old_path, "../b2.txt", "Ungültiger Name: ../b2.txt"},
      {old_path, "/tmp/x", "Ungültiger Name: /tmp/x"},
      {old_path, std::string("x\0y", 3), "Ungültiger Name: " + std::string("x\0y", 3)},
      {path("oben/fehlt"), "neu", "Pfad existiert nicht: " + path("oben/fehlt")},
      {"/", "neu", "Kein übergeordneter Ordner"},
      {path("oben/b.txt"), "ordner", "Ziel existiert bereits: " + path("oben/ordner")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call("rename_on_disk", Json{{"oldPath", c.old_path}, {"newName", c.name}}), (Json{{"error", c.error}}))
        << c.name;
  }
  EXPECT_TRUE(fs::exists(old_path));
  EXPECT_EQ(call("rename_on_disk", Json{{"oldPath", old_path}, {"newName", "neu.txt"}}), path("oben/ordner/neu.txt"));
  EXPECT_TRUE(fs::exists(path("oben/ordner/neu.txt")));
  // A dangling link is an entry of its own and can be renamed.
  fs::create_symlink(path("nirgends"), path("oben/lose"));
  EXPECT_EQ(call("rename_on_disk", Json{{"oldPath", path("oben/lose")}, {"newName", "lose2"}}), path("oben/lose2"));
}

int g_rename_calls = 0;
int g_rename_errno = 0;
int fail_rename(std::string_view op, const std::string&) {
  if (op != "rename") return 0;
  ++g_rename_calls;
  return g_rename_errno;
}

// Removal answers EBUSY this many more times.
int g_busy_removals = 0;
int busy_removal(std::string_view op, const std::string&) {
  if (op != "remove" || g_busy_removals == 0) return 0;
  --g_busy_removals;
  return EBUSY;
}

TEST_F(FileCommandsTest, RenameRetriesOnlyWhileInUse) {
  file("a.txt");
  platform::set_disk_fault_for_testing(fail_rename);
  int waits = 0;
  desktop::Wait count = [&waits](std::chrono::milliseconds ms) {
    EXPECT_EQ(ms.count(), 200);
    ++waits;
  };

  g_rename_calls = 0;
  g_rename_errno = EBUSY;
  auto busy = desktop::rename_on_disk(path("a.txt"), "b.txt", count);
  ASSERT_FALSE(busy.ok());
  EXPECT_EQ(busy.error(),
            "Umbenennen fehlgeschlagen: Die Datei/der Ordner wird von einem anderen Programm verwendet.\n"
            "Bitte alle Programme schliessen die auf die Datei zugreifen und erneut versuchen.\nPfad: " +
                path("a.txt") + "\n(OS-Fehler 16, 5 Versuche)");
  EXPECT_EQ(g_rename_calls, 5);
  EXPECT_EQ(waits, 4);

  g_rename_calls = 0;
  g_rename_errno = EACCES;
  auto denied = desktop::rename_on_disk(path("a.txt"), "b.txt", count);
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(denied.error(), "Umbenennen fehlgeschlagen: Permission denied (os error 13)\nPfad: " + path("a.txt"));
  EXPECT_EQ(g_rename_calls, 1);
  EXPECT_TRUE(fs::exists(path("a.txt")));
}

TEST_F(FileCommandsTest, DeleteFromDiskRemovesLinksNotTheirTargets) {
  const std::string outside = make_temp_dir("outside");
  std::ofstream(outside + "/kostbar.txt") << "bleibt";
  folder("baum/tief");
  file("baum/tief/a.txt");
  fs::create_directory_symlink(outside, path("baum/tief/nach-draussen"));
  fs::create_directory_symlink(outside, path("verweis"));

  EXPECT_EQ(call("delete_from_disk", Json{{"path", path("verweis")}}), Json(nullptr));
  EXPECT_TRUE(wait_until_gone(path("verweis")));
  EXPECT_EQ(call("delete_from_disk", Json{{"path", path("baum")}}), Json(nullptr));
  EXPECT_TRUE(wait_until_gone(path("baum")));
  EXPECT_EQ(testing::file_text(outside + "/kostbar.txt"), "bleibt");

  struct Case {
    std::string path;
    std::string error;
  };
  folder("x");
  const Case refusals[] = {
      {path("fehlt"), "Pfad existiert nicht: " + path("fehlt")},
      // These name the folder above (or the root), not an entry the user picked.
      {path("x/.."), "Pfad kann nicht geloescht werden: " + path("x/..")},
      {path("x/."), "Pfad kann nicht geloescht werden: " + path("x/.")},
      {"/", "Pfad kann nicht geloescht werden: /"},
  };
  for (const Case& c : refusals) EXPECT_EQ(call("delete_from_disk", Json{{"path", c.path}}), (Json{{"error", c.error}}));
  EXPECT_TRUE(fs::exists(path("x")));
}

TEST_F(FileCommandsTest, DeleteRetriesOnlyWhileInUse) {
  platform::set_disk_fault_for_testing(busy_removal);
  struct Case {
    int busy;       // EBUSY answers before the removal goes through
    int waits;      // one-second pauses taken
    bool removed;
  };
  const Case cases[] = {
      {0, 0, true},
      {3, 3, true},
      {29, 29, true},   // the 30th attempt succeeds
      {30, 29, false},  // 30 attempts, then it gives up
  };
  for (const Case& c : cases) {
    folder("weg/a");
    g_busy_removals = c.busy;
    int waits = 0;
    desktop::delete_path_with_retry(path("weg"), [&waits](std::chrono::milliseconds ms) {
      EXPECT_EQ(ms.count(), 1000);
      ++waits;
    });
    EXPECT_EQ(waits, c.waits) << c.busy;
    EXPECT_EQ(fs::exists(path("weg")), !c.removed) << c.busy;
  }
  // Another error ends it at once.
  platform::set_disk_fault_for_testing(nullptr);
  int waits = 0;
  desktop::delete_path_with_retry(path("fehlt"), [&waits](std::chrono::milliseconds) { ++waits; });
  EXPECT_EQ(waits, 0);
}

TEST_F(FileCommandsTest, MoveOnDisk) {
  const std::string target_dir = make_temp_dir("ziel");
  folder("ordner/inhalt");
  file("datei.txt", "inhalt");
  file("zweite.txt", "zwei");
  std::ofstream(target_dir + "/zweite.txt") << "schon da";
  struct Case {
    std::string source, dest;
    Json answer;
  };
  const Case cases[] = {
      {path("fehlt"), target_dir, Json{{"error", "Quelle existiert nicht: " + path("fehlt")}}},
      {path("datei.txt"), path("datei.txt"), Json{{"error", "Ziel ist kein Verzeichnis: " + path("datei.txt")}}},
      {"/", target_dir, Json{{"error", "Dateiname nicht ermittelbar"}}},
      {path("zweite.txt"), target_dir, Json{{"error", "Ziel existiert bereits: " + target_dir + "/zweite.txt"}}},
      {path("datei.txt"), target_dir, target_dir + "/datei.txt"},
      {path("ordner"), target_dir + "/", target_dir + "/ordner"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call("move_on_disk", Json{{"sourcePath", c.source}, {"destDir", c.dest}}), c.answer) << c.source;
  }
  EXPECT_EQ(testing::file_text(target_dir + "/datei.txt"), "inhalt");
  EXPECT_EQ(testing::file_text(target_dir + "/zweite.txt"), "schon da");
  EXPECT_TRUE(fs::is_directory(target_dir + "/ordner/inhalt"));
}

TEST_F(FileCommandsTest, MoveAcrossFileSystemsCopiesFilesAndLinksOnly) {
  const std::string target_dir = make_temp_dir("anderes-laufwerk");
  file("datei.txt", "bytes");
  ::chmod(path("datei.txt").c_str(), 0640);
  folder("ordner");
  fs::create_directory_symlink(path("ordner"), path("verweis"));
  platform::set_disk_fault_for_testing(fail_rename);
  g_rename_errno = EXDEV;

  EXPECT_EQ(call("move_on_disk", Json{{"sourcePath", path("datei.txt")}, {"destDir", target_dir}}),
            target_dir + "/datei.txt");
  EXPECT_FALSE(fs::exists(path("datei.txt")));
  EXPECT_EQ(testing::file_text(target_dir + "/datei.txt"), "bytes");
  EXPECT_EQ(fs::status(target_dir + "/datei.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  EXPECT_EQ(call("move_on_disk", Json{{"sourcePath", path("ordner")}, {"destDir", target_dir}}),
            (Json{{"error", "Ordner verschieben zwischen Laufwerken nicht moeglich"}}));
  EXPECT_TRUE(fs::is_directory(path("ordner")));

  // A link moves as a link; its folder stays where it is.
  EXPECT_EQ(call("move_on_disk", Json{{"sourcePath", path("verweis")}, {"destDir", target_dir}}),
            target_dir + "/verweis");
  EXPECT_TRUE(fs::is_symlink(target_dir + "/verweis"));
  EXPECT_EQ(fs::read_symlink(target_dir + "/verweis"), path("ordner"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(path("verweis"))));
  EXPECT_TRUE(fs::is_directory(path("ordner")));
}

TEST_F(FileCommandsTest, RestoreFromBackupAnswersThroughTheTable) {
  file("Brief.txt", "verdorben");
  file("Brief_Backup.txt", "gut");
  write_state(Json{{"items", Json::array({{{"name", "B"}, {"path", dir_}, {"type", "folder"}}})},
                   {"backups", {{core::to_lower(path("Brief.txt")), path("Brief_Backup.txt")}}}});
  EXPECT_EQ(call("restore_from_backup", Json::object()),
            (Json{{"error", "invalid args `originalPath` for command `restore_from_backup`: command "
                            "restore_from_backup missing required key originalPath"}}));
  EXPECT_EQ(call("restore_from_backup", Json{{"originalPath", path("fehlt.txt")}}),
            (Json{{"error", "Kein Backup gefunden fuer: " + path("fehlt.txt")}}));
  ::testing::internal::CaptureStdout();
  const Json restored = call("restore_from_backup", Json{{"originalPath", path("Brief.txt")}});
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(restored, "Original wiederhergestellt aus Backup:\n" + path("Brief.txt") + " <- " + path("Brief_Backup.txt"));
  EXPECT_EQ(testing::file_text(path("Brief.txt")), "gut");
}

// A folder whose name holds a "\" is one folder here: the window shows its level on
// everything in it, as an AI gets it, and a real "p/q" beside it is at least as strict.
TEST_F(FileCommandsTest, ALevelStoredForANameHoldingABackslashIsShownBelowIt) {
  folder("p\\q");
  folder("p/q");
  folder("y\\z");
  file("p\\q/r.txt");
  file("p/q/r.txt");
  file("y\\z/alt.txt");
  write_state(Json{{"items", Json::array({{{"type", "folder"}, {"name", "browser"}, {"path", dir_}, {"kiActive", true}}})},
                   {"permissions", {{dir_, "green"}, {path("p\\q"), "red"}, {path("p/q"), "teal"}, {path("y\\z"), "yellow"}}}});
  core::invalidate_state_cache();

  struct Listing {
    std::string folder;
    std::string name;
    std::string level;
  };
  const Listing listings[] = {
      {dir_, "p", "green"},
      {path("p"), "q", "red"},
      {path("p/q"), "r.txt", "red"},
      {path("p\\q"), "r.txt", "red"},
      {path("y\\z"), "alt.txt", "yellow"},
  };
  for (const Listing& l : listings) {
    SCOPED_TRACE(l.folder + " " + l.name);
    EXPECT_EQ(listed_entry(l.folder, l.name).value("level", ""), l.level);
  }
  EXPECT_EQ(call("resolve_levels", Json{{"paths", {path("p\\q/r.txt"), path("p/q/r.txt"), path("y\\z/alt.txt")}}}),
            json_of(R"([{"level":"red"},{"level":"red"},{"level":"yellow"}])"));
}

// Keys of one name in NFC and NFD (an imported state, a hand edit) hold the stricter of
// their levels, whichever the user gave which: the window shows what an AI gets, in its
// listing and when it asks for levels.
TEST_F(FileCommandsTest, KeysOfOneNameInTwoUnicodeFormsShowTheStricterLevel) {
  const std::string nfc = "\u00dcbung.txt", nfd = "U\u0308bung.txt";
  file(nfc);
  const struct {
    const char* composed;
    const char* decomposed;
  } cases[] = {{"green", "red"}, {"red", "green"}, {"teal", "yellow"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.composed) + " " + c.decomposed);
    write_state(Json{{"items", Json::array({{{"type", "folder"}, {"name", "browser"}, {"path", dir_}, {"kiActive", true}}})},
                     {"permissions", {{dir_, "green"}, {path(nfc), c.composed}, {path(nfd), c.decomposed}}}});
    core::invalidate_state_cache();
    const std::string stricter = std::string(c.composed) == "teal" ? "yellow" : "red";
    auto snapshot = core::cached_state_snapshot();
    ASSERT_TRUE(snapshot.ok()) << snapshot.error();
    EXPECT_EQ(core::resolve_permission(path(nfc), *snapshot).text(), stricter);
    EXPECT_EQ(listed_entry(dir_, nfc).value("level", ""), stricter);
    EXPECT_EQ(call("resolve_levels", Json{{"paths", {path(nfc), path(nfd)}}}),
              (Json::array({{{"level", stricter}, {"level_own", true}}, {{"level", stricter}, {"level_own", true}}})));
  }
}

}  // namespace
}  // namespace tarvo::shell
