// Fetching the team policy from an address (a small HTTP server on 127.0.0.1 that the
// test starts) or a file, storing it in the state, and choosing the policy in force:
// the seven-day freshness with the clock moved by the test seam, and the fallback to the
// stored text when the source fails.
#include "core/team_policy_fetch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <csignal>
#include <map>
#include <mutex>
#include <thread>

#include "core/state_snapshot.h"
#include "platform/clock.h"
#include "tests/core/state_fixture.h"

namespace tarvo::core {
namespace {

using namespace std::chrono_literals;
using testing::json;
using testing::StateTest;

// Serves canned answers by path, and "/slow", whose body dribbles in while the test clock
// moves on past the body's limit.
class PolicyServer {
 public:
  struct Answer {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
  };

  PolicyServer() {
    // The server writes to connections that the client may already have dropped.
    std::signal(SIGPIPE, SIG_IGN);
    server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/json", [](size_t offset, httplib::DataSink& sink) {
        if (offset == 0) return sink.write("{\"team_name\": ", 14);
        // Let the client take in the first bytes, then time runs out while more dribble
        // in: the client gives up and the next write fails. A client that waited would
        // get the whole document after 30 rounds.
        std::this_thread::sleep_for(100ms);
        platform::advance_clock_for_testing(9s);
        if (offset < 14 + 30) return sink.write(" ", 1);
        bool written = sink.write("\"langsam\"}", 10);
        sink.done();
        return written;
      });
    });
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      auto it = answers_.find(req.path);
      if (it == answers_.end()) {
        res.status = 404;
        return;
      }
      res.status = it->second.status;
      res.set_content(it->second.body, it->second.content_type);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~PolicyServer() {
    server_.stop();
    thread_.join();
  }

  void answer(const std::string& path, Answer answer) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(answer);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::map<std::string, Answer> answers_;
};

class TeamPolicyFetchTest : public StateTest {
 protected:
  // The state file, with this process's cache emptied: a rewrite within one tick of the
  // file system's clock must not be mistaken for the old file.
  void put_state(const Json& state) {
    write_state(state);
    invalidate_state_cache();
  }
  std::string policy_file(const std::string& bytes) {
    std::string path = make_temp_dir("policy") + "/policy.json";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string team_of(const std::optional<TeamPolicy>& policy) {
    return policy ? policy->team_name : "<none>";
  }
  static std::string now_text() { return std::to_string(platform::unix_seconds()); }
  // A stored time written since `before`: a second may turn over while it is written.
  static void expect_written_since(const Json& time, int64_t before) {
    const int64_t after = platform::unix_seconds();
    bool within = false;
    for (int64_t t = before; t <= after && !within; ++t) within = time == std::to_string(t);
    EXPECT_TRUE(within) << time << " not in " << before << ".." << after;
  }

  PolicyServer server_;
};

TEST_F(TeamPolicyFetchTest, AddressAnswers) {
  struct Case {
    const char* name;
    PolicyServer::Answer answer;
    const char* team;  // what fetch_team_policy gives
    const char* cached;  // "policy_cache" afterwards
  };
  const std::string stored = R"({"team_name": "alt"})";
  const Case cases[] = {
      {"200", {200, "application/json", R"({"team_name": "neu"})"}, "neu", R"({"team_name": "neu"})"},
      {"204 is a success too", {204, "application/json", ""}, "<none>", R"({"team_name": "alt"})"},
      // An error page is no policy: the stored one stays in force.
      {"404 with a JSON body", {404, "application/json", "{}"}, "<none>", R"({"team_name": "alt"})"},
      {"500 with a JSON body", {500, "application/json", R"({"team_name": "fehler"})"}, "<none>",
       R"({"team_name": "alt"})"},
      {"Latin-1 body", {200, "application/json; charset=ISO-8859-1", "{\"team_name\": \"M\xFCller\"}"},
       "M\xC3\xBCller", "{\"team_name\": \"M\xC3\xBCller\"}"},
      {"UTF-8 mark is removed", {200, "application/json", "\xEF\xBB\xBF{\"team_name\": \"bom\"}"}, "bom",
       R"({"team_name": "bom"})"},
      {"unreadable document", {200, "application/json", R"({"team_name": null})"}, "<none>",
       R"({"team_name": "alt"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string url = server_.url("/doc");
    server_.answer("/doc", c.answer);
    put_state(Json{{"policy_source", url}, {"policy_cache", stored}, {"policy_cache_time", "5"}});
    const int64_t before = platform::unix_seconds();
    EXPECT_EQ(team_of(fetch_team_policy(url)), c.team);
    Json state = state_json();
    EXPECT_EQ(state["policy_cache"], c.cached);
    // The time changes only with the document.
    if (std::string(c.cached) != stored) expect_written_since(state["policy_cache_time"], before);
    else EXPECT_EQ(state["policy_cache_time"], "5");
  }
}

TEST_F(TeamPolicyFetchTest, StalledBodyGivesUp) {
  const std::string url = server_.url("/slow");
  put_state(Json{{"policy_source", url}});
  EXPECT_EQ(fetch_team_policy(url), std::nullopt);
  EXPECT_FALSE(state_json().contains("policy_cache"));
}

TEST_F(TeamPolicyFetchTest, FileSources) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* team;
  };
  const Case cases[] = {
      {"UTF-8 document", "{\"team_name\": \"Datei\"}\n", "Datei"},
      {"byte-order mark", "\xEF\xBB\xBF{\"team_name\": \"Datei\"}", "<none>"},
      {"UTF-16 file", std::string("\xFF\xFE{\0}\0", 6), "<none>"},
      {"not UTF-8", "{\"team_name\": \"M\xFCller\"}", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = policy_file(c.bytes);
    put_state(Json{{"policy_source", path}});
    const int64_t before = platform::unix_seconds();
    EXPECT_EQ(team_of(fetch_team_policy(path)), c.team);
    Json state = state_json();
    if (std::string(c.team) == "<none>") {
      EXPECT_FALSE(state.contains("policy_cache"));
    } else {
      EXPECT_EQ(state["policy_cache"], c.bytes);  // stored exactly, line end included
      expect_written_since(state["policy_cache_time"], before);
    }
  }
  // A missing file, and an address in capital letters (read as a file name).
  put_state(Json::object());
  EXPECT_EQ(fetch_team_policy(root() + "/nichts.json"), std::nullopt);
  server_.answer("/doc", {200, "application/json", "{}"});
  std::string shouting = server_.url("/doc");
  shouting.replace(0, 4, "HTTP");
  EXPECT_EQ(fetch_team_policy(shouting), std::nullopt);
}

TEST_F(TeamPolicyFetchTest, CacheIsWrittenOnlyForTheSourceInForce) {
  const std::string path = policy_file(R"({"team_name": "alt"})");
  // The user switched to another source while this fetch ran: the policy is answered,
  // but it must not serve as the new source's cache for a week.
  put_state(Json{{"policy_source", "https://example.invalid/neu.json"}, {"policy_cache", ""},
                 {"policy_cache_time", "0"}});
  EXPECT_EQ(team_of(fetch_team_policy(path)), "alt");
  EXPECT_EQ(state_json()["policy_cache"], "");
  EXPECT_EQ(state_json()["policy_cache_time"], "0");

  // Without a state file nothing is created.
  std::filesystem::remove(state_path());
  EXPECT_EQ(team_of(fetch_team_policy(path)), "alt");
  EXPECT_FALSE(std::filesystem::exists(state_path()));
}

TEST_F(TeamPolicyFetchTest, NoSourceNoPolicy) {
  const std::string fresh_cache = R"({"allow_write": false})";
  for (const Json& state : {Json{{"policy_cache", fresh_cache}, {"policy_cache_time", now_text()}},
                            Json{{"policy_source", ""}, {"policy_cache", fresh_cache}, {"policy_cache_time", now_text()}},
                            Json{{"policy_source", 5}, {"policy_cache", fresh_cache}, {"policy_cache_time", now_text()}}}) {
    SCOPED_TRACE(to_compact_json(state));
    put_state(state);
    EXPECT_EQ(effective_team_policy(), std::nullopt);
  }
  std::filesystem::remove(state_path());
  invalidate_state_cache();
  EXPECT_EQ(effective_team_policy(), std::nullopt);
}

// The stored document is fresh for 604,799 seconds and stale at 604,800. The stored time
// is "now" and the test clock is moved on; a run in which the real clock ticked between
// writing and asking is repeated, so the age is exactly the one intended.
TEST_F(TeamPolicyFetchTest, FreshnessBoundary) {
  const std::string source = policy_file(R"({"team_name": "Quelle"})");
  int64_t fetched_after = 0;
  for (int64_t age : {int64_t{604'799}, int64_t{604'800}}) {
    SCOPED_TRACE(age);
    std::string team;
    for (int attempt = 0; attempt < 5; ++attempt) {
      const int64_t stored = platform::unix_seconds();
      put_state(Json{{"policy_source", source},
                     {"policy_cache", R"({"team_name": "Cache"})"},
                     {"policy_cache_time", std::to_string(stored)}});
      platform::advance_clock_for_testing(std::chrono::seconds(age));
      fetched_after = platform::unix_seconds();
      team = team_of(effective_team_policy());
      if (platform::unix_seconds() == stored + age) break;
    }
    EXPECT_EQ(team, age < kPolicyCacheSeconds ? "Cache" : "Quelle");
  }
  // The fetch stored the source's document with the time of the fetch.
  EXPECT_EQ(state_json()["policy_cache"], R"({"team_name": "Quelle"})");
  expect_written_since(state_json()["policy_cache_time"], fetched_after);
}

TEST_F(TeamPolicyFetchTest, StoredTimesAndFallback) {
  const std::string working = policy_file(R"({"team_name": "Quelle"})");
  const std::string failing = root() + "/fehlt.json";
  const std::string cache = R"({"team_name": "Cache"})";
  const std::string future = std::to_string(platform::unix_seconds() + 1000);
  struct Case {
    const char* name;
    Json time;  // "policy_cache_time"; null: left out
    std::string cache;
    bool source_works;
    const char* team;
  };
  const Case cases[] = {
      {"fresh", now_text(), cache, true, "Cache"},
      {"fresh with a plus sign", "+" + now_text(), cache, true, "Cache"},
      {"in the future counts as age 0", future, cache, true, "Cache"},
      {"stale, source works", "1", cache, true, "Quelle"},
      {"stale, source fails: the old text serves", "1", cache, false, "Cache"},
      {"trailing space never fresh", now_text() + " ", cache, true, "Quelle"},
      {"trailing space, source fails", now_text() + " ", cache, false, "Cache"},
      {"time as a JSON number never fresh", Json(platform::unix_seconds()), cache, true, "Quelle"},
      {"no time", Json(), cache, true, "Quelle"},
      {"no time, source fails", Json(), cache, false, "Cache"},
      {"fresh but unreadable cache", now_text(), "{\"team_name\": null}", true, "Quelle"},
      {"unreadable cache, source fails", "1", "{\"team_name\": null}", false, "<none>"},
      // What set_policy_source leaves: the next call fetches, and without the source
      // there is no policy.
      {"reset by a new source", "0", "", false, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json state{{"policy_source", c.source_works ? working : failing}, {"policy_cache", c.cache}};
    if (!c.time.is_null()) state["policy_cache_time"] = c.time;
    put_state(state);
    EXPECT_EQ(team_of(effective_team_policy()), c.team);
  }
}

// A failed fetch is not repeated for 60 seconds: the stored text serves meanwhile, even
// once the source answers again; another source, or the minute passing, asks again.
TEST_F(TeamPolicyFetchTest, FailedFetchIsRememberedForAMinute) {
  const std::string source = root() + "/spaeter.json";
  const std::string other = policy_file(R"({"team_name": "Andere"})");
  put_state({{"policy_source", source}, {"policy_cache", R"({"team_name": "Cache"})"}, {"policy_cache_time", "1"}});
  EXPECT_EQ(team_of(effective_team_policy()), "Cache");  // the source is missing: fails
  std::ofstream(source, std::ios::binary) << R"({"team_name": "Quelle"})";
  EXPECT_EQ(team_of(effective_team_policy()), "Cache");  // not asked again yet
  platform::advance_clock_for_testing(59s);
  EXPECT_EQ(team_of(effective_team_policy()), "Cache");

  // Another source is asked at once.
  put_state({{"policy_source", other}, {"policy_cache", R"({"team_name": "Cache"})"}, {"policy_cache_time", "1"}});
  EXPECT_EQ(team_of(effective_team_policy()), "Andere");

  put_state({{"policy_source", source}, {"policy_cache", R"({"team_name": "Cache"})"}, {"policy_cache_time", "1"}});
  forget_policy_fetch_failure_for_testing();
  std::filesystem::remove(source);
  EXPECT_EQ(team_of(effective_team_policy()), "Cache");
  std::ofstream(source, std::ios::binary) << R"({"team_name": "Quelle"})";
  platform::advance_clock_for_testing(60s);
  EXPECT_EQ(team_of(effective_team_policy()), "Quelle");  // a minute later it is asked again
  // The desktop's reload asks the source whatever this process remembers.
  EXPECT_EQ(team_of(fetch_team_policy(source)), "Quelle");
}

}  // namespace
}  // namespace tarvo::core
