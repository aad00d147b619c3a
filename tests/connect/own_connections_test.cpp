// Own AI connections: the JSON entry with its extras, the YAML map and list blocks edited
// line by line, whose entry a file holds, the start command, and the commands over real
// files (home forms, backup once, nothing created when removing from no file).
#include <gtest/gtest.h>

#include <filesystem>

#include "connect/own_connections.h"
#include "connect/page_commands.h"
#include "core/json.h"
#include "platform/environment.h"
#include "tests/connect/home_fixture.h"
#include "tests/support/command_rows.h"

namespace tarvo::connect {
namespace {

namespace fs = std::filesystem;
using core::Json;


// Each expected text is compared byte for byte, so these rows fix the layout as well as the
// content: two-space steps, keys in alphabetical order at every level, and no newline after the
// last brace. An extra therefore lands where its name sorts, with "active" before "args" and "env"
// after "command".
TEST(OwnConnectionsTest, JsonEntryWithItsExtras) {
  // The part the rows share, starting at the indentation of "args" and ending without comma or
  // newline, so that a row can close the entry or go on with ",\n". The cline row cuts it at the
  // "command" line because "autoApprove" sorts between "args" and "command".
  const std::string entry_core = "      \"args\": [\n        \"--mcp\",\n        \"--ki=custom_1\"\n      ],\n"
                                 "      \"command\": \"/opt/t\"";
  struct Row {
    const char* name;
    const char* old_text;
    const char* key;
    const char* extra;
    std::string expected;
  } rows[] = {
      {"new file, context_servers with env", "", "context_servers", "env",
       "{\n  \"context_servers\": {\n    \"tarvo\": {\n" + entry_core + ",\n      \"env\": {}\n    }\n  }\n}"},
      {"jan", "  ", "mcpServers", "jan",
       "{\n  \"mcpServers\": {\n    \"tarvo\": {\n      \"active\": true,\n" + entry_core +
           ",\n      \"env\": {}\n    }\n  }\n}"},
      {"cline", "{}", "mcpServers", "cline",
       "{\n  \"mcpServers\": {\n    \"tarvo\": {\n" + entry_core.substr(0, entry_core.find("      \"command\"")) +
           "      \"autoApprove\": [],\n      \"command\": \"/opt/t\",\n      \"disabled\": false\n    }\n  }\n}"},
      {"stdio adds nothing in JSON", "{}", "servers", "stdio",
       "{\n  \"servers\": {\n    \"tarvo\": {\n" + entry_core + "\n    }\n  }\n}"},
      // Old entries go from every known section, even when another key is named.
      {"velmar-zub removed elsewhere", R"({"mcpServers": {"velmar-zub": 1, "tarvo": 2, "x": 3}})", "servers", "",
       "{\n  \"mcpServers\": {\n    \"x\": 3\n  },\n  \"servers\": {\n    \"tarvo\": {\n" + entry_core +
           "\n    }\n  }\n}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The last argument is the remove flag. With false, blank old text counts as an empty object,
    // as the rows with "" and two spaces show.
    auto text = own_json_text(row.old_text, row.key, row.extra, "/opt/t", "custom_1", false);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, row.expected);
  }

  // Three stages of refusal: the text does not parse, it parses but is no object, or the named
  // section exists and is no object. Just the start of the message is compared, because after "("
  // the first one goes on with text that is not fixed here.
  struct Refusal {
    const char* old_text;
    const char* key;
    const char* error_start;
  } refusals[] = {
      {"{\"a\": 1,}", "mcpServers", "MANUELL: Die Datei ist kein einfaches JSON ("},
      {"[]", "mcpServers", "MANUELL: Die Datei enthaelt kein JSON-Objekt."},
      {R"({"servers": "x"})", "servers", "MANUELL: \"servers\" ist kein Objekt."},
  };
  for (const Refusal& row : refusals) {
    SCOPED_TRACE(row.old_text);
    auto text = own_json_text(row.old_text, row.key, "", "/opt/t", "custom_1", false);
    // Has to stop the test here, since error() is read next and exists only on a failed result.
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().rfind(row.error_start, 0), 0u) << text.error();
  }
  // Checks the tail of the message whose start the first refusal row checks; what stands between
  // the brackets stays open.
  EXPECT_TRUE(own_json_text("{\"a\": 1,}", "x", "", "/opt/t", "custom_1", false).error().ends_with(
      "). Tarvo aendert sie nicht."));

  // Removing: the key is not consulted; empty text stays; a non-object is written back.
  EXPECT_EQ(*own_json_text(R"({"context_servers": {"tarvo": 1, "y": 2}, "servers": {"velmar-zub": 1}})", "other", "",
                           "", "", true),
            "{\n  \"context_servers\": {\n    \"y\": 2\n  },\n  \"servers\": {}\n}");
  // Blank text comes back unchanged when removing, while the same kind of input makes a new object
  // when writing.
  EXPECT_EQ(*own_json_text(" \n", "x", "", "", "", true), " \n");
  // Writing refuses an array, removing does not: there is no entry to take out, so the value is
  // just formatted anew over several lines.
  EXPECT_EQ(*own_json_text("[1,2]", "x", "", "", "", true), "[\n  1,\n  2\n]");
  // Broken JSON is refused on removal too, but the wording is shorter than for writing, without
  // "Die Datei ist".
  EXPECT_EQ(own_json_text("{", "x", "", "", "", true).error().rfind("MANUELL: kein einfaches JSON (", 0), 0u);
}

TEST(OwnConnectionsTest, YamlBlocksAreEditedLineByLine) {
  // Entry name at two spaces, its fields at four, list items at six. Path and arguments stand in
  // single quotes, whatever they contain.
  const std::string map_block =
      "  tarvo:\n    command: '/opt/t'\n    args:\n      - '--mcp'\n      - '--ki=custom_h'\n";
  const std::string map_typed =
      "  tarvo:\n    type: stdio\n    command: '/opt/t'\n    args:\n      - '--mcp'\n      - '--ki=custom_h'\n";
  // The list form carries the name as a value, so the dash takes the two spaces and the fields
  // line up with "name" at four. Type comes right after the name, as it comes first in the map
  // form.
  const std::string list_block = "  - name: Tarvo\n    type: stdio\n    command: '/opt/t'\n    args:\n"
                                 "      - '--mcp'\n      - '--ki=custom_h'\n";
  // The three flags are independent: list_form picks dash items over map keys, with_type adds the
  // "type: stdio" line, and remove drops the old entry without putting in a new one.
  struct Row {
    const char* name;
    std::string old_text;
    const char* section;
    bool list_form;
    bool with_type;
    bool remove;
    std::string expected;
  } rows[] = {
      {"empty file", "", "mcp_servers", false, false, false, "mcp_servers:\n" + map_block},
      {"no header: blank line, header, block", "# hermes\nmodel: x", "mcp_servers", false, true, false,
       "# hermes\nmodel: x\n\nmcp_servers:\n" + map_typed},
      {"no header after a blank last line", "model: x\n\n", "mcp_servers", false, false, false,
       "model: x\n\nmcp_servers:\n" + map_block},
      // The old entry and its deeper lines go, comments and other servers before and
      // after stay with their indentation, the next top-level key ends the section.
      {"map entry between others",
       "# mine\nmcp_servers:\n  # first\n  other:\n    command: a\n  tarvo:\n    command: 'old'\n    args:\n"
       "      - x\n\n  later:\n      deep: 1\nmodel: y\n  tarvo:\n",
       "mcp_servers", false, false, false,
       "# mine\nmcp_servers:\n" + map_block +
           "  # first\n  other:\n    command: a\n  later:\n      deep: 1\nmodel: y\n  tarvo:\n"},
      {"map form compares exactly", "s:\n  Tarvo:\n    command: x\n", "s", false, false, false,
       "s:\n" + map_block + "  Tarvo:\n    command: x\n"},
      {"list item in any case, nested lines gone",
       "mcpServers:\n  - name: TARVO\n    command: old\n    args:\n      - a\n  - name: fs\n    command: b\n",
       "mcpServers", true, true, false, "mcpServers:\n" + list_block + "  - name: fs\n    command: b\n"},
      {"header with trailing blanks is found", "mcpServers:   \r\n  - name: x\r\n", "mcpServers", true, true,
       false, "mcpServers:   \n" + list_block + "  - name: x\n"},
      // A header with an inline value is no header: a second section follows.
      {"inline value is no header", "mcpServers: []\n", "mcpServers", true, true, false,
       "mcpServers: []\n\nmcpServers:\n" + list_block},
      {"indented header is no header", "a:\n  mcpServers:\n", "mcpServers", true, true, false,
       "a:\n  mcpServers:\n\nmcpServers:\n" + list_block},
      {"remove keeps an empty section's header", "x: 1\nmcpServers:\n  - name: tarvo\n    type: stdio\n", "mcpServers",
       true, true, true, "x: 1\nmcpServers:\n"},
      {"remove without header changes nothing", "x: 1", "mcpServers", true, true, true, "x: 1\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new entry goes directly below the header, ahead of comments and other servers, not where
    // the old one stood. The result ends with a newline even if the old text did not ("x: 1"
    // becomes "x: 1\n"), and "\r\n" line ends become "\n".
    EXPECT_EQ(write_yaml_mcp_entry(row.old_text, row.section, "/opt/t", "custom_h", row.list_form, row.with_type,
                                   row.remove),
              row.expected);
  }
  // A single quote inside a single-quoted YAML value is written twice. Without the type line,
  // index 0 is the name, 1 the command, 2 "args:", 3 "--mcp" and 4 the id.
  EXPECT_EQ(yaml_mcp_block("/o'p/t", "custom_'x", false, false)[1], "    command: '/o''p/t'");
  EXPECT_EQ(yaml_mcp_block("/o'p/t", "custom_'x", false, false)[4], "      - '--ki=custom_''x'");
  // Counts characters, not columns: one tab and two spaces make 3.
  EXPECT_EQ(leading_indent("\t  x"), 3u);
  // Even no lines at all give one newline.
  EXPECT_EQ(join_lines({}), "\n");
  // An empty last element stands for the final newline already there, so it does not add a second
  // one.
  EXPECT_EQ(join_lines({"a", ""}), "a\n");
}

// Whose entry a file holds is read by the writer's own rules: every id named is gone once
// another entry is written, and an entry the writer would leave is not named.
TEST(OwnConnectionsTest, EntryIdsAreThoseAWriteReplaces) {
  using Ids = std::vector<std::string>;
  // The ids are compared as a vector, so their order counts too: the row with two entries expects
  // "claude" before "custom_zed".
  struct Row {
    const char* name;
    const char* text;
    const char* fmt;
    const char* key;
    Ids ids;
  } rows[] = {
      {"JSON entry", R"({"mcpServers": {"tarvo": {"command": "/t", "args": ["--mcp", "--ki=custom_jan"]}}})", "json",
       "mcpServers", {"custom_jan"}},
      // JSON entries go from every known section, whatever key the new entry takes.
      {"JSON, other sections and the old name",
       R"({"servers": {"velmar-zub": {"args": ["--ki=claude"]}}, "context_servers": {"tarvo": {"args": ["--mcp", "--ki=custom_zed"]}}})",
       "json", "mcpServers", {"claude", "custom_zed"}},
      // The new entry replaces "tarvo" in the section it is written to, whatever its name.
      {"JSON entry in a section of the user's choosing",
       R"({"mcp": {"tarvo": {"args": ["--ki=custom_own"]}, "velmar-zub": {"args": ["--ki=stays"]}}})", "json", "mcp",
       {"custom_own"}},
      {"JSON entry without an id", R"({"mcpServers": {"tarvo": {"command": "/t", "args": ["--mcp"]}}})", "json",
       "mcpServers", {}},
      {"JSON, other servers only", R"({"mcpServers": {"fs": {"args": ["--ki=x"]}}})", "json", "mcpServers", {}},
      {"no JSON object", "[1]", "json", "mcpServers", {}},
      {"not JSON", "{\"a\": 1,}", "json", "mcpServers", {}},
      {"empty", "", "json", "mcpServers", {}},
      {"YAML map entry among others",
       "model: x\nmcp_servers:\n  fs:\n    args: ['--ki=nope']\n  tarvo:\n    command: '/t'\n    args:\n"
       "      - '--mcp'\n      - '--ki=custom_hermes'\nother: 1\n",
       "yaml", "mcp_servers", {"custom_hermes"}},
      {"YAML flow list", "mcp_servers:\n  tarvo:\n    args: ['--mcp', \"--ki=custom_a\"]\n", "yaml", "mcp_servers",
       {"custom_a"}},
      // The writer only edits its own section: an entry under another key stays.
      {"YAML entry in another section", "servers:\n  tarvo:\n    args:\n      - '--ki=custom_b'\n", "yaml",
       "mcp_servers", {}},
      {"YAML list item in any case",
       "mcpServers:\n  - name: TARVO\n    args:\n      - --ki=custom_continue\n  - name: fs\n    args: [--ki=no]\n",
       "yamlList", "mcpServers", {"custom_continue"}},
      // The map form does not take list items for its own, nor the list form map entries.
      {"YAML list item under the map form", "mcpServers:\n  - name: Tarvo\n    args: ['--ki=custom_c']\n", "yaml",
       "mcpServers", {}},
      {"YAML map entry under the list form", "mcpServers:\n  tarvo:\n    args: ['--ki=custom_d']\n", "yamlList",
       "mcpServers", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(own_entry_ki_ids(row.text, row.fmt, row.key), row.ids);
    // A std::string, because == on two const char* would compare addresses instead of text.
    const std::string fmt = row.fmt;
    std::string written;
    if (fmt == "json") {
      auto text = own_json_text(row.text, row.key, "", "/t", "custom_new", false);
      // The array and the text with the trailing comma leave the loop here; for them the empty id
      // list above is the whole check.
      if (!text) continue;  // a file the writer refuses is not changed
      written = *text;
    } else {
      written = write_yaml_mcp_entry(row.text, row.key, "/t", "custom_new", fmt == "yamlList", false, false);
    }
    // Reading back what was just written must give the new id alone, so reader and writer have to
    // agree on section, form and entry name. A change to one of them needs the same change in the
    // other.
    EXPECT_EQ(own_entry_ki_ids(written, row.fmt, row.key), Ids{"custom_new"});
    // Looks through the whole text, not just the section. An id left out of the row may remain,
    // such as "stays" under "velmar-zub" in the section "mcp".
    for (const std::string& id : row.ids) EXPECT_EQ(written.find("--ki=" + id), std::string::npos) << id;
  }
}

// Calls the commands by name with JSON arguments, so argument checks and path handling are tested
// along with the text functions.
class OwnConnectionFilesTest : public testing::HomeTest {
 protected:
  // The environment is new for each call, so the steps of a test are linked through the files they
  // leave and not through env.
  Result<Json> run(std::string_view name, const Json& args) {
    core::CommandEnv env;
    return testing::run_command(page_commands(), name, args, env);
  }
};

// One running sequence over the same files: the later checks on the YAML file and its backup
// depend on what the earlier steps left, so steps cannot be reordered freely.
TEST_F(OwnConnectionFilesTest, WriteAndRemoveThroughTheCommands) {
  // The commands take no program path; the entry is expected to start the running executable,
  // which here is the test itself.
  const std::string exe = *platform::own_executable_path();
  auto write = [&](const std::string& path, const char* fmt, const char* key, const char* extra) {
    return run("write_custom_mcp_config",
               {{"configPath", path}, {"kiId", "custom_h"}, {"fmt", fmt}, {"serverKey", key}, {"extra", extra}});
  };
  // "~" is what a Linux user types; the answer is the path as given.
  auto written = write("~/.hermes/config.yaml", "yaml", "mcp_servers", "");
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, "~/.hermes/config.yaml");
  const std::string yaml = home_ + "/.hermes/config.yaml";
  // The expected text comes from the writer itself, so this checks which values the command passes
  // on. The layout is fixed by the YAML test above.
  EXPECT_EQ(testing::file_text(yaml),
            write_yaml_mcp_entry("", "mcp_servers", exe, "custom_h", false, false, false, entry_environment()));
  // Spelled out by hand, since the comparison above takes its environment from entry_environment()
  // on both sides and would not notice a wrong value there.
  EXPECT_NE(testing::file_text(yaml).find("    env:\n      APPDATA: '" + root() + "'\n"), std::string::npos);
  EXPECT_EQ(testing::file_text(yaml + ".tarvo-backup"), "<missing>");  // nothing to keep yet

  // Replaces the file with text that has no entry, so that the next write has something of the
  // user's to keep.
  testing::put_file(yaml, "model: x\n");
  ASSERT_TRUE(write("$HOME/.hermes/config.yaml", "yaml", "mcp_servers", "stdio"));
  EXPECT_EQ(testing::file_text(yaml + ".tarvo-backup"), "model: x\n");
  EXPECT_NE(testing::file_text(yaml).find("    type: stdio\n"), std::string::npos);
  // By now the file holds an entry of our own. A second backup would overwrite "model: x\n", the
  // one copy of the state before the first change.
  ASSERT_TRUE(write(yaml, "yaml", "mcp_servers", ""));
  EXPECT_EQ(testing::file_text(yaml + ".tarvo-backup"), "model: x\n");  // the first backup stays

  auto removed = run("remove_custom_mcp_config", {{"configPath", yaml}, {"fmt", "yaml"}, {"serverKey", "mcp_servers"}});
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, yaml);
  // Removal takes out the entry but leaves the blank line and the header that the write had added,
  // so the file is not back to "model: x\n".
  EXPECT_EQ(testing::file_text(yaml), "model: x\n\nmcp_servers:\n");

  // JSON below $XDG_CONFIG_HOME, a refusal leaves the file and makes no backup.
  ASSERT_TRUE(write("$XDG_CONFIG_HOME/zed/settings.json", "json", "context_servers", "env"));
  const std::string zed = home_ + "/.config/zed/settings.json";
  EXPECT_EQ(core::parse_json(testing::file_text(zed))->at("context_servers").at("tarvo").at("command"), exe);
  // A comment is enough to make the file unreadable as plain JSON, although an empty object
  // follows.
  testing::put_file(zed, "// comment\n{}");
  auto refused = write(zed, "json", "context_servers", "");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().rfind("MANUELL: Die Datei ist kein einfaches JSON (", 0), 0u);
  EXPECT_EQ(testing::file_text(zed), "// comment\n{}");
  // The first write created this file and had nothing to keep, so a backup found here could only
  // come from the refused write.
  EXPECT_EQ(testing::file_text(zed + ".tarvo-backup"), "<missing>");

  // Removing from no file answers "" and creates nothing.
  auto nothing = run("remove_custom_mcp_config", {{"configPath", home_ + "/none/x.json"}, {"fmt", "json"}, {"serverKey", "s"}});
  ASSERT_TRUE(nothing);
  EXPECT_EQ(*nothing, "");
  EXPECT_FALSE(fs::exists(home_ + "/none"));
  // A blank path is answered like a missing file when removing, while writing to it is an error.
  EXPECT_EQ(*run("remove_custom_mcp_config", {{"configPath", "  "}, {"fmt", "json"}, {"serverKey", "s"}}), "");

  EXPECT_EQ(write("  ", "json", "s", "").error(), "MANUELL: Kein Pfad angegeben.");
  // The YAML is put together line by line, so a line break in the id would start a line of its own
  // in the file. Such an id has to be refused before anything is written, which the unchanged text
  // below confirms.
  auto broken_id = run("write_custom_mcp_config", {{"configPath", yaml}, {"kiId", "x\n  evil: 1"}, {"fmt", "yamlList"},
                                                   {"serverKey", "mcpServers"}, {"extra", ""}});
  ASSERT_FALSE(broken_id);
  EXPECT_EQ(broken_id.error().rfind("MANUELL: ", 0), 0u);
  EXPECT_EQ(testing::file_text(yaml), "model: x\n\nmcp_servers:\n");
  EXPECT_FALSE(run("write_custom_mcp_config", {{"configPath", yaml}, {"kiId", "x"}}));  // missing arguments

  // A folder in the way of the file's folder.
  testing::put_file(home_ + "/blocker", "");
  // "blocker" is a regular file, so the folder "blocker/sub" cannot be created below it.
  EXPECT_EQ(write(home_ + "/blocker/sub/x.json", "json", "s", "").error().rfind("Ordner konnte nicht angelegt werden: ", 0),
            0u);
  // A file reached through a link out of home is neither written nor backed up; one
  // whose link stays inside home is written at its target.
  const std::string outside_dir = fs::canonical(make_temp_dir("outside")).string();
  // The folder path was made canonical because the message below names the resolved target; a link
  // within the temp path would otherwise make the texts differ.
  testing::put_file(outside_dir + "/lm.json", "{}");
  fs::create_symlink(outside_dir + "/lm.json", home_ + "/lm.json");
  auto out_of_home = write("~/lm.json", "json", "mcpServers", "");
  ASSERT_FALSE(out_of_home);
  EXPECT_EQ(out_of_home.error(), "Datei nicht lesbar: Die Datei " + home_ + "/lm.json fuehrt ueber einen Verweis nach " +
                                     outside_dir + "/lm.json, ausserhalb deines Benutzerordners. Tarvo schreibt dort nicht.");
  EXPECT_EQ(testing::file_text(outside_dir + "/lm.json"), "{}");
  // One directory entry, the file itself, so no backup was left beside the target either.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_dir), fs::directory_iterator()), 1);
  EXPECT_FALSE(run("remove_custom_mcp_config", {{"configPath", home_ + "/lm.json"}, {"fmt", "json"}, {"serverKey", "s"}}));
  // A relative link counts from the folder it lies in: from .config it leads to
  // home_/.hermes/config.yaml, the file used above.
  fs::create_symlink("../.hermes/config.yaml", home_ + "/.config/hermes.yaml");
  ASSERT_TRUE(write(home_ + "/.config/./hermes.yaml", "yaml", "mcp_servers", ""));
  // The link has to survive the write. Putting a new file in its place would cut the user's path
  // off from the real file.
  EXPECT_TRUE(fs::is_symlink(home_ + "/.config/hermes.yaml"));
  // The entry was removed from this file earlier, so finding it again shows that the write reached
  // the target.
  EXPECT_NE(testing::file_text(yaml).find("  tarvo:\n"), std::string::npos);

  // Comes last because the "~" and "$HOME" paths above need the variable.
  unsetenv("HOME");
  EXPECT_EQ(write("~/x.json", "json", "s", "").error(), "HOME nicht gesetzt");
}

// The counterpart to the write test: asking for ids must leave file, folder and backup as they
// were.
TEST_F(OwnConnectionFilesTest, EntryIdsThroughTheCommand) {
  auto ids = [&](const std::string& path, const char* fmt, const char* key) {
    return run("custom_mcp_config_ki_ids", {{"configPath", path}, {"fmt", fmt}, {"serverKey", key}});
  };
  const std::string jan = home_ + "/.config/Jan/data/mcp_config.json";
  // No file and no path: nothing, and nothing created.
  EXPECT_EQ(*ids("$XDG_CONFIG_HOME/Jan/data/mcp_config.json", "json", "mcpServers"), Json::array());
  // Checks the folder and not just the file, since a write to the same path would have created
  // both.
  EXPECT_FALSE(fs::exists(home_ + "/.config/Jan"));
  EXPECT_EQ(*ids(" ", "json", "mcpServers"), Json::array());
  ASSERT_TRUE(run("write_custom_mcp_config", {{"configPath", jan}, {"kiId", "custom_jan"}, {"fmt", "json"},
                                              {"serverKey", "mcpServers"}, {"extra", "jan"}}));
  // Taken after the write, so that the comparison further down shows the effect of reading alone.
  const std::string before = testing::file_text(jan);
  EXPECT_EQ(*ids("$XDG_CONFIG_HOME/Jan/data/mcp_config.json", "json", "mcpServers"), Json::array({"custom_jan"}));
  EXPECT_EQ(testing::file_text(jan), before);
  EXPECT_EQ(testing::file_text(jan + ".tarvo-backup"), "<missing>");
  // A link out of the home folder is not read.
  const std::string outside_dir = fs::canonical(make_temp_dir("outside")).string();
  // The outside file holds a proper entry, so following the link would answer "custom_x". The
  // expected error is thereby distinct from both a found id and an empty list.
  testing::put_file(outside_dir + "/lm.json", R"({"mcpServers": {"tarvo": {"args": ["--ki=custom_x"]}}})");
  fs::create_symlink(outside_dir + "/lm.json", home_ + "/lm.json");
  auto refused = ids("~/lm.json", "json", "mcpServers");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().rfind("Datei nicht lesbar: ", 0), 0u);
  EXPECT_FALSE(run("custom_mcp_config_ki_ids", {{"configPath", jan}}));  // missing arguments
}

TEST_F(OwnConnectionFilesTest, StartCommand) {
  auto start = run("get_tarvo_startbefehl", {{"kiId", "custom_7"}});
  ASSERT_TRUE(start);
  // Compared as dumped text, so the set of keys is fixed as well: "env_path" must be present as
  // null and not left out, and an extra key would fail.
  EXPECT_EQ(start->dump(), Json({{"args", {"--mcp", "--ki=custom_7"}},
                                 {"bruecke", false},
                                 {"command", *platform::own_executable_path()},
                                 {"env_path", nullptr}})
                               .dump());
  // Without a kiId there is no start command, not one with an empty id.
  EXPECT_FALSE(run("get_tarvo_startbefehl", Json::object()));
}

}  // namespace
}  // namespace tarvo::connect
