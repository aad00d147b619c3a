// Every command the pages call by name names one of the command table's commands: the
// page folder's scripts (ui/, .js and .html) are read as text and each invoke('name', ...)
// or tarvoInvoke('name', ...) with a literal name is looked up in the table the handler
// really uses. A misspelt or dropped command fails here instead of answering "Command
// <name> not found" to a person.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "shell/command_table.h"

namespace tarvo::shell {
namespace {

// Each literal name called, with the first file that calls it.
std::map<std::string, std::string> called_names(const std::filesystem::path& root) {
  const std::regex call(R"(\b(?:tarvoInvoke|invoke)\s*\(\s*['"]([^'"]*)['"])");
  std::map<std::string, std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".js" && extension != ".html")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    for (std::sregex_iterator it(content.begin(), content.end(), call), end; it != end; ++it) {
      names.emplace((*it)[1].str(), std::filesystem::relative(entry.path(), root).string());
    }
  }
  return names;
}

TEST(PageCalls, EveryNameThePagesCallIsACommand) {
  const auto names = called_names(TARVO_UI_SOURCE);
  // The main window's file browser, state and delete watch, and the delete popup.
  ASSERT_GE(names.size(), 15u) << "the scan found too few calls to be reading the pages";
  const auto listed = command_names();
  for (const auto& [name, file] : names) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end())
        << file << " calls '" << name << "', which is no command";
  }
}

}  // namespace
}  // namespace tarvo::shell
