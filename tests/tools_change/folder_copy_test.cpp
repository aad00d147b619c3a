// Copying a folder for a move across file systems: the contents arrive, and a link inside
// the source never brings a red or outside file (or an endless loop) into the copy.
#include "tools_change/folder_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/state_snapshot.h"
#include "platform/files.h"
#include "platform/safe_open.h"
#include "tests/support/result_matchers.h"
#include "tests/tools_change/backup_fixture.h"

namespace tarvo::tools_change {
namespace {

namespace fs = std::filesystem;
using core::Json;

// Lays out real files below the test folder and runs the recursive folder copy on them, checking
// what arrives or how the refusal is worded. share() stores a state whose one item is the folder S
// and returns the snapshot the copy judges by, so "aussen" lies outside the share. copy() opens
// the source and the destination's parent and passes both handles on with their paths. The tests
// build the source first, then call share(), then copy().
class FolderCopy : public testing::BackupTest {
 protected:
  core::StateSnapshot share(const Json& permissions = Json::object()) {
    write_state({{"items", Json::array({{{"name", "S"}, {"path", at("S")}, {"kiActive", true}, {"type", "folder"}}})},
                 {"permissions", permissions}});
    auto snapshot = core::cached_state_snapshot();
    EXPECT_OK(snapshot);
    // ASSERT macros return without a value and cannot be used in a function that returns one, so a
    // failed load is recorded and an empty snapshot is handed back.
    return snapshot.ok() ? *snapshot : core::StateSnapshot{};
  }
  // Copies S/`from` to `to` (below the test folder) as the move does: the source and the
  // destination's folder opened first.
  Result<void> copy(const std::string& from, const std::string& to, const core::StateSnapshot& snapshot) {
    auto source = platform::open_file(at(from), platform::OpenFor::kReading);
    const fs::path target(at(to));
    // Makes only the parent: for "S/neu/ziel" that is S/neu, while "ziel" is left to the copy. A
    // missing destination after a refusal therefore shows that the copy made nothing.
    fs::create_directories(target.parent_path());
    auto folder = platform::open_file(target.parent_path().string(), platform::OpenFor::kReading);
    EXPECT_TRUE(source.ok() && folder.ok()) << from << " " << to;
    if (!source || !folder) return Error("not opened");
    return copy_folder_recursive(*source, at(from), *folder, target.filename().string(), at(to), snapshot);
  }
};

TEST_F(FolderCopy, CopiesEveryLevel) {
  make_file(at("S/quelle/a.txt"), "A");
  // The length is given because the string would otherwise end at its NUL, as "B".
  make_file(at("S/quelle/unter/b.bin"), std::string("B\0B", 3));
  fs::create_directories(at("S/quelle/leer"));
  make_link(at("S/quelle/a.txt"), at("S/quelle/verweis.txt"));  // a link inside the share is copied as content
  const auto snapshot = share();
  ASSERT_OK(copy("S/quelle", "S/neu/ziel", snapshot));
  EXPECT_EQ(read_text(at("S/neu/ziel/a.txt")), "A");
  EXPECT_EQ(read_text(at("S/neu/ziel/unter/b.bin")), std::string("B\0B", 3));
  EXPECT_TRUE(fs::is_directory(at("S/neu/ziel/leer")));
  // Looks at the entry itself; the read below would follow a link and find "A" as well.
  EXPECT_FALSE(fs::is_symlink(at("S/neu/ziel/verweis.txt")));
  EXPECT_EQ(read_text(at("S/neu/ziel/verweis.txt")), "A");
  EXPECT_EQ(read_text(at("S/quelle/a.txt")), "A");  // the source stays
}

TEST_F(FolderCopy, StopsAtWhatMayNotBeCopied) {
  make_file(at("aussen/geheim.txt"), "GEHEIM");
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string want_prefix;
  };
  // The loop must be refused at the link itself, not at a deeper repetition such as
  // schleife/schleife.
  const Case cases[] = {
      {"link out", [this] { make_link(at("aussen/geheim.txt"), at("S/q/geheim.txt")); },
       "read " + at("S/q/geheim.txt") + ": Zugriff verweigert"},
      {"red file", [this] { make_file(at("S/q/rot.txt"), "rot"); },
       "read " + at("S/q/rot.txt") + ": Zugriff verweigert"},
      {"protected name", [this] { make_file(at("S/q/id_rsa"), "KEY"); },
       "read " + at("S/q/id_rsa") + ": Zugriff verweigert"},
      {"loop", [this] { make_link(at("S/q"), at("S/q/schleife")); },
       "readdir " + at("S/q/schleife") + ": Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    // Each case starts with an S/q that holds just its own offending entry; aussen lies beside S
    // and survives.
    fs::remove_all(at("S"));
    fs::create_directories(at("S/q"));
    c.arrange();
    const auto snapshot = share({{at("S/q/rot.txt"), "red"}});
    Result<void> copied = copy("S/q", "S/z", snapshot);
    ASSERT_FALSE(copied.ok()) << c.name;
    EXPECT_TRUE(copied.error().starts_with(c.want_prefix)) << c.name << ": " << copied.error();
    // Refused before anything was made, so nothing of it (least of all GEHEIM) arrived.
    EXPECT_FALSE(fs::exists(at("S/z"))) << c.name;
  }
}

TEST_F(FolderCopy, FailsBeforeReadingWhenTheDestinationCannotBeMade) {
  make_file(at("S/q/a.txt"), "A");
  const auto snapshot = share();
  bool read = false;
  // Returning true makes the operation fail. The flag stays set once a read was seen, so a single
  // read ahead of the failed mkdir would show.
  platform::set_io_fault_for_testing([&](std::string_view op, const std::string& path) {
    read = read || op == "read";
    return op == "mkdir" && path.ends_with("/z");
  });
  Result<void> copied = copy("S/q", "S/z", snapshot);
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(copied.error(), "mkdir " + at("S/z") + ": simulated I/O failure");
  EXPECT_FALSE(read);
  // Cleared before the next copy, whose target also ends in "/z" and would otherwise meet the
  // simulated failure instead of the refusal.
  platform::set_io_fault_for_testing(nullptr);

  // The helper makes aussen and can open it, so what refuses here is the copy's own check of the
  // destination against the share.
  Result<void> outside = copy("S/q", "aussen/z", snapshot);
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error(), "mkdir " + at("aussen/z") + ": Zugriff verweigert (gesperrt oder ausserhalb der Freigabe)");
}

}  // namespace
}  // namespace tarvo::tools_change
