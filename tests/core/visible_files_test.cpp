// collect_visible_files and walk_visible_files on a real temporary tree: items of every
// kind, ignored and excluded names, levels that do not prune, and links: a cycle ends the
// walk, a link inside the shared folder is followed, links that lead out are not listed.
// for_each_visible_file's opener: a file is read only as it was listed, whatever is put
// in its place meanwhile, a folder swapped for a link mid-walk is not followed, and a
// visit can end the walk.
#include "core/visible_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/safe_open.h"
#include "tests/core/access_fixture.h"

namespace tarvo::core {

void PrintTo(const VisibleFile& file, std::ostream* os) { *os << "{" << file.path << ", " << file.level << "}"; }

namespace {

using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
using testing::AccessTest;
using testing::json;

class VisibleFilesTest : public AccessTest {
 protected:
  // base/share: the shared folder; base/outside: a folder next to it, not shared.
  void SetUp() override {
    AccessTest::SetUp();
    base_ = tree();
    share_ = base_ + "/share";
    make_file(share_ + "/a.txt");
    make_file(share_ + "/sub/b.txt");
    make_file(share_ + "/sub/deep/c.md");
    make_file(share_ + "/id_rsa");                // listed, red
    make_file(share_ + "/closed/d.txt");          // below a red folder: listed red
    make_file(share_ + "/private/e.txt");         // excluded folder
    make_file(share_ + "/.git/config");           // ignored names, with everything inside
    make_file(share_ + "/node_modules/x/index.js");
    make_file(share_ + "/run.log");
    make_file(share_ + "/~$draft.docx");
    make_file(base_ + "/outside/plan.txt");
  }

  Json state(const std::string& extra_items = "") const {
    return json(R"({"items":[{"type":"folder","name":"Share","path":")" + share_ + R"("})" + extra_items +
                R"(],"permissions":{")" + share_ + R"(":"green",")" + share_ + R"(/closed":"red"},
                "excluded":[")" + share_ + R"(/private"]})");
  }

  std::vector<VisibleFile> share_files(const std::string& prefix) const {
    return {{prefix + "/a.txt", Level::kGreen},
            {prefix + "/sub/b.txt", Level::kGreen},
            {prefix + "/sub/deep/c.md", Level::kGreen},
            {prefix + "/id_rsa", Level::kRed},
            {prefix + "/closed/d.txt", Level::kRed}};
  }

  std::string base_, share_;
};

TEST_F(VisibleFilesTest, ListsTheSharedTree) {
  const StateSnapshot snapshot = load(state());
  EXPECT_THAT(collect_visible_files(snapshot), UnorderedElementsAreArray(share_files(share_)));
}

TEST_F(VisibleFilesTest, ItemsOfEveryKind) {
  make_file(base_ + "/single/notes.md");
  make_file(base_ + "/off/hidden.txt");
  make_file(base_ + "/gone/x.txt");
  const std::string extra =
      R"(,{"type":"file","name":"Notes","path":")" + base_ + R"(/single/notes.md"},
         {"type":"folder","name":"Off","path":")" + base_ + R"(/off","kiActive":false},
         {"type":"folder","name":"Missing","path":")" + base_ + R"(/missing"},
         {"type":"folder","name":"Gone","path":")" + base_ + R"(/gone"},
         {"type":"folder","name":"Cloud","path":"gdrive://Folder/"},
         {"type":"folder","name":"Closed cloud","path":"dropbox://X"},
         {"type":"folder","name":"Cloud off","path":"onedrive://Aus","kiActive":false},
         {"type":"folder","name":"Cloud excluded","path":"onedrive:///Akten//Geheim/"})";
  Json s = state(extra);
  s["excluded"].push_back(base_ + "/gone");
  s["excluded"].push_back("onedrive://akten/GEHEIM");  // another spelling of the item's path
  s["permissions"]["onedrive://Aus"] = "green";
  s["permissions"]["onedrive://Akten"] = "green";
  s["permissions"]["gdrive://Folder"] = "teal";
  const StateSnapshot snapshot = load(s);

  std::vector<VisibleFile> expected = share_files(share_);
  expected.push_back({base_ + "/single/notes.md", Level::kYellow});  // the item path exactly as stored
  expected.push_back({"gdrive://Folder/", Level::kTeal});
  expected.push_back({"dropbox://X", Level::kRed});
  EXPECT_THAT(collect_visible_files(snapshot), UnorderedElementsAreArray(expected));
}

TEST_F(VisibleFilesTest, LinksInsideAreFollowedLinksOutAreNot) {
  make_link(share_ + "/sub", share_ + "/inside");           // stays inside: followed
  make_link("../outside", share_ + "/away");                 // folder outside
  make_link(base_ + "/outside/plan.txt", share_ + "/s.txt");  // file outside
  make_link("/etc", share_ + "/etc");
  make_link(base_ + "/nowhere/x.txt", share_ + "/dangling");   // leads out, to nothing
  make_link(share_ + "/missing.txt", share_ + "/broken");     // inside, to nothing: a file entry
  make_link("..", share_ + "/sub/up");                        // a cycle back to the share
  make_link(share_, share_ + "/sub/deep/loop");               // another one, absolute

  const StateSnapshot snapshot = load(state());
  std::vector<VisibleFile> expected = share_files(share_);
  expected.push_back({share_ + "/inside/b.txt", Level::kGreen});
  expected.push_back({share_ + "/inside/deep/c.md", Level::kGreen});
  expected.push_back({share_ + "/broken", Level::kGreen});
  EXPECT_THAT(collect_visible_files(snapshot), UnorderedElementsAreArray(expected));
}

// The walk asks the nearest-ancestor rule once per folder: every entry's level must still
// be the one the resolver gives for its path alone, each entry's own rules judged first.
TEST_F(VisibleFilesTest, EachEntryGetsTheLevelTheResolverGivesItsPath) {
  const std::string x = share_ + "/mixed";
  struct Row {
    std::string path;  // below `x`
    Level level;
  };
  const std::vector<Row> rows = {
      {"/plain.txt", Level::kOrange},          // the folder's level
      {"/own.txt", Level::kTeal},              // its own level before the folder's
      {"/Lower.txt", Level::kGreen},           // its own level, stored in lower case
      {"/secrets.json", Level::kRed},          // a protected name below an open folder
      {"/dropped.txt", Level::kRed},           // excluded on its own
      {"/deep/er/f.txt", Level::kGreen},       // the nearest of two levels above
      {"/deep/g.txt", Level::kTeal},
      {"/Upper/h.txt", Level::kTeal},          // a folder's level stored in lower case
      {"/back/i.txt", Level::kYellow},         // a folder's level stored with backslashes
      {"/\xC3\x84rger/j.txt", Level::kRed},     // a name beyond ASCII, level stored in lower case
      {"/w\\x.txt", Level::kOrange},           // a backslash in a name: not joined plainly
      {"/inner/k.txt", Level::kYellow},        // a shared item without a level inside the folder
      {"/inner/sub/l.txt", Level::kGreen},
      {"/p/q/m.txt", Level::kRed},             // a folder's twin "p\q" is red
      {"/p/q/own.txt", Level::kRed},           // its own green lifts not its twin's red
      {"/p/n.txt", Level::kOrange},            // beside the twin's place
  };
  for (const Row& row : rows) make_file(x + row.path);
  // The temporary folder's name may hold capitals: lower-case keys are lower-cased whole.
  std::string lx = x;
  std::transform(lx.begin(), lx.end(), lx.begin(), [](unsigned char c) { return std::tolower(c); });
  Json s = state(R"(,{"type":"folder","name":"Inner","path":")" + x + R"(/inner"})");
  s["permissions"][x] = "orange";
  s["permissions"][x + "/own.txt"] = "teal";
  s["permissions"][lx + "/lower.txt"] = "green";
  s["permissions"][x + "/deep/er"] = "green";
  s["permissions"][x + "/deep"] = "teal";
  s["permissions"][lx + "/upper"] = "teal";
  std::string back = x + "/back";
  std::replace(back.begin(), back.end(), '/', '\\');
  s["permissions"][back] = "yellow";
  s["permissions"][lx + "/\xC3\xA4rger"] = "red";
  s["permissions"][x + "/inner/sub"] = "green";
  s["permissions"][x + "/p\\q"] = "red";
  s["permissions"][x + "/p/q/own.txt"] = "green";
  s["excluded"].push_back(x + "/dropped.txt");
  const StateSnapshot snapshot = load(s);

  std::vector<VisibleFile> expected = share_files(share_);
  for (const Row& row : rows) {
    if (row.path != "/dropped.txt") expected.push_back({x + row.path, row.level});
  }
  // The inner item is walked once more as an item of its own.
  expected.push_back({x + "/inner/k.txt", Level::kYellow});
  expected.push_back({x + "/inner/sub/l.txt", Level::kGreen});
  const std::vector<VisibleFile> listed = collect_visible_files(snapshot);
  EXPECT_THAT(listed, UnorderedElementsAreArray(expected));
  for (const VisibleFile& file : listed) EXPECT_EQ(file.level, resolve_permission(file.path, snapshot)) << file.path;
}

TEST_F(VisibleFilesTest, AFolderLinkedInFromASecondActiveItemIsListed) {
  make_link(base_ + "/outside", share_ + "/away");
  const std::string extra = R"(,{"type":"folder","name":"Outside","path":")" + base_ + R"(/outside"})";
  const StateSnapshot snapshot = load(state(extra));
  std::vector<VisibleFile> expected = share_files(share_);
  // Judged also where it really lies, in the second item without a level: the stricter
  // Level::kYellow wins over the first item's Level::kGreen, so both names get one level.
  expected.push_back({share_ + "/away/plan.txt", Level::kYellow});
  expected.push_back({base_ + "/outside/plan.txt", Level::kYellow});
  EXPECT_THAT(collect_visible_files(snapshot), UnorderedElementsAreArray(expected));
}

// What is taken out stays out however the walk reaches it: through a folder link to an
// excluded folder, a folder link above an excluded file, a link to an excluded file, a
// shared item that is a link (the exclusion stored under the item's own spelling), and a
// shared single file that is a link to an excluded file.
TEST_F(VisibleFilesTest, AnExcludedPlaceStaysOutThroughLinks) {
  make_link(share_ + "/private", share_ + "/y");             // the excluded folder itself
  make_link(share_ + "/sub", share_ + "/inside");            // a folder holding an excluded file
  make_link("private/e.txt", share_ + "/e-link.txt");        // an excluded file
  make_file(base_ + "/real/q/z.txt");
  make_file(base_ + "/real/ok.txt");
  make_link(base_ + "/real", base_ + "/linked");              // a share that is a link
  make_link("q", base_ + "/real/y");
  make_link(share_ + "/private/e.txt", base_ + "/single.txt");  // a shared file that is a link
  Json s = state(R"(,{"type":"folder","name":"Linked","path":")" + base_ + R"(/linked"},
                    {"type":"file","name":"Single","path":")" + base_ + R"(/single.txt"})");
  s["excluded"].push_back(share_ + "/sub/deep/c.md");
  s["excluded"].push_back(base_ + "/linked/q");
  const StateSnapshot snapshot = load(s);

  std::vector<VisibleFile> expected = share_files(share_);
  expected.erase(expected.begin() + 2);  // sub/deep/c.md
  expected.push_back({share_ + "/inside/b.txt", Level::kGreen});
  expected.push_back({base_ + "/linked/ok.txt", Level::kYellow});
  EXPECT_THAT(collect_visible_files(snapshot), UnorderedElementsAreArray(expected));
}

TEST_F(VisibleFilesTest, WalkStartsOnlyInsideAnActiveItem) {
  make_link(base_ + "/outside", share_ + "/away");
  const StateSnapshot snapshot = load(state());
  std::vector<VisibleFile> out;
  walk_visible_files(share_ + "/away", snapshot, out);
  walk_visible_files(base_ + "/outside", snapshot, out);
  walk_visible_files(share_ + "/a.txt", snapshot, out);  // no folder
  walk_visible_files(share_ + "/none", snapshot, out);
  EXPECT_THAT(out, IsEmpty());

  // A trailing "/" on the folder gives no doubled separator.
  walk_visible_files(share_ + "/sub/", snapshot, out);
  EXPECT_THAT(out, UnorderedElementsAreArray(std::vector<VisibleFile>{{share_ + "/sub/b.txt", Level::kGreen},
                                                                      {share_ + "/sub/deep/c.md", Level::kGreen}}));
}

TEST_F(VisibleFilesTest, AFileReachedThroughTwoItemsIsListedTwice) {
  const std::string extra = R"(,{"type":"folder","name":"Sub","path":")" + share_ + R"(/sub"})";
  const StateSnapshot snapshot = load(state(extra));
  std::vector<VisibleFile> expected = share_files(share_);
  // The inner item stops inheritance: its files are yellow when reached through either.
  expected[1].level = expected[2].level = Level::kYellow;
  expected.push_back({share_ + "/sub/b.txt", Level::kYellow});
  expected.push_back({share_ + "/sub/deep/c.md", Level::kYellow});
  EXPECT_THAT(collect_visible_files(snapshot), UnorderedElementsAreArray(expected));
}

// What the opener of `target` gives when `swap` runs between the listing and the open,
// as the visit of `target` runs it: the content read, or why it was refused.
std::string open_after(const StateSnapshot& snapshot, const std::string& target, const std::function<void()>& swap) {
  std::string outcome = "not visited";
  for_each_visible_file(snapshot, [&](const std::string& path, const LazyLevel&, const VisibleFileOpener& open) {
    if (path != target) return true;
    swap();
    auto opened = open();
    if (const auto* denial = std::get_if<SharedFileDenial>(&opened)) {
      outcome = denial->reason == SharedFileRefusal::kRed       ? "red"
                : denial->reason == SharedFileRefusal::kOutside ? "outside"
                                                                 : "missing: " + denial->detail;
    } else {
      const auto& shared = std::get<OpenedSharedFile>(opened);
      outcome = std::string(shared.level.text()) + ": " + platform::read_opened_file(shared.file).value_or("unreadable");
    }
    return false;
  });
  return outcome;
}

TEST_F(VisibleFilesTest, AFileIsOpenedOnlyAsItWasListed) {
  std::ofstream(share_ + "/a.txt") << "listed";
  std::ofstream(share_ + "/id_rsa") << "key";
  std::ofstream(base_ + "/outside/plan.txt") << "outside";
  make_link(share_ + "/id_rsa", share_ + "/to-key");
  const std::string entry = share_ + "/a.txt";
  const StateSnapshot snapshot = load(state());
  const struct {
    const char* name;
    std::string target;
    std::function<void()> swap;
    std::string expected;
  } cases[] = {
      {"left as listed", entry, [] {}, "green: listed"},
      {"replaced by a link to a red file", entry,
       [&] {
         std::filesystem::remove(entry);
         make_link(share_ + "/id_rsa", entry);
       },
       "missing: Too many levels of symbolic links"},
      {"replaced by a link to a file outside every share", entry,
       [&] {
         std::filesystem::remove(entry);
         make_link(base_ + "/outside/plan.txt", entry);
       },
       "missing: Too many levels of symbolic links"},
      {"renamed over by a red file", entry,
       [&] {
         std::filesystem::copy_file(share_ + "/id_rsa", share_ + "/copy");
         std::filesystem::rename(share_ + "/copy", entry);
       },
       "missing: the file was replaced after it was listed"},
      {"replaced by a FIFO", entry,
       [&] {
         std::filesystem::remove(entry);
         ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
       },
       "missing: Not a regular file"},
      // Red as listed, and through a link inside the share: refused before anything opens.
      {"a red file", share_ + "/id_rsa", [] {}, "red"},
      {"a link to a red file", share_ + "/to-key", [] {}, "red"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(entry);
    std::ofstream(entry) << "listed";
    EXPECT_EQ(open_after(snapshot, c.target, c.swap), c.expected);
  }
}

TEST_F(VisibleFilesTest, AFolderSwappedForALinkMidWalkIsNotFollowed) {
  for (const char* name : {"f1", "f2", "f3", "f4", "f5"}) make_file(share_ + "/" + name + "/g.txt");
  const StateSnapshot snapshot = load(state());
  std::vector<std::string> visited;
  int swapped = 0;
  for_each_visible_file(snapshot, [&](const std::string& path, const LazyLevel&, const VisibleFileOpener&) {
    if (visited.empty()) {
      // Every top folder the walk is not inside yet now leads out of the share.
      for (const char* name : {"sub", "closed", "f1", "f2", "f3", "f4", "f5"}) {
        const std::string folder = share_ + "/" + name;
        if (path.starts_with(folder + "/")) continue;
        std::filesystem::rename(folder, base_ + "/moved-" + name);
        make_link(base_ + "/outside", folder);
        ++swapped;
      }
    }
    visited.push_back(path);
    return true;
  });
  EXPECT_GE(swapped, 6);  // all seven when the first file lies in the share itself
  for (const std::string& path : visited) EXPECT_FALSE(path.ends_with("/plan.txt")) << path;
}

TEST_F(VisibleFilesTest, AVisitEndsTheWalk) {
  const std::string extra = R"(,{"type":"folder","name":"Outside","path":")" + base_ + R"(/outside"})";
  const StateSnapshot snapshot = load(state(extra));
  int visits = 0;
  for_each_visible_file(snapshot, [&](const std::string&, const LazyLevel&, const VisibleFileOpener&) {
    ++visits;
    return visits < 2;
  });
  EXPECT_EQ(visits, 2);
}

}  // namespace
}  // namespace tarvo::core
