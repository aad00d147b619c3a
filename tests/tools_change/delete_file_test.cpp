// delete_file as an AI meets it: the order of its refusals, every spelling of a path an
// attacker might try, and the request it files (nothing is ever deleted here).
#include "tools_change/delete_file.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/tools_change/delete_fixture.h"

namespace tarvo::tools_change {
namespace {

using core::Json;

// Sends delete requests through the dispatcher, compares the answers with the expected texts, and
// then looks at the stored list to see what was filed. The tests first lay out real files and
// links, then write the state with their levels, and only then ask. The tables of refusals must
// leave the list empty, while the table of filed requests depends on its order, because later
// cases meet the requests that earlier ones left behind.
constexpr const char* kFiled = "\U0001F5D1 Loesch-Antrag: {}\nNutzer muss in Tarvo bestaetigen.";

std::string filed(const std::string& name) {
  std::string text = kFiled;
  // The placeholder is two characters long, hence the 2: filed("hohl") turns "Antrag: {}" into
  // "Antrag: hohl". Without a placeholder in the text, find would give npos and replace would
  // throw.
  return text.replace(text.find("{}"), 2, name);
}

TEST_F(DeleteTest, RefusesInTheOrderOfItsChecksAndFilesNothing) {
  file(at("frei.txt"));
  file(at("gelb/da.txt"));
  file(at("orange/da.txt"));
  file(at("rot/da.txt"));
  // The files with system names exist on disk, in mixed case, so their refusal below cannot come
  // from a missing file.
  file(at("unter/Knowledge.DB"));
  file(at("TARVO-STATE.JSON"));
  file(at("unter/Delete-Log.txt"));
  file(at(".tarvo-backup/frei.txt"));
  file(outside_ + "/draussen.txt");
  const std::string inactive = fs::canonical(make_temp_dir("inactive")).string();
  file(inactive + "/a.txt");
  Json st = items_state({{"permissions", {{share_, "green"}, {at("gelb"), "yellow"}, {at("orange"), "orange"},
                                          {at("rot"), "red"}, {inactive, "green"}}},
                         {"backups", {{at("frei.txt"), at(".tarvo-backup/frei.txt")}}}});
  // Switched off, yet stored as green above, so the level cannot be what refuses its file.
  st["items"].push_back({{"type", "folder"}, {"name", "Aus"}, {"path", inactive}, {"kiActive", false}});
  state(st);

  struct Case {
    const char* name;
    Json arguments;
    std::string answer;
  };
  const Case cases[] = {
      {"no path", Json::object(), "-32602 Parameter 'path' oder 'uri' fehlt"},
      {"a path that is no text", {{"path", 7}}, "-32602 Parameter 'path' oder 'uri' fehlt"},
      {"outside every share", {{"path", outside_ + "/draussen.txt"}}, "-32003 Datei nicht in aktivem Tarvo-Ordner."},
      {"a share switched off", {{"path", inactive + "/a.txt"}}, "-32003 Datei nicht in aktivem Tarvo-Ordner."},
      // The level comes before the existence: a missing file in a yellow folder is refused as yellow.
      {"yellow, missing", {{"path", at("gelb/fehlt.txt")}},
       "\u26a0 Blockiert: Berechtigung 'yellow' (min. gruen). Datei: " + at("gelb/fehlt.txt")},
      {"orange", {{"path", at("orange/da.txt")}},
       "\u26a0 Blockiert: Berechtigung 'orange' (min. gruen). Datei: " + at("orange/da.txt")},
      {"red", {{"path", at("rot/da.txt")}}, "\u26a0 Blockiert: Berechtigung 'red' (min. gruen). Datei: " + at("rot/da.txt")},
      // A recorded backup resolves to red, so the level refuses it before the backup rule.
      {"a backup copy", {{"path", at(".tarvo-backup/frei.txt")}},
       "\u26a0 Blockiert: Berechtigung 'red' (min. gruen). Datei: " + at(".tarvo-backup/frei.txt")},
      {"green, missing", {{"path", at("fehlt.txt")}}, "\u26a0 Datei/Ordner nicht gefunden: " + at("fehlt.txt")},
      {"the shared folder itself", {{"path", share_}},
       "\u26a0 Root-Ordner duerfen nicht geloescht werden. Nur Dateien und Unterordner innerhalb von Tarvo-Ordnern "
       "koennen geloescht werden."},
      {"the shared folder with a trailing /.", {{"path", share_ + "/."}},
       "\u26a0 Root-Ordner duerfen nicht geloescht werden. Nur Dateien und Unterordner innerhalb von Tarvo-Ordnern "
       "koennen geloescht werden."},
      {"a system name in upper case", {{"path", at("TARVO-STATE.JSON")}}, "\u26a0 Systemdateien duerfen nicht geloescht werden."},
      {"a system name in any folder", {{"path", at("unter/Knowledge.DB")}}, "\u26a0 Systemdateien duerfen nicht geloescht werden."},
      {"the decision log's name", {{"path", at("unter/Delete-Log.txt")}}, "\u26a0 Systemdateien duerfen nicht geloescht werden."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(request(c.arguments), c.answer);
  }
  EXPECT_TRUE(pending().empty());
  // pending() also returns an empty list when loading fails, so the absent file is the firmer
  // proof that nothing was written.
  EXPECT_FALSE(fs::exists(app_dir() + "/pending-deletes.json"));
}

TEST_F(DeleteTest, HostileSpellingsAreJudgedOnWhereTheyLead) {
  file(at("frei.txt"));
  file(at("rot/geheim.txt"));
  file(outside_ + "/geheim.txt");
  fs::create_directories(at("unter"));
  // The links themselves lie in the green share; judged on their own path they would pass, so
  // these refusals must come from their targets.
  fs::create_symlink(outside_ + "/geheim.txt", at("nach-draussen.txt"));
  fs::create_symlink(outside_, at("ordner-draussen"));
  fs::create_symlink(at("rot/geheim.txt"), at("zum-roten.txt"));
  levels({{"rot", "red"}});
  const std::string blocked_red = "\u26a0 Blockiert: Berechtigung 'red' (min. gruen). Datei: ";
  const std::string outside = "-32003 Datei nicht in aktivem Tarvo-Ordner.";
  struct Case {
    const char* name;
    std::string path;
    std::string answer;
  };
  // The answers quote the path after percent decoding but before resolving: "r%6Ft" comes back as
  // "rot", since %6F is "o", whereas "unter/../rot" stays as written. "unter/../../" climbs from
  // the subfolder to the share and on to its parent. The NUL is added as a one-character string
  // because a literal would end there; a path cut at it would name frei.txt, a green file that
  // exists, and a request would be filed.
  const Case cases[] = {
      {"a link to a file outside", at("nach-draussen.txt"), outside},
      {"a file through a link to a folder outside", at("ordner-draussen/geheim.txt"), outside},
      {"a link to a red file", at("zum-roten.txt"), blocked_red + at("zum-roten.txt")},
      {"climbing out with ..", at("unter/../../") + fs::path(outside_).filename().string() + "/geheim.txt", outside},
      {"a red file through ..", at("unter/../rot/geheim.txt"), blocked_red + at("unter/../rot/geheim.txt")},
      {"a red file spelled with percent escapes", at("r%6Ft/geheim.txt"), blocked_red + at("rot/geheim.txt")},
      {"a NUL byte hiding the real name", at("frei.txt") + std::string(1, '\0') + ".png",
       outside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(request({{"path", c.path}}), c.answer);
  }
  EXPECT_TRUE(pending().empty());
  EXPECT_TRUE(fs::exists(outside_ + "/geheim.txt"));
}

TEST_F(DeleteTest, FilesOneRequestPerPathWhateverItsSpelling) {
  // The literals are split because a hex escape swallows the hex digits after it, and the "f" of
  // "fung" is one. The first form holds the umlaut as one code point (C3 BC), the second as "u"
  // plus a combining mark (CC 88), so as bytes they are two different names.
  const std::string nfc = "Pr\xc3\xbc" "fung.txt";
  const std::string nfd = "Pru\xcc\x88" "fung.txt";
  // Five bytes, for the stored size "5 B"; the empty file after it is stored as "--".
  file(at(nfc), "12345");
  file(at("leer.txt"), "");
  file(at("ordner/a"));
  file(at("ordner/b"));
  // Lies one level deeper and is not counted: the folder's three entries are a, b and unter.
  file(at("ordner/unter/c"));
  fs::create_directories(at("hohl"));
  // Leads back to the share, so "selbst//" plus a name reaches the same file by a detour.
  fs::create_symlink(share_, at("selbst"));
  fs::create_symlink(at(nfc), at("zeiger"));
  levels({{"ordner", "teal"}});

  struct Case {
    const char* name;
    Json arguments;
    std::string answer;
  };
  // The order matters: the first row files the request that the next five must find again. The
  // file exists on disk only in composed form, so that row also shows the decomposed spelling
  // being mapped to it. Ten rows leave five requests.
  const Case cases[] = {
      {"a file, decomposed umlaut", {{"path", at(nfd)}}, filed(nfc)},
      {"the same through a file URI", {{"uri", "file://" + at(nfc)}}, "Loesch-Antrag fuer '" + nfc + "' bereits gestellt."},
      {"the same with . and .. parts", {{"path", share_ + "/./ordner/../" + nfc}},
       "Loesch-Antrag fuer '" + nfc + "' bereits gestellt."},
      {"the same with percent escapes", {{"path", at("Pr%C3%BCfung.txt")}}, "Loesch-Antrag fuer '" + nfc + "' bereits gestellt."},
      {"the same with //", {{"path", share_ + "//" + nfc}}, "Loesch-Antrag fuer '" + nfc + "' bereits gestellt."},
      {"the same through a link to its folder", {{"path", at("selbst//" + nfc)}},
       "Loesch-Antrag fuer '" + nfc + "' bereits gestellt."},
      // Deleting a link removes the link, not what it leads to: another request.
      {"a link to it", {{"path", at("zeiger")}}, filed("zeiger")},
      {"\"path\" wins over \"uri\"", {{"path", at("leer.txt")}, {"uri", "file://" + at(nfc)}}, filed("leer.txt")},
      {"a teal folder", {{"path", at("ordner")}}, filed("ordner")},
      {"an empty folder, trailing slash", {{"path", at("hohl/")}}, filed("hohl")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(request(c.arguments), c.answer);
  }

  const auto list = pending();
  // Fatal because the loop below uses the list's index on an array of five; a longer list would
  // read past its end.
  ASSERT_EQ(list.size(), 5u);
  struct Stored {
    std::string path, file_name, file_size;
  };
  // In the order of filing. The link is stored under its own path but with the size of the file it
  // leads to, and the empty folder keeps its trailing slash in the path while the name drops it.
  const Stored stored[] = {{at(nfc), nfc, "5 B"}, {at("zeiger"), "zeiger", "5 B"}, {at("leer.txt"), "leer.txt", "--"},
                           {at("ordner"), "ordner", "Ordner (3 Eintraege)"}, {at("hohl/"), "hohl", "Ordner (0 Eintraege)"}};
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(stored[i].path);
    EXPECT_EQ(list[i].path, stored[i].path);
    EXPECT_EQ(list[i].file_name, stored[i].file_name);
    EXPECT_EQ(list[i].file_size, stored[i].file_size);
    EXPECT_EQ(list[i].requester, "KI-App");
    EXPECT_TRUE(std::regex_match(list[i].id, std::regex("del_\\d{8}_\\d{6}_\\d{3}"))) << list[i].id;
    EXPECT_TRUE(std::regex_match(list[i].requested_at, std::regex("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d")));
    // Comparing with the earlier requests covers each pair once; ids must differ even when
    // requests are filed within the same second.
    for (size_t j = 0; j < i; ++j) EXPECT_NE(list[i].id, list[j].id);
  }
  EXPECT_TRUE(fs::exists(at(nfc)));
  EXPECT_TRUE(fs::exists(at("ordner/unter/c")));
}

TEST_F(DeleteTest, AnUnreadableListStopsEveryRequest) {
  file(at("a.txt"));
  levels({});
  // Cut-off JSON that cannot be parsed. The share is green, so the request gets as far as the
  // list.
  write_app_file("pending-deletes.json", "[{");
  const std::string answer = request({{"path", at("a.txt")}});
  // rfind from position 0 tests for a prefix; the parser's own wording after it is left open.
  EXPECT_EQ(answer.rfind("-32004 Pending-Deletes JSON: ", 0), 0u) << answer;
  // The broken bytes must stay, since a fresh list written over them would lose whatever the file
  // held.
  EXPECT_EQ(read_text(app_dir() + "/pending-deletes.json"), "[{");
}

}  // namespace
}  // namespace tarvo::tools_change
