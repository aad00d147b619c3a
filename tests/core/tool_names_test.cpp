// Tool names: the published prefix and the verbs of the activity log.
#include "core/tool_names.h"

#include <gtest/gtest.h>

namespace tarvo::core {
namespace {

TEST(StripToolPrefix, OneLeadingPrefixWithSomethingAfterIt) {
  struct Case {
    const char* name;
    const char* handler;
  } cases[] = {
      {"tarvo_read_file", "read_file"}, {"read_file", "read_file"}, {"tarvo_hilfe", "tarvo_hilfe"},
      {"hilfe", "hilfe"},               {"tarvo_", "tarvo_"},       {"tarvo_tarvo_x", "tarvo_x"},
      {"Tarvo_read_file", "Tarvo_read_file"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_tool_prefix(c.name), c.handler) << c.name;
}

TEST(ToolVerb, TableAndFallbacks) {
  struct Case {
    const char* tool;
    const char* verb;
    bool changing;
  } cases[] = {
      {"read_file", "gelesen", false},         {"bild_info", "gelesen", false},
      {"patch_text", "geaendert", true},       {"prepare_for_editing", "geaendert", true},
      {"bild_zusammenfuegen", "erstellt", true}, {"copy_file", "kopiert", true},
      {"move_file", "verschoben", true},       {"rename_file", "umbenannt", true},
      {"delete_file", "geloescht", true},      {"store_knowledge", "wissen-gespeichert", false},
      {"app_crm_kontakte_lesen", "app-aktion", false}, {"tarvo_hilfe", "sonstige", false},
      {"?", "sonstige", false},                {"Read_File", "sonstige", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tool_verb(c.tool), c.verb) << c.tool;
    EXPECT_EQ(is_changing_tool(c.tool), c.changing) << c.tool;
  }
}

}  // namespace
}  // namespace tarvo::core
