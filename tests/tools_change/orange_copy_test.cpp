// The orange copy's green level is recorded before anything of the copy is written: every
// tool that writes a copy, with the state lock held by another process and with the state
// write failing, answers why, writes nothing and leaves no copy (or an earlier copy as it
// was) and no level behind. A copy whose content cannot be written, or whose server dies
// while it is written, is not left either.
#include "tools_change/orange_copy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>

#include "core/base64.h"
#include "platform/files.h"
#include "tests/support/child_processes.h"
#include "tests/support/state_write_faults.h"
#include "tests/tools_change/item_fixture.h"
#include "tools_change/chunk_sessions.h"
#include "tools_change/copy_and_create.h"
#include "tools_change/patch_text.h"
#include "tools_change/prepare_for_editing.h"
#include "tools_change/save_file.h"
#include "tools_change/save_file_chunked.h"
#include "tools_change/write_file.h"

namespace tarvo::tools_change {
namespace {

using core::Json;
namespace fs = std::filesystem;

class OrangeCopyTest : public testing::ItemTest {
 protected:
  // Each call starts without chunk sessions, and leaves none behind.
  void TearDown() override {
    reset_chunk_sessions_for_testing();
    ItemTest::TearDown();
  }
  std::string at(const std::string& relative) const { return dir_ + "/" + relative; }
};

enum class Fault { kLockHeldElsewhere, kStateWriteFails };

TEST_F(OrangeCopyTest, ACopyWhoseLevelCannotBeRecordedIsNeitherMadeNorWritten) {
  struct Tool {
    const char* name;
    std::function<std::string(const std::string& original)> call;
    // How the tool answers open_orange_copy's error text.
    std::function<std::string(const std::string& error, const std::string& original, const std::string& copy)> answer;
  };
  const auto as_error = [](const std::string& error, const std::string&, const std::string&) { return "-32004 " + error; };
  const Tool tools[] = {
      {"write_file", [](const std::string& p) { return run(handle_write_file, "write_file", {{"path", p}, {"content", "NEU"}}); },
       [](const std::string& error, const std::string& original, const std::string& copy) {
         return "\u26a0 Konnte Original nicht zu Orange-Kopie kopieren: " + original + " -> " + copy + ": " + error;
       }},
      {"save_file", [](const std::string& p) { return run(handle_save_file, "save_file", {{"path", p}, {"content", "NEU"}}); },
       as_error},
      {"save_file_chunked",
       [](const std::string& p) {
         return run(handle_save_file_chunked, "save_file_chunked",
                    {{"path", p}, {"session_id", "s"}, {"chunk_index", 0}, {"total_chunks", 1}, {"chunk", core::base64_encode("NEU")}});
       },
       as_error},
      {"patch_text",
       [](const std::string& p) { return run(handle_patch_text, "patch_text", {{"path", p}, {"search", "ALT"}, {"replace", "NEU"}}); },
       as_error},
      {"prepare_for_editing",
       [](const std::string& p) { return run(handle_prepare_for_editing, "prepare_for_editing", {{"path", p}}); }, as_error},
      {"copy_file", [](const std::string& p) { return run(handle_copy_file, "copy_file", {{"path", p}}); }, as_error},
  };
  const struct {
    Fault fault;
    const char* error;  // open_orange_copy's text
  } faults[] = {
      {Fault::kLockHeldElsewhere, ""},
      {Fault::kStateWriteFails, "Kopie nicht eingetragen, nichts geschrieben: Schreibfehler: simulated I/O failure"},
  };
  const std::string original = at("o.txt");
  const std::string copy = at("o_Kopie.txt");
  for (const Tool& tool : tools) {
    for (const auto& f : faults) {
      // A first copy, and a copy made before by the same tool, which must keep its bytes.
      for (const bool made_before : {false, true}) {
        SCOPED_TRACE(std::string(tool.name) + (f.fault == Fault::kLockHeldElsewhere ? " lock" : " write") +
                     (made_before ? " earlier copy" : ""));
        fs::remove(copy);
        reset_chunk_sessions_for_testing();
        put("o.txt", "ALT");
        levels({{dir_, "green"}, {original, "orange"}});
        if (made_before) {
          ASSERT_EQ(tool.call(original).find("-32"), std::string::npos);
          ASSERT_TRUE(fs::exists(copy));
          std::ofstream(copy, std::ios::trunc) << "FRUEHER";
          reset_chunk_sessions_for_testing();
        }
        const Json levels_before = stored_levels();
        std::string answer;
        std::string error = f.error;
        if (f.fault == Fault::kLockHeldElsewhere) {
          testing::StateLockHeldElsewhere held(app_dir());
          answer = tool.call(original);
          error = "Kopie nicht erstellt: " + testing::kStateLockHeldText;
        } else {
          testing::StateWritesFail failing(state_path());
          answer = tool.call(original);
        }
        EXPECT_EQ(answer, tool.answer(error, original, copy));
        EXPECT_EQ(testing::file_text(original), "ALT");
        EXPECT_EQ(testing::file_text(copy), made_before ? "FRUEHER" : "<missing>");
        EXPECT_EQ(stored_levels(), levels_before);
      }
    }
  }
}

// The copy's content cannot be written (the disk is full): each tool answers why, and no
// copy and no level is left, for a copy left empty would later pass for the original's
// content (an append to it would hold the AI's line alone). The next call makes the copy
// whole.
TEST_F(OrangeCopyTest, ACopyThatCannotBeFilledIsNotLeftBehind) {
  const std::string original = at("o.txt");
  const std::string copy = at("o_Kopie.txt");
  struct Tool {
    const char* name;
    std::function<std::string()> call;
    std::string answer;  // while the content cannot be written
    const char* filled;  // the copy after the next call
  };
  const std::string full = "simulated I/O failure";
  const Tool tools[] = {
      {"write_file append",
       [&] { return run(handle_write_file, "write_file", {{"path", original}, {"content", "NEU"}, {"mode", "append"}}); },
       "\u26a0 Konnte Original nicht zu Orange-Kopie kopieren: " + original + " -> " + copy + ": " + full, "ALTNEU"},
      {"save_file", [&] { return run(handle_save_file, "save_file", {{"path", original}, {"content", "NEU"}}); },
       "-32004 Speichern fehlgeschlagen: " + full + "\nDatei: " + copy, "NEU"},
      {"save_file_chunked",
       [&] {
         return run(handle_save_file_chunked, "save_file_chunked",
                    {{"path", original}, {"session_id", "s"}, {"chunk_index", 0}, {"total_chunks", 1},
                     {"chunk", core::base64_encode("NEU")}});
       },
       "-32004 Speichern (chunked) fehlgeschlagen: " + full + "\nDatei: " + copy, "NEU"},
      {"patch_text",
       [&] { return run(handle_patch_text, "patch_text", {{"path", original}, {"search", "ALT"}, {"replace", "NEU"}}); },
       "-32004 patch_text Schreiben (Text) fehlgeschlagen: " + full + "\nPfad: " + copy, "NEU"},
      {"prepare_for_editing", [&] { return run(handle_prepare_for_editing, "prepare_for_editing", {{"path", original}}); },
       "-32004 Kopie erstellen fehlgeschlagen: " + full + "\nDatei: " + copy, "ALT"},
      {"copy_file", [&] { return run(handle_copy_file, "copy_file", {{"path", original}}); },
       "-32004 Schreiben fehlgeschlagen: " + full + "\nDatei: " + copy, "ALT"},
  };
  for (const Tool& tool : tools) {
    SCOPED_TRACE(tool.name);
    fs::remove(copy);
    reset_chunk_sessions_for_testing();
    put("o.txt", "ALT");
    levels({{dir_, "green"}, {original, "orange"}});
    const Json levels_before = stored_levels();
    // Whichever step writes the copy's bytes fails.
    platform::set_io_fault_for_testing([](std::string_view op, const std::string& path) {
      return (op == "write" || op == "scratch_write") && path.ends_with("/o_Kopie.txt");
    });
    const std::string answer = tool.call();
    platform::set_io_fault_for_testing(nullptr);
    EXPECT_EQ(answer, tool.answer);
    EXPECT_EQ(testing::file_text(copy), "<missing>");
    EXPECT_EQ(stored_levels(), levels_before);

    reset_chunk_sessions_for_testing();
    EXPECT_EQ(tool.call().find("-32"), std::string::npos);
    EXPECT_EQ(testing::file_text(copy), tool.filled);
    EXPECT_EQ(testing::file_text(original), "ALT");
  }
}

// The server ends (killed, as a client that quits may end it) while write_file makes the
// first copy: the next append works on a copy that holds the original's content.
TEST_F(OrangeCopyTest, AnAppendAfterAServerDiedMakingTheCopyKeepsTheOriginalsContent) {
  const std::string original = put("o.txt", "ALT");
  levels({{dir_, "green"}, {original, "orange"}});
  const auto append = [&] {
    return run(handle_write_file, "write_file", {{"path", original}, {"content", "NEU"}, {"mode", "append"}});
  };
  // Stopped as the copy's bytes are about to be written, however the copy is filled.
  testing::end_child_at(
      [](std::string_view op, const std::string& path) {
        return (op == "write" || op == "scratch_write") && path.ends_with("/o_Kopie.txt");
      },
      [&] { (void)append(); }, SIGKILL);

  EXPECT_EQ(append(), "✅ [append] (3 B)\nKopie: " + at("o_Kopie.txt"));
  EXPECT_EQ(testing::file_text(at("o_Kopie.txt")), "ALTNEU");
  EXPECT_EQ(testing::file_text(original), "ALT");
}

}  // namespace
}  // namespace tarvo::tools_change
