// The orange copy's name (stem, suffix by language, extension, beside the original), the
// suffix read from the stored profile, and the wording of failed file operations.
#include "tools_change/copy_names.h"

#include <gtest/gtest.h>

#include "tests/support/app_data_fixture.h"
#include "files/file_errors.h"
#include "platform/system_error.h"

namespace tarvo::tools_change {
namespace {

TEST(OrangeCopyPath, NamesTheCopyBesideTheOriginal) {
  struct Case {
    const char* original;
    const char* copy;
  };
  const Case cases[] = {
      {"/k/Angebot.docx", "/k/Angebot_Kopie.docx"},
      {"/d/archiv.tar.gz", "/d/archiv.tar_Kopie.gz"},  // before the last extension only
      {"/d/LIESMICH", "/d/LIESMICH_Kopie"},
      {"/d/.gitignore", "/d/.gitignore_Kopie"},  // a leading dot is no extension
      {"/d/..foo", "/d/._Kopie.foo"},
      {"/d/a.", "/d/a_Kopie."},  // an empty extension stays
      {"/d/sub/", "/d/sub_Kopie"},
      {"/a.txt", "/a_Kopie.txt"},
      {"a.txt", "a_Kopie.txt"},  // no folder: the bare name
      {"/", "/datei_Kopie"},
      {"/d/..", "/d/datei_Kopie"},
      {"", "datei_Kopie"},
      {"/d/x\\y.txt", "/d/x\\y_Kopie.txt"},  // "\" is part of a Linux name
      {"/d/caf\xe9.txt", "/d/caf\xef\xbf\xbd_Kopie.txt"},  // invalid UTF-8 replaced
  };
  for (const Case& c : cases) EXPECT_EQ(orange_copy_path(c.original, "_Kopie"), c.copy) << c.original;
}

TEST(CopySuffix, ByLanguageCode) {
  const std::pair<const char*, const char*> cases[] = {
      {"de", "_Kopie"}, {"en", "_Copy"},  {"es", "_Copia"}, {"fr", "_Copie"}, {"it", "_Copia"}, {"nl", "_Kopie"},
      {"pt", "_Copia"}, {"pl", "_Kopia"}, {"ru", "_Copy"},  {"tr", "_Kopya"}, {"ja", "_Copy"},  {"ar", "_Copy"},
      {"xx", "_Kopie"}, {"", "_Kopie"},   {"EN", "_Kopie"},  // exact two-byte codes only
  };
  for (const auto& [code, suffix] : cases) EXPECT_EQ(copy_suffix_for_code(code), suffix) << code;
}

class StoredLanguageTest : public testing::AppDataTest {};

TEST_F(StoredLanguageTest, SuffixFollowsTheStoredProfile) {
  EXPECT_EQ(orange_copy_path("/k/Angebot.docx"), "/k/Angebot_Kopie.docx");  // no state: German
  write_state({{"profile", {{"sprache", "English"}}}});
  EXPECT_EQ(orange_copy_path("/k/Angebot.docx"), "/k/Angebot_Copy.docx");
  write_state({{"profile", {{"sprache", "Türkçe"}}}});
  EXPECT_EQ(copy_suffix_for_language(), "_Kopya");
  write_state({{"profile", {{"sprache", "Klingonisch"}}}});
  EXPECT_EQ(copy_suffix_for_language(), "_Kopie");
}

TEST(ExplainFileError, WordsEachKindOfFailure) {
  // Told apart by the system's error number (ETXTBSY 26, EACCES 13, ENOENT 2), never by the text.
  EXPECT_EQ(files::explain_file_error("Lesen", platform::system_error(26), "/d/a.docx"),
            "Lesen fehlgeschlagen: Die Datei ist von einem anderen Programm gesperrt (z.B. Word, Excel).\nBitte die "
            "Datei dort zuerst schliessen und erneut versuchen.\nDatei: /d/a.docx\n(OS-Fehler 26)");
  EXPECT_EQ(files::explain_file_error("Kopie erstellen", platform::system_error(13), "/d/a_Kopie.txt"),
            "Kopie erstellen fehlgeschlagen: Zugriff verweigert. Moeglicherweise ist die Datei von einem anderen "
            "Programm geoeffnet oder schreibgeschuetzt.\nBitte pruefen und erneut versuchen.\nDatei: "
            "/d/a_Kopie.txt\n(OS-Fehler 13)");
  EXPECT_EQ(files::explain_file_error("Lesen", platform::system_error(2), "/d/x"),
            "Lesen fehlgeschlagen: No such file or directory\nDatei: /d/x");
  EXPECT_EQ(files::explain_file_error("Lesen", Error("stream did not contain valid UTF-8"), "/d/x"),
            "Lesen fehlgeschlagen: stream did not contain valid UTF-8\nDatei: /d/x");
  // Our own text that reads like the system's is worded as it stands.
  EXPECT_EQ(files::explain_file_error("Lesen", Error("Permission denied"), "/d/x"),
            "Lesen fehlgeschlagen: Permission denied\nDatei: /d/x");
}

}  // namespace
}  // namespace tarvo::tools_change
