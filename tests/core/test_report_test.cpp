// The test report's view of the state: items as stored and the visible-file count, or the
// loader's error; and the report the entry prints from it.
#include "core/test_report.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/core/access_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::core {
namespace {

using testing::AccessTest;
using testing::json;

class TestReportTest : public AccessTest {};

TEST_F(TestReportTest, ItemsAndVisibleFiles) {
  // Two of the four files count: docs/a.txt and docs/sub/b.txt. The one under .git has an ignored
  // name, and off/c.txt lies in an item switched off by kiActive.
  const std::string base = tree();
  make_file(base + "/docs/a.txt");
  make_file(base + "/docs/sub/b.txt");
  make_file(base + "/docs/.git/config");
  make_file(base + "/off/c.txt");
  write_state(json(R"({"items":[
      {"type":"folder","name":"Docs","path":")" + base + R"(/docs"},
      {"type":"folder","name":"Off","path":")" + base + R"(/off","kiActive":false}]})"));

  ModeRunners runners;
  runners.load_test_report = [] { return load_test_report(); };
  std::ostringstream out;
  EXPECT_EQ(run_entry({"tarvo", "--mcp-test"}, runners, out), 0);
  // The whole output is compared, so wording and line breaks count too. Both items are listed,
  // "[+]" for Docs, which has no kiActive and so counts as active, and "[-]" for Off.
  EXPECT_EQ(out.str(), "Tarvo MCP - Test mode\nRoot-Ordner: 2\n  [+] Docs (" + base + "/docs)\n  [-] Off (" + base +
                           "/off)\nFreigegebene Dateien: 2\nTip: use --mcp for the actual server.\n");
}

TEST_F(TestReportTest, LoaderErrorAndMissingFile) {
  write_app_file("tarvo-state.json", "{nope");
  Result<TestReportView> view = load_test_report();
  ASSERT_FALSE(view.ok());
  // Only the prefix is compared; what follows it may vary without failing the test.
  EXPECT_TRUE(view.error().starts_with("JSON-Fehler in tarvo-state.json: ")) << view.error();

  // Without a state file the loader succeeds with an empty view, unlike the malformed file above.
  std::filesystem::remove(state_path());
  view = load_test_report();
  ASSERT_OK(view);
  EXPECT_TRUE(view->items.empty());
  EXPECT_EQ(view->visible_files, 0u);
}

}  // namespace
}  // namespace tarvo::core
