// The module boundary: a module loaded into an executable that exports its symbols the
// way `tarvo` does shares the executable's globals (one snapshot cache), and a module
// that cannot be loaded says why in German.
#include "platform/module_loader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/state_snapshot.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo {
namespace {

class ModuleTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    core::reset_state_for_testing();
  }
  void TearDown() override {
    core::reset_state_for_testing();
    AppDataTest::TearDown();
  }
};

TEST_F(ModuleTest, ModuleSeesTheExecutablesSnapshotCache) {
  write_state({{"shared_folders", core::Json::array()}});
  auto module = platform::load_module(TARVO_TEST_MODULE);
  ASSERT_OK(module);
  auto snapshot_fn = module->function("tarvo_test_module_snapshot");
  auto invalidate_fn = module->function("tarvo_test_module_invalidate");
  ASSERT_TRUE(snapshot_fn.ok() && invalidate_fn.ok());
  auto module_snapshot = reinterpret_cast<const void* (*)()>(*snapshot_fn);
  auto module_invalidate = reinterpret_cast<void (*)()>(*invalidate_fn);

  // Loaded by the executable first, then asked through the module: the same object.
  auto ours = core::shared_state_snapshot();
  ASSERT_OK(ours);
  EXPECT_EQ(module_snapshot(), static_cast<const void*>(ours->get()));

  // The module empties the cache; the executable loads afresh, and the module then sees
  // the executable's new snapshot.
  module_invalidate();
  auto fresh = core::shared_state_snapshot();
  ASSERT_OK(fresh);
  EXPECT_NE(fresh->get(), ours->get());
  EXPECT_EQ(module_snapshot(), static_cast<const void*>(fresh->get()));

  // Loading again gives the same module.
  auto again = platform::load_module(TARVO_TEST_MODULE);
  ASSERT_OK(again);
  EXPECT_EQ(*again->function("tarvo_test_module_snapshot"), *snapshot_fn);
}

TEST_F(ModuleTest, ErrorsNameTheModule) {
  const std::string dir = make_temp_dir("module");
  const std::string text_file = dir + "/kein_modul.so";
  std::ofstream(text_file) << "kein ELF";
  const std::string missing = dir + "/fehlt.so";

  auto gone = platform::load_module(missing);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), "Das Modul " + missing + " wurde nicht gefunden.");

  auto not_elf = platform::load_module(text_file);
  ASSERT_FALSE(not_elf.ok());
  EXPECT_EQ(not_elf.error().rfind("Das Modul " + text_file + " konnte nicht geladen werden: ", 0), 0u) << not_elf.error();

  auto module = platform::load_module(TARVO_TEST_MODULE);
  ASSERT_OK(module);
  auto absent = module->function("tarvo_gibt_es_nicht");
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.error(), std::string("Das Modul ") + TARVO_TEST_MODULE + " enthaelt die Funktion tarvo_gibt_es_nicht nicht.");
}

TEST(ModulePath, BesideTheExecutable) {
  std::string path = platform::module_path_beside_executable("shell.so");
  EXPECT_TRUE(path.ends_with("/shell.so")) << path;
  EXPECT_EQ(path.front(), '/');
}

}  // namespace
}  // namespace tarvo
