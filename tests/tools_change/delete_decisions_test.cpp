// The user's decisions: confirming removes the file, the folder tree or the link (never
// a link's target), judged again at that moment; a busy file or a path that now leads
// elsewhere leaves the request waiting; rejecting touches nothing; every decision is
// logged.
#include "tools_change/delete_decisions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <sstream>

#include "platform/disk_changes.h"
#include "tests/support/link_flipper.h"
#include "tests/tools_change/delete_fixture.h"
#include "files/file_retry.h"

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
  // A request put straight into the list, as one filed before the disk changed.
  std::string waiting(const std::string& path) {
    PendingDeleteRequest r{"del_" + std::to_string(++serial_), path, "x", "--", "01.01.2026 00:00:00", "KI-App"};
    EXPECT_TRUE(change_pending_deletes([&](std::vector<PendingDeleteRequest>& list) -> Result<bool> {
                  list.push_back(r);
                  return true;
                }).ok());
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

TEST_F(DecisionTest, AFolderFlippedToTheOutsideDuringConfirmationNeverLosesTheOutsideFile) {
  file(at("drinnen/opfer.txt"));
  file(outside_ + "/opfer.txt", "VERTRAULICH");
  levels({});
  testing::LinkFlipper flipper(at("kippt"), at("drinnen"), outside_);
  int deleted = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string id = waiting(at("kippt/opfer.txt"));
    if (confirm_delete(id).ok()) {
      ++deleted;
      file(at("drinnen/opfer.txt"));
    } else {
      (void)reject_delete(id);
    }
    ASSERT_EQ(read_text(outside_ + "/opfer.txt"), "VERTRAULICH") << "attempt " << i;
  }
  EXPECT_GT(flipper.stop(), 0);
  std::cout << "[ info ] confirmed through the inside: " << deleted << " of 300\n";
}

}  // namespace
}  // namespace tarvo::tools_change
