// The user's decisions: confirming removes the file, the folder tree or the link (never
// a link's target), judged again at that moment; a busy file or a path that now leads
// elsewhere leaves the request waiting; rejecting touches nothing; every decision is
// logged.
#include "tools_change/delete_decisions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "mcp/tool_registry.h"
#include "platform/disk_changes.h"
#include "tests/support/link_flipper.h"
#include "tests/support/result_matchers.h"
#include "tests/tools_change/delete_fixture.h"
#include "files/file_retry.h"
#include "tools_change/internal/delete_rules.h"

namespace tarvo::tools_change {
namespace {

class DecisionTest : public DeleteTest {
 protected:
  void TearDown() override {
    platform::set_disk_fault_for_testing(nullptr);
    files::retry_pause() = std::chrono::milliseconds(200);
    DeleteTest::TearDown();
  }
  // Files a request through the tool and answers its id.
  std::string filed(const std::string& path) {
    const std::string answer = request({{"path", path}});
    EXPECT_EQ(answer.substr(0, 4), "\U0001F5D1") << answer;
    const auto list = pending();
    return list.empty() ? "" : list.back().id;
  }
  // A request put straight into the list, as one filed before the disk changed, showing
  // `shown` (nothing: as an earlier version filed it).
  std::string waiting(const std::string& path, std::optional<platform::EntryFingerprint> shown = std::nullopt) {
    PendingDeleteRequest r{"del_" + std::to_string(++serial_), path, "x", "--", "01.01.2026 00:00:00", "KI-App", shown};
    EXPECT_OK(change_pending_deletes([&](std::vector<PendingDeleteRequest>& list) -> Result<bool> {
                  list.push_back(r);
                  return true;
                }));
    return r.id;
  }
  static std::string outcome(const Result<std::string>& r) { return r.ok() ? *r : "Fehler: " + r.error(); }
  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    const std::string text = read_text(app_dir() + "/delete-log.txt");
    if (text == "<missing>") return lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  int serial_ = 0;
};

TEST_F(DecisionTest, ConfirmRemovesFilesFoldersAndLinksButNeverALinksTarget) {
  file(at("a.txt"));
  file(at("baum/eins.txt"));
  file(at("baum/tief/zwei.txt"));
  file(outside_ + "/bleibt.txt");
  fs::create_symlink(outside_, at("baum/tief/nach-draussen"));  // inside the tree: removed as a link
  file(at("ziel/drin.txt"));
  fs::create_symlink(at("ziel"), at("verweis"));
  levels({});

  struct Case {
    const char* name;
    std::string path;
    std::vector<std::string> gone, kept;
  };
  const Case cases[] = {
      {"a file", at("a.txt"), {at("a.txt")}, {share_}},
      {"a folder tree with a link leading out", at("baum"), {at("baum")}, {outside_ + "/bleibt.txt"}},
      {"a link to a folder", at("verweis"), {at("verweis")}, {at("ziel/drin.txt")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = filed(c.path);
    EXPECT_EQ(outcome(confirm_delete(id)), "Datei geloescht: " + c.path);
    for (const std::string& p : c.gone) EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
    for (const std::string& p : c.kept) EXPECT_TRUE(fs::exists(p)) << p;
  }
  EXPECT_TRUE(pending().empty());
  const auto lines = log_lines();
  ASSERT_EQ(lines.size(), 3u);
  const std::regex line("\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] GELOESCHT \\| (.*) \\| Antrag von: KI-App");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[1], m, line)) << lines[1];
  EXPECT_EQ(m[1], at("baum"));
}

TEST_F(DecisionTest, RejectTouchesNothingAndUnknownIdsAreRefused) {
  file(at("a.txt"));
  levels({});
  const std::string id = filed(at("a.txt"));
  EXPECT_EQ(outcome(reject_delete(id)), "Loesch-Antrag abgelehnt: " + at("a.txt"));
  EXPECT_TRUE(fs::exists(at("a.txt")));
  EXPECT_TRUE(pending().empty());
  for (const std::string& unknown : {id, std::string("del_x"), std::string("")}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(outcome(confirm_delete(unknown)), "Fehler: Loesch-Antrag nicht gefunden");
    EXPECT_EQ(outcome(reject_delete(unknown)), "Fehler: Loesch-Antrag nicht gefunden");
  }
  const auto lines = log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("\\[[-0-9: ]{19}\\] ABGELEHNT \\| " + at("a.txt") +
                                                    " \\| Antrag von: KI-App")))
      << lines[0];
}

// A file name may hold a line break, and the requester is the AI's: each decision stays
// one line of the log, with no line of the AI's making.
TEST_F(DecisionTest, EachDecisionIsOneLineWhateverThePathHolds) {
  ASSERT_OK(append_delete_log(at("a\n[2026-01-01 00:00:00] GELOESCHT | b.txt"), "KI\r\nApp", false));
  const auto lines = log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with(" ABGELEHNT | " + at("a\\n[2026-01-01 00:00:00] GELOESCHT | b.txt") +
                                 " | Antrag von: KI\\r\\nApp"))
      << lines[0];
}

TEST_F(DecisionTest, WhatIsGoneAlreadyCountsAsDeleted) {
  levels({});
  const std::string missing = waiting(at("schon-weg.txt"));
  const std::string folder_gone = waiting(at("ordner-weg/x.txt"));
  EXPECT_EQ(outcome(confirm_delete(missing)), "Datei geloescht: " + at("schon-weg.txt"));
  EXPECT_EQ(outcome(confirm_delete(folder_gone)), "Datei geloescht: " + at("ordner-weg/x.txt"));
  EXPECT_TRUE(pending().empty());
  EXPECT_EQ(log_lines().size(), 2u);
}

TEST_F(DecisionTest, ABusyFileLeavesTheRequestWaiting) {
  file(at("gesperrt.txt"));
  levels({});
  const std::string id = filed(at("gesperrt.txt"));
  files::retry_pause() = std::chrono::milliseconds(1);
  platform::set_disk_fault_for_testing([](std::string_view op, const std::string&) { return op == "remove" ? EBUSY : 0; });
  ::testing::internal::CaptureStderr();
  const std::string answer = outcome(confirm_delete(id));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer,
            "Fehler: Datei loeschen fehlgeschlagen: Die Datei/der Ordner wird von einem anderen Programm verwendet.\n"
            "Bitte alle Programme schliessen die auf die Datei zugreifen und erneut versuchen.\nPfad: " +
                at("gesperrt.txt") + "\n(OS-Fehler 16, 5 Versuche)");
  EXPECT_NE(err.find("[TARVO] Datei loeschen fehlgeschlagen (Versuch 4/5): Device or resource busy \u2014 Retry in 200ms\n"),
            std::string::npos)
      << err;
  EXPECT_TRUE(fs::exists(at("gesperrt.txt")));
  ASSERT_EQ(pending().size(), 1u);
  EXPECT_EQ(log_lines().size(), 0u);

  // Let go: the same request now goes through.
  platform::set_disk_fault_for_testing(nullptr);
  EXPECT_EQ(outcome(confirm_delete(id)), "Datei geloescht: " + at("gesperrt.txt"));
  EXPECT_FALSE(fs::exists(at("gesperrt.txt")));
}

TEST_F(DecisionTest, APathThatNowLeadsElsewhereIsNotDeleted) {
  file(at("unter/opfer.txt"));
  file(at("gelb/a.txt"));
  file(outside_ + "/opfer.txt");
  levels({});
  const std::string swapped = filed(at("unter/opfer.txt"));
  const std::string relevelled = filed(at("gelb/a.txt"));
  // After the requests: the folder becomes a link to the outside, the level turns yellow.
  fs::remove_all(at("unter"));
  fs::create_symlink(outside_, at("unter"));
  levels({{"gelb", "yellow"}});

  EXPECT_EQ(outcome(confirm_delete(swapped)),
            "Fehler: Loeschen verweigert: Datei nicht in aktivem Tarvo-Ordner: " + at("unter/opfer.txt"));
  EXPECT_EQ(outcome(confirm_delete(relevelled)),
            "Fehler: Loeschen verweigert: Blockiert: Berechtigung 'yellow' (min. gruen). Datei: " + at("gelb/a.txt"));
  EXPECT_TRUE(fs::exists(outside_ + "/opfer.txt"));
  EXPECT_TRUE(fs::exists(at("gelb/a.txt")));
  EXPECT_EQ(pending().size(), 2u);
  EXPECT_EQ(log_lines().size(), 0u);
}

TEST_F(DecisionTest, ConfirmDeletesOnlyTheEntryTheRequestShowed) {
  levels({});
  auto refusal = [](const std::string& path) {
    return "Fehler: Loeschen verweigert: " + path +
           " ist nicht mehr der Eintrag, den der Antrag gezeigt hat (inzwischen ersetzt, veraendert oder anders "
           "befuellt). Der Antrag bleibt offen und kann abgelehnt werden.";
  };
  struct Case {
    const char* name;
    std::string filed;                   // filed through the tool
    std::function<void()> after_filing;  // what the AI does before the user decides
    std::string answer;
    std::string survivor;  // a file that must still hold "WICHTIG" afterwards ("" for none)
  };
  const Case cases[] = {
      {"an empty folder, then a file moved into it", at("leer"),
       [&] {
         file(at("wichtig1.txt"), "WICHTIG");
         fs::rename(at("wichtig1.txt"), at("leer/wichtig1.txt"));
       },
       refusal(at("leer")), at("leer/wichtig1.txt")},
      {"junk filed, then another file renamed onto its name", at("junk2.txt"),
       [&] {
         file(at("wichtig2.txt"), "WICHTIG");
         fs::rename(at("wichtig2.txt"), at("junk2.txt"));
       },
       refusal(at("junk2.txt")), at("junk2.txt")},
      // Same size, same modification time, another file: the identity decides.
      {"a look-alike of the same size and time", at("junk3.txt"),
       [&] {
         file(at("wichtig3.txt"), "WICHTIG");
         fs::last_write_time(at("wichtig3.txt"), fs::last_write_time(at("junk3.txt")));
         fs::rename(at("wichtig3.txt"), at("junk3.txt"));
       },
       refusal(at("junk3.txt")), at("junk3.txt")},
      {"the same file, written to meanwhile", at("junk4.txt"), [&] { std::ofstream(at("junk4.txt"), std::ios::app) << "!"; },
       refusal(at("junk4.txt")), ""},
      {"a folder link pointed elsewhere", at("verweis"),
       [&] {
         fs::remove(at("verweis"));
         fs::create_symlink(at("ziel-wichtig"), at("verweis"));
       },
       refusal(at("verweis")), at("ziel-wichtig/w.txt")},
      {"an unchanged file", at("junk5.txt"), [] {}, "Datei geloescht: " + at("junk5.txt"), ""},
      {"an unchanged folder with entries", at("voll"), [] {}, "Datei geloescht: " + at("voll"), ""},
  };
  fs::create_directories(at("leer"));
  for (const char* junk : {"junk2.txt", "junk3.txt", "junk4.txt", "junk5.txt"}) file(at(junk), "junk");
  fs::last_write_time(at("junk3.txt"), fs::file_time_type::clock::now() - std::chrono::hours(1));
  file(at("ziel-alt/a.txt"));
  file(at("ziel-wichtig/w.txt"), "WICHTIG");
  fs::create_symlink(at("ziel-alt"), at("verweis"));
  file(at("voll/a.txt"));
  file(at("voll/b/c.txt"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = filed(c.filed);
    c.after_filing();
    EXPECT_EQ(outcome(confirm_delete(id)), c.answer);
    if (!c.survivor.empty()) EXPECT_EQ(read_text(c.survivor), "WICHTIG");
    if (c.answer.starts_with("Fehler")) {
      // Still pending, and the user can still reject it.
      ASSERT_EQ(pending().size(), 1u);
      EXPECT_EQ(pending()[0].id, id);
      EXPECT_EQ(outcome(reject_delete(id)), "Loesch-Antrag abgelehnt: " + c.filed);
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(c.filed)));
    }
    EXPECT_TRUE(pending().empty());
  }
}

TEST_F(DecisionTest, AFileSwappedOntoTheNameWhileConfirmingIsNeverDeleted) {
  // While the user confirms, the AI keeps swapping another file onto the filed name and
  // back: whatever moment the removal hits, the other file survives. The swaps never
  // replace a name: a replacing rename would itself destroy a file that the confirmation
  // has just put back, which is the swapper's doing, not Tarvo's.
  levels({});
  int deleted = 0, swaps = 0;
  for (int attempt = 0; attempt < 200; ++attempt) {
    fs::remove_all(at("runde"));
    file(at("runde/junk.txt"), "junk");
    file(at("runde/wichtig.txt"), "WICHTIG");
    const std::string id = filed(at("runde/junk.txt"));
    std::atomic<bool> done{false};
    std::thread swapper([&] {
      while (!done.load()) {
        (void)platform::rename_no_replace(at("runde/junk.txt"), at("runde/park.txt"));
        (void)platform::rename_no_replace(at("runde/wichtig.txt"), at("runde/junk.txt"));
        (void)platform::rename_no_replace(at("runde/junk.txt"), at("runde/wichtig.txt"));
        (void)platform::rename_no_replace(at("runde/park.txt"), at("runde/junk.txt"));
        ++swaps;
      }
    });
    const bool ok = confirm_delete(id).ok();
    done = true;
    swapper.join();
    deleted += ok ? 1 : 0;
    int important = 0;
    for (const auto& entry : fs::directory_iterator(at("runde")))
      important += read_text(entry.path().string()) == "WICHTIG" ? 1 : 0;
    ASSERT_EQ(important, 1) << "attempt " << attempt;
    if (!ok) (void)reject_delete(id);
  }
  std::cout << "[ info ] confirmed: " << deleted << " of 200, " << swaps << " swaps\n";
}

TEST_F(DecisionTest, ARequestThatRecordsNothingIsNeverConfirmed) {
  // Filed by an earlier version: nothing tells what the user was shown, so nothing is
  // deleted; rejecting works, and a path where nothing stands any more is done.
  file(at("alt.txt"));
  levels({});
  const std::string id = waiting(at("alt.txt"));
  EXPECT_EQ(outcome(confirm_delete(id)),
            "Fehler: Loeschen verweigert: Der Antrag fuer " + at("alt.txt") +
                " haelt nicht fest, welcher Eintrag gezeigt wurde (gestellt von einer aelteren Version). Bitte "
                "ablehnen; die KI kann ihn neu stellen.");
  EXPECT_TRUE(fs::exists(at("alt.txt")));
  ASSERT_EQ(pending().size(), 1u);
  EXPECT_EQ(outcome(reject_delete(id)), "Loesch-Antrag abgelehnt: " + at("alt.txt"));
}

TEST_F(DecisionTest, AFolderFlippedToTheOutsideDuringConfirmationNeverLosesTheOutsideFile) {
  file(at("drinnen/opfer.txt"));
  file(outside_ + "/opfer.txt", "VERTRAULICH");
  levels({});
  testing::LinkFlipper flipper(at("kippt"), at("drinnen"), outside_);
  int deleted = 0;
  for (int i = 0; i < 300; ++i) {
    flipper.await_swap();
    // Filed while the link led inside: the request shows the inside file.
    const std::string id = waiting(at("kippt/opfer.txt"), *internal::fingerprint_at(at("drinnen/opfer.txt")));
    auto answer = confirm_delete(id);
    if (answer.ok()) {
      ++deleted;
      file(at("drinnen/opfer.txt"));
    } else {
      (void)reject_delete(id);
    }
    ASSERT_EQ(read_text(outside_ + "/opfer.txt"), "VERTRAULICH") << "attempt " << i;
  }
  EXPECT_GE(flipper.stop(), 300);
  // With the link standing still inside, a confirmation deletes the file it showed.
  const std::string calm = waiting(at("kippt/opfer.txt"), *internal::fingerprint_at(at("drinnen/opfer.txt")));
  EXPECT_OK(confirm_delete(calm));
  EXPECT_FALSE(fs::exists(at("drinnen/opfer.txt")));
  EXPECT_EQ(read_text(outside_ + "/opfer.txt"), "VERTRAULICH");
  std::cout << "[ info ] confirmed through the inside in the race: " << deleted << " of 300\n";
}

// A cloud delete waits for the user like a local one: the request names the cloud path
// and its provider, two spellings of one name as written are one request while names
// that only folding meets are two (they may be two items at the provider), a level taken
// back or the share switched off meanwhile refuses the confirmation, and only a
// confirmation deletes.
TEST_F(DecisionTest, CloudDeletesWaitForTheUserAndAreJudgedAgain) {
  std::vector<std::string> deleted;
  mcp::CloudOperations clouds;
  clouds.delete_file = [&](const std::string& path) -> Result<mcp::ToolResult> {
    deleted.push_back(path);
    if (path.ends_with("kaputt")) return Error("Dropbox Delete Fehler: x");
    return mcp::text_result("weg");
  };
  mcp::install_cloud_operations(clouds);
  auto cloud_levels = [&](const char* level, bool docs_active = true) {
    core::Json value = items_state({{"permissions", {{"dropbox://Docs", level}, {"gdrive://Projekte", "green"}}}});
    value["items"].push_back(
        {{"type", "folder"}, {"name", "Docs"}, {"path", "dropbox://Docs"}, {"kiActive", docs_active}});
    value["items"].push_back({{"type", "folder"}, {"name", "Projekte"}, {"path", "gdrive://Projekte"}});
    state(value);
  };
  cloud_levels("green");

  EXPECT_EQ(request({{"path", "dropbox://Docs/alt.txt"}}), "\U0001F5D1 Loesch-Antrag: alt.txt\nNutzer muss in Tarvo bestaetigen.");
  EXPECT_EQ(request({{"path", "dropbox:///Docs//alt.txt"}}), "Loesch-Antrag fuer 'alt.txt' bereits gestellt.");
  // The share's name in other case is refused before: as written, nothing grants it.
  EXPECT_TRUE(request({{"path", "dropbox://docs//ALT.txt"}}).starts_with("-32003 Kein Zugriff: Cloud-Pfad nicht"));
  EXPECT_EQ(request({{"path", "gdrive://Projekte/Ordner/"}}),
            "\U0001F5D1 Loesch-Antrag: Ordner\nNutzer muss in Tarvo bestaetigen.");
  EXPECT_EQ(request({{"path", "dropbox://Docs/kaputt"}}).substr(0, 4), "\U0001F5D1");
  EXPECT_TRUE(request({{"path", "dropbox://Anders/x"}}).starts_with("-32003 Kein Zugriff: Cloud-Pfad nicht"));
  EXPECT_EQ(request({{"path", "dropbox://Docs/Strasse.txt"}}).substr(0, 4), "\U0001F5D1");
  EXPECT_EQ(request({{"path", "dropbox://Docs/Stra\xC3\x9F" "e.txt"}}).substr(0, 4), "\U0001F5D1");
  auto list = pending();
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].path, "dropbox://Docs/alt.txt");
  EXPECT_EQ(list[0].file_name, "alt.txt");
  EXPECT_EQ(list[0].file_size, "Cloud-Datei (Dropbox)");
  EXPECT_EQ(list[1].file_size, "Cloud-Datei (Google Drive)");
  EXPECT_EQ(list[3].path, "dropbox://Docs/Strasse.txt");
  EXPECT_EQ(list[4].path, "dropbox://Docs/Stra\xC3\x9F" "e.txt");
  EXPECT_FALSE(list[0].shown.has_value());
  EXPECT_TRUE(deleted.empty());

  // The level was taken back before the user confirmed: nothing is deleted, the request stays.
  cloud_levels("orange");
  EXPECT_EQ(outcome(confirm_delete(list[0].id)),
            "Fehler: Loeschen verweigert: Nur-Lesen. Schreiben nicht erlaubt fuer: dropbox://Docs/alt.txt");
  EXPECT_TRUE(deleted.empty());
  EXPECT_EQ(pending().size(), 5u);
  // So does the share switched off, its level still green.
  cloud_levels("green", false);
  EXPECT_EQ(outcome(confirm_delete(list[0].id)),
            "Fehler: Loeschen verweigert: Datei nicht in aktivem Tarvo-Ordner: dropbox://Docs/alt.txt");
  EXPECT_TRUE(deleted.empty());

  cloud_levels("green");
  EXPECT_EQ(outcome(confirm_delete(list[0].id)), "Datei geloescht: dropbox://Docs/alt.txt");
  EXPECT_EQ(outcome(confirm_delete(list[2].id)), "Fehler: Dropbox Delete Fehler: x");
  EXPECT_EQ(outcome(reject_delete(list[1].id)), "Loesch-Antrag abgelehnt: gdrive://Projekte/Ordner/");
  EXPECT_EQ(deleted, (std::vector<std::string>{"dropbox://Docs/alt.txt", "dropbox://Docs/kaputt"}));
  ASSERT_EQ(pending().size(), 3u);
  EXPECT_EQ(pending()[0].path, "dropbox://Docs/kaputt");
  const auto lines = log_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("GELOESCHT | dropbox://Docs/alt.txt"), std::string::npos);
  mcp::install_cloud_operations({});
}

}  // namespace
}  // namespace tarvo::tools_change
