// The orange copy's green level is recorded before anything of the copy is written: every
// tool that writes a copy, with the state lock held by another process and with the state
// write failing, answers why, writes nothing and leaves no copy (or an earlier copy as it
// was) and no level behind.
#include "tools_change/orange_copy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/base64.h"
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

}  // namespace
}  // namespace tarvo::tools_change
