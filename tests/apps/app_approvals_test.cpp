// The approval queue tarvo-app-approvals.json over a temporary app-data folder: the
// file's forms (first request, ids, statuses, the 100-entry limit, unreadable and invalid
// content), the page commands' decision table, the 24-hour pruning as a table, writers
// that run at once losing nothing, and entries that no Tarvo process filed (appended by
// another program, signed under another user's key, changed after they were filed),
// which can neither be approved nor claimed.
#include "apps/app_approvals.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fmt/format.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "core/json.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::apps {
namespace {

using core::Json;

class AppApprovalsTest : public testing::AppDataTest {
 protected:
  std::string path() const { return app_dir() + "/tarvo-app-approvals.json"; }
  Json stored() const { return core::parse_json(read_text(path())).value(); }
  void store(const Json& entries) const { write_app_file("tarvo-app-approvals.json", core::to_pretty_json(entries)); }
  // The stored entry with this id.
  Json entry(const std::string& id) const {
    for (const Json& e : stored()) {
      if (e.value("id", "") == id) return e;
    }
    return nullptr;
  }
};

TEST_F(AppApprovalsTest, RequestsCreateTheFileAndKeepTheNewestHundred) {
  const int64_t before = platform::unix_millis();
  auto asked = request_app_approval("ask", "Every Thing", "echo", Json{{"message", "hi"}});
  ASSERT_OK(asked);
  // The id keeps the "{ts}-{tool}" prefix and ends in 16 random hexadecimal digits.
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(*asked, parts, std::regex(R"((\d+)-echo-[0-9a-f]{16})"))) << *asked;
  const Json first = stored().at(0);
  EXPECT_EQ(first.at("ts").get<int64_t>(), std::stoll(parts[1]));
  EXPECT_GE(first.at("ts").get<int64_t>(), before);
  EXPECT_EQ(first.at("status"), "pending");
  EXPECT_EQ(first.at("kind"), "ask");
  EXPECT_EQ(first.at("app"), "Every Thing");
  EXPECT_EQ(first.at("args"), (Json{{"message", "hi"}}));
  EXPECT_EQ(first.at("server"), approval_server_id());
  EXPECT_TRUE(approval_entry_is_genuine(first));
  // Members in byte order, two-space indentation, no line end after the bracket.
  const std::string text = read_text(path());
  EXPECT_EQ(text.substr(0, 14), "[\n  {\n    \"app");
  EXPECT_EQ(text.back(), ']');
  EXPECT_LT(text.find("\"args\""), text.find("\"digest\""));
  EXPECT_LT(text.find("\"status\""), text.find("\"tool\""));
  // A call's arguments may be private: readable by the user alone.
  using std::filesystem::perms;
  EXPECT_EQ(std::filesystem::status(path()).permissions() & perms::all, perms::owner_read | perms::owner_write);

  // Two requests for one tool in one millisecond still get two ids.
  auto again = request_app_approval("ask", "Every Thing", "echo", Json::object());
  ASSERT_OK(again);
  EXPECT_NE(*again, *asked);

  for (const auto& [kind, status] : {std::pair{"blocked", "unseen"}, std::pair{"other", "unseen"}}) {
    auto id = request_app_approval(kind, "App", "off", Json::object());
    ASSERT_OK(id);
    EXPECT_EQ(entry(*id).at("status"), status);
    EXPECT_FALSE(entry(*id).contains("digest"));
  }

  // The 101st entry pushes the oldest out, though it is still pending.
  for (int i = 0; i < 96; ++i) ASSERT_TRUE(request_app_approval("blocked", "App", "t" + std::to_string(i), Json::object()));
  EXPECT_EQ(stored().size(), 100u);
  EXPECT_EQ(stored().at(0).at("id"), *asked);
  ASSERT_TRUE(request_app_approval("blocked", "App", "last", Json::object()));
  EXPECT_EQ(stored().size(), 100u);
  EXPECT_EQ(stored().at(0).at("id"), *again);
  EXPECT_EQ(stored().at(99).at("tool"), "last");
}

TEST_F(AppApprovalsTest, ContentThatIsNoListReadsAsEmptyAndAFailedReadFilesNothing) {
  for (const char* content : {"", "  \n", "{}", "not json", "[1,"}) {
    SCOPED_TRACE(content);
    write_app_file("tarvo-app-approvals.json", content);
    auto entries = load_app_approvals();
    ASSERT_OK(entries);
    EXPECT_TRUE(entries->empty());
    ASSERT_TRUE(request_app_approval("blocked", "App", "t", Json::object()));
    EXPECT_EQ(stored().size(), 1u);  // the old content is replaced
  }
  // An element that is no object is kept by the commands.
  store(Json::array({42, Json{{"id", "x"}, {"status", "pending"}}}));
  ASSERT_TRUE(set_app_approval("x", "reject"));
  EXPECT_EQ(stored(), Json::array({42, Json{{"id", "x"}, {"status", "rejected"}}}));

  std::filesystem::remove(path());
  std::filesystem::create_directory(path());  // a folder at the file's name cannot be read
  auto unreadable = request_app_approval("ask", "App", "t", Json::object());
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.error().rfind("App-Approvals lesen: ", 0), 0u) << unreadable.error();
  EXPECT_EQ(get_app_approvals().error(), unreadable.error());
  std::filesystem::remove(path());

  write_app_file("tarvo-app-approvals.json", std::string("[\"\xff\"]"));
  EXPECT_EQ(load_app_approvals().error(), "App-Approvals lesen: stream did not contain valid UTF-8");
}

TEST_F(AppApprovalsTest, DecisionsFollowTheTableAndTheFileIsAlwaysWritten) {
  // An unknown id on a machine without the file: success, and the file holds "[]".
  ASSERT_TRUE(set_app_approval("nobody", "approve"));
  EXPECT_EQ(read_text(path()), "[]");

  struct Case {
    const char* kind;
    const char* status;
    const char* decision;
    const char* after;
  };
  const Case cases[] = {
      {"ask", "pending", "approve", "approved"},
      {"ask", "pending", "reject", "rejected"},
      {"ask", "pending", "seen", "pending"},        // "seen" fits only a notice
      {"blocked", "unseen", "seen", "seen"},
      {"blocked", "unseen", "approve", "unseen"},   // a notice is never approved
      {"ask", "approved", "reject", "approved"},    // a decision is final
      {"ask", "done", "approve", "done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " + " + c.decision);
    auto id = request_app_approval(c.kind, "App", "t", Json::object());
    ASSERT_OK(id);
    Json entries = stored();
    entries.back()["status"] = c.status;
    if (std::string(c.kind) == "ask") {
      // The status is not covered by the digest: the entry stays genuine.
      EXPECT_TRUE(approval_entry_is_genuine(entries.back()));
    }
    store(entries);
    ASSERT_TRUE(set_app_approval(*id, c.decision));
    EXPECT_EQ(entry(*id).at("status"), c.after);
  }

  // Two entries that share an id both change with one decision.
  auto id = request_app_approval("blocked", "App", "t", Json::object());
  Json entries = stored();
  entries.push_back(entries.back());
  store(entries);
  ASSERT_TRUE(set_app_approval(*id, "seen"));
  int seen = 0;
  for (const Json& e : stored()) seen += e.value("id", "") == *id && e.value("status", "") == "seen";
  EXPECT_EQ(seen, 2);

  // get_app_approvals: waiting requests and unseen notices only, the file unchanged.
  store(Json::array({Json{{"id", "done"}, {"kind", "ask"}, {"status", "done"}}}));
  auto waiting = request_app_approval("ask", "App", "wait", Json::object());
  auto notice = request_app_approval("blocked", "App", "note", Json::object());
  entries = stored();
  entries.push_back(Json{{"id", "no-status"}, {"kind", "blocked"}});
  store(entries);
  const std::string bytes = read_text(path());
  auto listed = get_app_approvals();
  ASSERT_OK(listed);
  std::vector<std::string> ids;
  for (const Json& e : *listed) ids.push_back(e.at("id"));
  EXPECT_EQ(ids, (std::vector<std::string>{*waiting, *notice}));
  EXPECT_EQ(listed->at(0), entry(*waiting));  // exactly as stored
  EXPECT_EQ(read_text(path()), bytes);
}

TEST_F(AppApprovalsTest, PruningKeepsWaitingEntriesAndRecentOnes) {
  constexpr int64_t kNow = 1'700'000'000'000;
  constexpr int64_t kCutoff = kNow - kApprovalRetentionMillis;
  struct Case {
    const char* name;
    Json entry;
    bool kept;
  };
  const Case cases[] = {
      {"rejected, 24 h and 1 ms old", Json{{"status", "rejected"}, {"ts", kCutoff - 1}}, false},
      {"rejected, exactly 24 h old", Json{{"status", "rejected"}, {"ts", kCutoff}}, true},
      {"done, fresh", Json{{"status", "done"}, {"ts", kNow}}, true},
      {"pending, a year old", Json{{"status", "pending"}, {"ts", 0}}, true},
      {"unseen, a year old", Json{{"status", "unseen"}, {"ts", 0}}, true},
      {"running, old (its server went away)", Json{{"status", "running"}, {"ts", 1}}, false},
      {"no status, old", Json{{"ts", 5}}, false},
      {"no ts: counts as 0", Json{{"status", "seen"}}, false},
      {"ts as text: counts as 0", Json{{"status", "seen"}, {"ts", std::to_string(kNow)}}, false},
      {"negative ts: counts as 0", Json{{"status", "seen"}, {"ts", -5}}, false},
      {"status not a text", Json{{"status", 1}, {"ts", 0}}, false},
      {"not an object", Json(7), false},
  };
  std::vector<Json> all;
  for (const Case& c : cases) {
    EXPECT_EQ(keep_approval_entry(kCutoff, c.entry), c.kept) << c.name;
    all.push_back(c.entry);
  }
  EXPECT_TRUE(keep_approval_entry(0, Json{{"status", "done"}, {"ts", 0}}));

  // The watcher's step: the same decisions on the stored list, written once.
  store(Json(all));
  ASSERT_TRUE(finish_approved_calls({}, kNow));
  std::vector<Json> expected;
  for (const Case& c : cases) {
    if (c.kept) expected.push_back(c.entry);
  }
  EXPECT_EQ(stored(), Json(expected));
  // Nothing left to remove: the file is not written again.
  const auto stamp = platform::file_stamp(path());
  ASSERT_TRUE(finish_approved_calls({}, kNow));
  EXPECT_EQ(platform::file_stamp(path()), stamp);
}

// Every request and decision is read-changed-written under the lock, so writers that
// run at once lose nothing.
TEST_F(AppApprovalsTest, WritersAtOnceLoseNoEntry) {
  constexpr int kThreads = 8, kEach = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        auto id = request_app_approval("blocked", "App", fmt::format("t{}-{}", t, i), Json::object());
        ASSERT_OK(id);
        ASSERT_TRUE(set_app_approval(*id, "seen"));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const Json entries = stored();
  ASSERT_EQ(entries.size(), size_t{kThreads * kEach});
  for (const Json& e : entries) EXPECT_EQ(e.at("status"), "seen") << e.dump();
}

// What another program can write into the file: an entry it made up, one signed under
// another user's key, and changes to a genuine one. None is listed as waiting, approved
// or claimed; only the untouched genuine entry runs, once.
TEST_F(AppApprovalsTest, EntriesNoTarvoProcessFiledAreNeverApprovedOrClaimed) {
  auto genuine = request_app_approval("ask", "App", "echo", Json{{"n", 1}});
  ASSERT_OK(genuine);
  const Json original = entry(*genuine);

  // The same entry signed under a different per-user key.
  const std::string other_config = make_temp_dir("other-user");
  const std::string own_config = getenv("XDG_CONFIG_HOME");
  setenv("XDG_CONFIG_HOME", other_config.c_str(), 1);
  auto foreign = request_app_approval("ask", "App", "echo", Json{{"n", 1}});
  setenv("XDG_CONFIG_HOME", own_config.c_str(), 1);
  ASSERT_OK(foreign);

  auto changed = [&original](const char* id, const char* member, Json value) {
    Json e = original;
    e["id"] = id;
    e[member] = std::move(value);
    return e;
  };
  Json entries = stored();
  Json forged = original;
  forged.erase("digest");
  forged["id"] = "forged";
  entries.push_back(forged);
  entries.push_back(changed("bad-digest", "digest", std::string(64, '0')));
  entries.push_back(changed("short-digest", "digest", "abcd"));
  store(entries);
  for (const char* id : {"forged", "bad-digest", "short-digest"}) {
    ASSERT_TRUE(set_app_approval(id, "approve"));
    EXPECT_EQ(entry(id).at("status"), "pending") << id;
  }
  ASSERT_TRUE(set_app_approval(*foreign, "approve"));
  EXPECT_EQ(entry(*foreign).at("status"), "pending");
  ASSERT_TRUE(set_app_approval(*genuine, "approve"));
  EXPECT_EQ(entry(*genuine).at("status"), "approved");
  auto waiting = get_app_approvals();
  ASSERT_OK(waiting);
  EXPECT_TRUE(waiting->empty()) << waiting->dump();  // the forged ones are never shown

  // Approved by hand, then changed after the approval: arguments, tool, app, kind or
  // server. The id stays the same for the changed args, as a tampering program would
  // keep it. Only the untouched entry is claimed.
  entries = stored();
  for (Json& e : entries) {
    if (e.value("id", "") != *genuine) e["status"] = "approved";
  }
  Json approved = entry(*genuine);
  for (auto [member, value] : {std::pair<const char*, Json>{"args", Json{{"n", 2}}}, {"tool", "rm"}, {"app", "Other"},
                               {"kind", "blocked"}}) {
    Json e = approved;
    e["id"] = std::string("changed-") + member;
    e[member] = value;
    entries.push_back(e);
  }
  Json other_server = approved;
  other_server["server"] = std::string(32, 'a');
  other_server["id"] = "other-server";
  entries.push_back(other_server);
  store(entries);
  // The genuine entry with its arguments changed after approval, under its own id.
  Json tampered = stored();
  for (Json& e : tampered) {
    if (e.value("id", "") == *genuine) e["args"] = Json{{"n", 3}};
  }
  store(tampered);
  auto none = claim_approved_calls();
  ASSERT_OK(none);
  EXPECT_TRUE(none->empty());

  // Put back as it was approved: claimed once, "running" afterwards, never claimed again.
  for (Json& e : tampered) {
    if (e.value("id", "") == *genuine) e["args"] = Json{{"n", 1}};
  }
  store(tampered);
  auto claimed = claim_approved_calls();
  ASSERT_OK(claimed);
  ASSERT_EQ(claimed->size(), 1u);
  EXPECT_EQ(claimed->at(0).id, *genuine);
  EXPECT_EQ(claimed->at(0).args, (Json{{"n", 1}}));
  EXPECT_EQ(entry(*genuine).at("status"), "running");
  EXPECT_TRUE(claim_approved_calls()->empty());
  ASSERT_TRUE(finish_approved_calls({{*genuine, std::nullopt}}, platform::unix_millis()));
  EXPECT_EQ(entry(*genuine).at("status"), "done");
}

// What a program that can write the file but lacks the key does to genuine entries: it
// approves one itself (also with another entry's approval mark), sets a finished one
// back to "approved", or copies one before the user approves it. Only the user's
// approvals run, and each id once, however often the file is rewritten.
TEST_F(AppApprovalsTest, AnIdRunsOnceAndOnlyAfterTheUsersApproval) {
  auto file = [](int n) { return request_app_approval("ask", "App", "echo", Json{{"n", n}}).value(); };
  const std::string self_approved = file(1), borrowed_mark = file(2), finished = file(3), copied = file(4);

  ASSERT_TRUE(set_app_approval(finished, "approve"));
  EXPECT_TRUE(approval_decision_is_genuine(entry(finished)));
  auto first = claim_approved_calls();
  ASSERT_OK(first);
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ(first->at(0).id, finished);
  ASSERT_TRUE(finish_approved_calls({{finished, std::nullopt}}, platform::unix_millis()));
  ASSERT_EQ(entry(finished).at("status"), "done");

  Json entries = stored();
  for (Json& e : entries) {
    const std::string id = e.at("id");
    if (id == self_approved || id == finished) e["status"] = "approved";
    if (id == borrowed_mark) {
      e["status"] = "approved";
      e["approved_mark"] = entry(finished).at("approved_mark");
    }
  }
  const Json copy = entry(copied);
  entries.push_back(copy);
  entries.push_back(copy);
  store(entries);
  ASSERT_TRUE(set_app_approval(copied, "approve"));  // the user approves it once

  for (const std::string& id : {self_approved, borrowed_mark}) {
    EXPECT_FALSE(approval_decision_is_genuine(entry(id))) << id;
  }
  auto claimed = claim_approved_calls();
  ASSERT_OK(claimed);
  ASSERT_EQ(claimed->size(), 1u);
  EXPECT_EQ(claimed->at(0).id, copied);
  EXPECT_EQ(claimed->at(0).args, (Json{{"n", 4}}));
  int running = 0;
  for (const Json& e : stored()) running += e.value("status", "") == "running";
  EXPECT_EQ(running, 1);  // the copies are left as they were

  // Finished, then set back to "approved" (its mark still holds): never again.
  ASSERT_TRUE(finish_approved_calls({{copied, std::nullopt}}, platform::unix_millis()));
  entries = stored();
  for (Json& e : entries) {
    if (e.value("id", "") == copied) e["status"] = "approved";
  }
  store(entries);
  auto again = claim_approved_calls();
  ASSERT_OK(again);
  EXPECT_TRUE(again->empty());
}

TEST_F(AppApprovalsTest, WithoutTheAppDataFolderNothingIsFiled) {
  std::filesystem::remove_all(app_dir());
  auto id = request_app_approval("blocked", "App", "t", Json::object());
  ASSERT_FALSE(id.ok());
  EXPECT_EQ(id.error().rfind("App-Approvals speichern: ", 0), 0u) << id.error();
  // Reading finds no file: an empty list, not an error.
  EXPECT_OK(get_app_approvals());
}

}  // namespace
}  // namespace tarvo::apps
