// Putting a backup back over its original, as the desktop command does: the key forms,
// the answers when something is missing, and the refusals that keep a restore from
// writing through a link out of the share, over a red file, or from a planted link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/unicode.h"
#include "tests/support/result_matchers.h"
#include "tests/tools_change/backup_fixture.h"
#include "tools_change/backups.h"

namespace tarvo::tools_change {
namespace {

namespace fs = std::filesystem;
using core::Json;

class Restore : public testing::BackupTest {
 protected:
  // A share S with `original` (content "verdorben") and its copy (content "gut") recorded.
  void SetUp() override {
    BackupTest::SetUp();
    share_ = at("Kunden");
    original_ = share_ + "/Angebot.docx";
    copy_ = share_ + "/Angebot_Backup.docx";
    make_file(original_, "verdorben");
    make_file(copy_, "gut");
  }
  void store(const Json& backups, const Json& permissions = Json::object()) {
    write_state({{"items", Json::array({{{"name", "K"}, {"path", share_}, {"kiActive", false}, {"type", "folder"}}})},
                 {"permissions", permissions},
                 {"backups", backups}});
  }
  Result<std::string> restore(const std::string& original) {
    ::testing::internal::CaptureStdout();
    auto result = restore_from_backup(original);
    log_ = ::testing::internal::GetCapturedStdout();
    return result;
  }

  std::string share_, original_, copy_, log_;
};

TEST_F(Restore, CopiesTheBackupBackAndLeavesItInPlace) {
  store({{core::to_lower(original_), copy_}});
  fs::permissions(original_, fs::perms::owner_read | fs::perms::owner_write);
  // Upper case in the given path finds the member stored in lower case (the share is off
  // for the AI: the restore is the user's own act).
  auto restored = restore(original_);
  ASSERT_OK(restored);
  EXPECT_EQ(*restored, "Original wiederhergestellt aus Backup:\n" + original_ + " <- " + copy_);
  EXPECT_EQ(log_, "[TARVO BACKUP] Wiederhergestellt: " + original_ + " <- " + copy_ + "\n");
  EXPECT_EQ(read_text(original_), "gut");
  EXPECT_EQ(read_text(copy_), "gut");
  EXPECT_EQ(fs::status(original_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(state_json()["backups"].size(), 1u);
  // A second restore writes the same content again.
  ASSERT_OK(restore(original_));
  EXPECT_EQ(read_text(original_), "gut");
}

TEST_F(Restore, AnswersWhatIsMissing) {
  struct Case {
    const char* name;
    Json backups;
    std::string original;
    std::string want;
  };
  const Case cases[] = {
      {"no member", Json::object(), original_, "Kein Backup gefunden fuer: " + original_},
      {"member not a text", {{core::to_lower(original_), 7}}, original_, "Kein Backup gefunden fuer: " + original_},
      {"backups not an object", Json::array(), original_, "Kein Backup gefunden fuer: " + original_},
      {"copy gone", {{core::to_lower(share_ + "/x.txt"), share_ + "/x_Backup.txt"}}, share_ + "/x.txt",
       "Backup-Datei existiert nicht: " + share_ + "/x_Backup.txt"},
      {"original gone", {{core::to_lower(share_ + "/weg.docx"), copy_}}, share_ + "/weg.docx",
       "Original-Datei existiert nicht: " + share_ + "/weg.docx"},
  };
  for (const Case& c : cases) {
    store(c.backups);
    auto result = restore(c.original);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error(), c.want) << c.name;
  }
  EXPECT_FALSE(fs::exists(share_ + "/weg.docx"));  // a deleted original is not recreated
  EXPECT_EQ(read_text(original_), "verdorben");

  fs::remove(state_path());
  EXPECT_EQ(restore(original_).error(), "tarvo-state.json nicht gefunden");
  write_app_file("tarvo-state.json", "{kaputt");
  EXPECT_TRUE(restore(original_).error().starts_with("JSON: ")) << restore(original_).error();
}

TEST_F(Restore, OnlyThisVeryFilesBackupIsPutBack) {
  // Two files whose names differ in case share one lower-cased key; the recorded copy is
  // the backup of one of them only.
  make_file(share_ + "/Bericht.txt", "gross");
  make_file(share_ + "/bericht.txt", "klein");
  make_file(share_ + "/Bericht_Backup.txt", "alt gross");
  make_file(share_ + "/Ordner/Teil/a.txt", "neu");
  make_file(share_ + "/Ordner_Backup/Teil_Backup/a_Backup.txt", "alt");
  struct Case {
    std::string original;
    std::string copy;
    std::string want_content;  // empty: refused
  };
  const Case cases[] = {
      {share_ + "/bericht.txt", share_ + "/Bericht_Backup.txt", ""},
      {share_ + "/Bericht.txt", share_ + "/Bericht_Backup.txt", "alt gross"},
      {share_ + "/Ordner/Teil/a.txt", share_ + "/Ordner_Backup/Teil_Backup/a_Backup.txt", "alt"},
      {share_ + "/Ordner/Teil/a.txt", share_ + "/Bericht_Backup.txt", ""},
  };
  for (const Case& c : cases) {
    const std::string before = read_text(c.original);
    store({{core::to_lower(c.original), c.copy}});
    auto result = restore(c.original);
    if (c.want_content.empty()) {
      ASSERT_FALSE(result.ok()) << c.original;
      EXPECT_EQ(result.error(), "Kein Backup gefunden fuer: " + c.original);
      EXPECT_EQ(read_text(c.original), before);
    } else {
      ASSERT_OK(result);
      EXPECT_EQ(read_text(c.original), c.want_content);
    }
  }
}

TEST_F(Restore, NeverWritesOutOfTheShareOrOverARedFile) {
  const std::string outside = at("aussen");
  make_file(outside + "/ziel.txt", "AUSSEN");
  make_file(outside + "/geheim.txt", "GEHEIM");
  make_file(share_ + "/rot.txt", "rot");
  make_file(share_ + "/.env", "SCHLUESSEL=1");
  make_link(outside + "/ziel.txt", share_ + "/hinaus.txt");
  make_file(share_ + "/opfer.txt", "opfer");
  make_link(outside + "/geheim.txt", share_ + "/opfer_Backup.txt");
  struct Case {
    std::string original;
    std::string want_prefix;
  };
  const Case cases[] = {
      {share_ + "/hinaus.txt", "Original ueberschreiben: Zugriff verweigert"},  // a link leading out
      {share_ + "/rot.txt", "Original ueberschreiben: Zugriff verweigert"},     // level red
      {share_ + "/.env", "Original ueberschreiben: Zugriff verweigert"},        // a protected name
      {outside + "/ziel.txt", "Original ueberschreiben: Zugriff verweigert"},   // no share at all
      {share_ + "/opfer.txt", "Backup lesen: Too many levels of symbolic links"},  // a planted copy
  };
  for (const Case& c : cases) {
    store({{core::to_lower(c.original), c.original == share_ + "/opfer.txt" ? share_ + "/opfer_Backup.txt" : copy_}},
          {{share_ + "/rot.txt", "red"}});
    auto result = restore(c.original);
    ASSERT_FALSE(result.ok()) << c.original;
    EXPECT_TRUE(result.error().starts_with(c.want_prefix)) << result.error();
  }
  EXPECT_EQ(read_text(outside + "/ziel.txt"), "AUSSEN");
  EXPECT_EQ(read_text(share_ + "/rot.txt"), "rot");
  EXPECT_EQ(read_text(share_ + "/.env"), "SCHLUESSEL=1");
  EXPECT_EQ(read_text(share_ + "/opfer.txt"), "opfer");
}

TEST_F(Restore, AFailedWriteLeavesTheOriginalWhole) {
  store({{core::to_lower(original_), copy_}});
  fail_io("replace", "/Angebot.docx");
  auto result = restore(original_);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Original ueberschreiben: simulated I/O failure");
  EXPECT_EQ(read_text(original_), "verdorben");
  EXPECT_EQ(fs::directory_iterator(share_) == fs::directory_iterator(), false);
  size_t entries = std::distance(fs::directory_iterator(share_), fs::directory_iterator());
  EXPECT_EQ(entries, 2u);  // no scratch file stays behind
}

// A copy the backup wrote carries its mark: the restore puts it back only while it is
// still that file with those bytes. Each row changes the copy another way after the
// backup; none is put back, and the original stays as it is.
TEST_F(Restore, ACopyThatNoLongerMatchesItsMarkIsNeverPutBack) {
  struct Case {
    const char* name;
    std::function<void(const std::string& copy)> change;
  };
  const Case cases[] = {
      {"rewritten in place", [](const std::string& copy) { std::ofstream(copy, std::ios::trunc) << "GEPFLANZT"; }},
      {"replaced by another file with the same bytes",
       [](const std::string& copy) {
         make_file(copy + ".neu", "gut");
         fs::rename(copy + ".neu", copy);
       }},
      {"mark unreadable", [this](const std::string& copy) {
         Json state = state_json();
         state["backup_marks"][copy] = "kaputt";
         write_state(state);
       }}};
  for (const Case& c : cases) {
    write_state({{"items", Json::array({{{"name", "K"}, {"path", share_}, {"kiActive", true}, {"type", "folder"}}})},
                 {"permissions", {{original_, "teal"}}}});
    make_file(original_, "gut");
    fs::remove(copy_);
    ::testing::internal::CaptureStderr();
    auto made = make_backup_copy(original_, core::cached_state_snapshot().value());
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(made.ok() && *made) << c.name;
    make_file(original_, "verdorben");
    ASSERT_OK(restore(original_)) << c.name;  // the untouched copy is put back
    make_file(original_, "verdorben");

    c.change(copy_);
    auto refused = restore(original_);
    ASSERT_FALSE(refused.ok()) << c.name;
    EXPECT_EQ(refused.error(), "Backup lesen: Die Backup-Datei wurde nach dem Backup veraendert oder ersetzt und wird "
                               "nicht zurueckgeschrieben: " + copy_)
        << c.name;
    EXPECT_EQ(read_text(original_), "verdorben") << c.name;
  }
}

}  // namespace
}  // namespace tarvo::tools_change
