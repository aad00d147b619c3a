// The pending-deletes list as other programs and our own processes read it: the stored
// bytes, what a damaged or foreign file gives, and no request lost while several
// processes file at once.
#include "tools_change/pending_deletes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <set>

#include "tests/support/app_data_fixture.h"
#include "tests/support/child_processes.h"
#include "tests/support/result_matchers.h"

namespace tarvo::tools_change {
namespace {

// Gives each test access to the stored list in the app's data folder, so the raw file can be
// compared with what the load and change functions return.
class PendingDeletesTest : public testing::AppDataTest {
 protected:
  std::string list_path() const { return app_dir() + "/pending-deletes.json"; }
};

// Only id and path vary between the tests. The other texts are fixed, and "shown" stays empty, as
// in a request without a record of what it showed.
PendingDeleteRequest request(std::string id, std::string path) {
  return {std::move(id), std::move(path), "a.txt", "12 B", "13.06.2026 14:25:01", "KI-App"};
}

// Saves each list, compares the file as raw text and loads it again. The byte comparison fixes
// indentation, member order and escaping, which a round trip alone would not notice.
TEST_F(PendingDeletesTest, WritesTheListByteForByte) {
  struct Case {
    const char* name;
    std::vector<PendingDeleteRequest> list;
    std::string bytes;
  };
  const Case cases[] = {
      {"none", {}, "[]"},
      // Backslashes and quotes are escaped, "/" and umlauts are not; members keep their
      // declared order, not the alphabetical one.
      {"one",
       {request("del_20260613_142501_087", "C:\\Daten\\\"Ü\"/a.txt")},
       "[\n  {\n    \"id\": \"del_20260613_142501_087\",\n    \"path\": \"C:\\\\Daten\\\\\\\"Ü\\\"/a.txt\",\n"
       "    \"file_name\": \"a.txt\",\n    \"file_size\": \"12 B\",\n    \"requested_at\": \"13.06.2026 14:25:01\",\n"
       "    \"requester\": \"KI-App\"\n  }\n]"},
      {"two",
       {request("del_1", "/s/a.txt"), request("del_2", "/s/b")},
       "[\n  {\n    \"id\": \"del_1\",\n    \"path\": \"/s/a.txt\",\n    \"file_name\": \"a.txt\",\n"
       "    \"file_size\": \"12 B\",\n    \"requested_at\": \"13.06.2026 14:25:01\",\n    \"requester\": \"KI-App\"\n"
       "  },\n  {\n    \"id\": \"del_2\",\n    \"path\": \"/s/b\",\n    \"file_name\": \"a.txt\",\n"
       "    \"file_size\": \"12 B\",\n    \"requested_at\": \"13.06.2026 14:25:01\",\n    \"requester\": \"KI-App\"\n"
       "  }\n]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_OK(save_pending_deletes(c.list));
    EXPECT_EQ(read_text(list_path()), c.bytes);
    auto loaded = load_pending_deletes();
    ASSERT_OK(loaded);
    EXPECT_EQ(*loaded, c.list);
  }
  // What the request showed follows the six texts on one line; the pages never see it.
  PendingDeleteRequest shown = request("del_1", "/s/a.txt");
  // The inode is the largest unsigned 64-bit value, and the times lie far above 2^53. Going
  // through a signed number or a double would change their digits.
  shown.shown = platform::EntryFingerprint{platform::EntryType::kFile, 2049, 18446744073709551615ull, 1760000000123456789,
                                           12, 1760000000987654321, 0};
  ASSERT_OK(save_pending_deletes({shown}));
  EXPECT_EQ(read_text(list_path()),
            "[\n  {\n    \"id\": \"del_1\",\n    \"path\": \"/s/a.txt\",\n    \"file_name\": \"a.txt\",\n"
            "    \"file_size\": \"12 B\",\n    \"requested_at\": \"13.06.2026 14:25:01\",\n    \"requester\": \"KI-App\",\n"
            "    \"shown\": {\"kind\":\"file\",\"device\":2049,\"inode\":18446744073709551615,\"birth_ns\":1760000000123456789,"
            "\"size\":12,\"modified_ns\":1760000000987654321,\"entries\":0}\n  }\n]");
  // The comparison includes the fingerprint, so each of the large numbers has to come back
  // exactly.
  EXPECT_EQ(*load_pending_deletes(), std::vector<PendingDeleteRequest>{shown});
  // get_pending_deletes gives the text meant for the pages. The record is in the file at this
  // moment and must be left out of that text.
  EXPECT_EQ(get_pending_deletes()->find("shown"), std::string::npos);

  // The same request gives two layouts: indented in the file, one line without spaces for the
  // pages. The quotes in the path show that the second one is escaped too.
  ASSERT_OK(save_pending_deletes({request("del_1", "/s/\"x\"")}));
  EXPECT_EQ(*get_pending_deletes(),
            "[{\"id\":\"del_1\",\"path\":\"/s/\\\"x\\\"\",\"file_name\":\"a.txt\",\"file_size\":\"12 B\","
            "\"requested_at\":\"13.06.2026 14:25:01\",\"requester\":\"KI-App\"}]");
}

TEST_F(PendingDeletesTest, ReadsWhatOthersLeftBehind) {
  // The six required members without the surrounding braces, so that cases can append a further
  // member before closing the object.
  const std::string members =
      R"("id":"d","path":"/p","file_name":"p","file_size":"--","requested_at":"t","requester":"KI-App")";
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nothing: no file
    // For errors only the beginning is given, and the comparison is cut to that length. The
    // parser's own wording after "Pending-Deletes JSON: " may therefore vary.
    std::string outcome;                 // the number of requests, or the start of the error
  };
  const Case cases[] = {
      {"no file", std::nullopt, "0"},
      {"empty", "", "0"},
      {"only white space", " \n\t ", "0"},
      {"a further member is dropped", "[{" + members + R"(,"extra":true}])", "1"},
      {"not JSON", "[{", "Pending-Deletes JSON: "},
      {"not an array", "{}", "Pending-Deletes JSON: invalid type: map, expected a sequence"},
      {"an element that is no object", "[1]",
       "Pending-Deletes JSON: invalid type: integer `1`, expected struct PendingDeleteRequest"},
      {"a member missing", R"([{"id":"d"}])", "Pending-Deletes JSON: missing field `path`"},
      {"a member of another kind", R"([{"id":"d","path":5}])",
       "Pending-Deletes JSON: invalid type: integer `5`, expected a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the previous case left, since the "no file" case writes nothing itself.
    std::remove(list_path().c_str());
    if (c.content) write_app_file("pending-deletes.json", *c.content);
    auto loaded = load_pending_deletes();
    std::string outcome = loaded.ok() ? std::to_string(loaded->size()) : loaded.error();
    EXPECT_EQ(outcome.substr(0, c.outcome.size()), c.outcome);
    if (loaded.ok() && !loaded->empty()) {
      // Saves what was loaded, to show that an unknown member does not survive a load followed by
      // a save.
      ASSERT_OK(save_pending_deletes(*loaded));
      EXPECT_EQ(read_text(list_path()).find("extra"), std::string::npos);
    }
  }
  // A request's record of what it showed: kept when whole, else the request stays
  // without one (it can then be rejected, not confirmed) and the list still loads.
  const struct {
    const char* name;
    std::string shown;
    // False means the record is absent as a whole. A missing inode, an unknown kind or a number
    // given as text drops all of it, not just the one member; only the birth time may be left out.
    bool kept;
  } records[] = {
      {"a folder", R"({"kind":"folder","device":1,"inode":2,"size":0,"modified_ns":0,"entries":3})", true},
      {"no birth time", R"({"kind":"file","device":1,"inode":2,"size":4,"modified_ns":5,"entries":0})", true},
      {"an unknown kind", R"({"kind":"pipe","device":1,"inode":2,"size":0,"modified_ns":0,"entries":0})", false},
      {"a member missing", R"({"kind":"file","device":1,"size":4,"modified_ns":5,"entries":0})", false},
      {"a number as text", R"({"kind":"file","device":"1","inode":2,"size":4,"modified_ns":5,"entries":0})", false},
      {"not an object", R"("file")", false},
  };
  for (const auto& r : records) {
    SCOPED_TRACE(r.name);
    write_app_file("pending-deletes.json", "[{" + members + R"(,"shown":)" + r.shown + "}]");
    auto loaded = load_pending_deletes();
    // The damaged record must not turn into an error for the list, or one bad entry would hide all
    // the other requests.
    ASSERT_OK(loaded);
    ASSERT_EQ(loaded->size(), 1u);
    EXPECT_EQ((*loaded)[0].shown.has_value(), r.kept);
  }

  // A damaged file is never replaced by a change: the change fails with the reader's text.
  write_app_file("pending-deletes.json", "[{");
  bool asked = false;
  // The list cannot be loaded, so the callback must not run. Given an empty list instead, it would
  // return true and the damaged file would be overwritten.
  auto changed = change_pending_deletes([&](std::vector<PendingDeleteRequest>&) -> Result<bool> {
    asked = true;
    return true;
  });
  EXPECT_FALSE(changed.ok());
  EXPECT_FALSE(asked);
  EXPECT_EQ(read_text(list_path()), "[{");
}

// Each change loads the list, adds one entry and saves it. If two processes did this on the same
// old state, the later save would drop the other's entry, so the whole sequence must exclude other
// processes.
TEST_F(PendingDeletesTest, ProcessesFilingAtOnceLoseNoRequest) {
  constexpr int kProcesses = 2;
  constexpr int kEach = 50;
  testing::run_in_child_processes(kProcesses, [](int p) {
    for (int i = 0; i < kEach; ++i) {
      auto filed = change_pending_deletes([&](std::vector<PendingDeleteRequest>& list) -> Result<bool> {
        // Process and counter together make each id unique, from del_0_0 to del_1_49.
        list.push_back(request("del_" + std::to_string(p) + "_" + std::to_string(i), "/s/x"));
        return true;
      });
      // _exit ends the child at once, without running exit handlers that belong to the test
      // program.
      if (!filed.ok()) _exit(1);
    }
  });
  auto loaded = load_pending_deletes();
  ASSERT_OK(loaded);
  std::set<std::string> ids;
  for (const PendingDeleteRequest& r : *loaded) ids.insert(r.id);
  EXPECT_EQ(loaded->size(), size_t{kProcesses * kEach});
  // The size alone could hide a loss: 99 different requests with one stored twice also count 100.
  // Only 100 distinct ids show that each request arrived.
  EXPECT_EQ(ids.size(), size_t{kProcesses * kEach});
}

}  // namespace
}  // namespace tarvo::tools_change
