// The AI clients' entries: the JSON and TOML writers on fixtures, byte for byte, with the
// backup rule, and the TOML edit checked by a TOML reader; oversized files never read;
// the pause switch in the state file; detection of installed clients and of
// other makers' file-access servers over a temporary HOME; and the careful writer under
// links, unset HOME and modes.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

// Codex files are read back with a real TOML reader (header-only, without exceptions).
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include "connect/client_files.h"
#include "connect/ki_clients.h"
#include "connect/page_commands.h"
#include "core/json.h"
#include "platform/environment.h"
#include "tests/connect/home_fixture.h"
#include "tests/support/command_rows.h"

namespace tarvo::connect {
namespace {

namespace fs = std::filesystem;
using core::Json;

unsigned file_mode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}


std::string exe() { return *platform::own_executable_path(); }

// The pretty JSON text of a string as the writers put it.
std::string quoted(const std::string& text) {
  std::string out;
  core::append_json_string(out, text);
  return out;
}

class ClientFilesTest : public testing::HomeTest {
 protected:
  std::string claude_path() const { return home_ + "/.config/Claude/claude_desktop_config.json"; }
};

TEST_F(ClientFilesTest, ClientTableHasTheLinuxPlaces) {
  auto table = ki_client_table();
  ASSERT_TRUE(table) << table.error();
  const std::vector<std::vector<std::string>> expected = {
      {"claude", "Claude Desktop", home_ + "/.config/Claude/claude_desktop_config.json"},
      {"chatgpt", "ChatGPT", ""},
      {"codex", "Codex", home_ + "/.codex/config.toml"},
      {"copilot", "GitHub Copilot (VS Code)", home_ + "/.config/Code/User/mcp.json"},
      {"cursor", "Cursor", home_ + "/.cursor/mcp.json"},
      {"gemini", "Gemini CLI", home_ + "/.gemini/settings.json"},
  };
  ASSERT_EQ(table->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*table)[i].id, expected[i][0]);
    EXPECT_EQ((*table)[i].name, expected[i][1]);
    EXPECT_EQ((*table)[i].path, expected[i][2]);
  }
  // A relative XDG_CONFIG_HOME is not a folder: ~/.config stands.
  setenv("XDG_CONFIG_HOME", "relative/conf", 1);
  EXPECT_EQ((*ki_client_table())[0].path, expected[0][2]);
}

TEST_F(ClientFilesTest, JsonEntriesAreWrittenByteForByte) {
  // The usual set-up: the app-data folder is the one HOME alone gives, so no "env".
  setenv("APPDATA", (home_ + "/.local/share").c_str(), 1);
  const std::string command = "\"command\": " + quoted(exe());
  struct Row {
    const char* name;
    const char* id;
    const char* old_text;  // nullptr: no file (and no folder)
    std::string expected;  // the whole file afterwards
  } rows[] = {
      {"new file and folder", "claude", nullptr,
       "{\n  \"mcpServers\": {\n    \"tarvo\": {\n      \"args\": [\n        \"--mcp\",\n        \"--ki=claude\"\n"
       "      ],\n      " + command + "\n    }\n  }\n}"},
      {"white space only counts as empty", "gemini", " \n\t ",
       "{\n  \"mcpServers\": {\n    \"tarvo\": {\n      \"args\": [\n        \"--mcp\",\n        \"--ki=gemini\"\n"
       "      ],\n      " + command + "\n    }\n  }\n}"},
      // "velmar-zub" goes, the other server stays, every object comes out sorted, and the
      // entry has "type" for cursor.
      {"old key removed, members sorted", "cursor",
       R"({"z": 1, "mcpServers": {"velmar-zub": {"command": "old"}, "other": {"command": "o", "args": []}}, "a": {"y": [], "b": {}}, "ü": "x"})",
       "{\n  \"a\": {\n    \"b\": {},\n    \"y\": []\n  },\n  \"mcpServers\": {\n    \"other\": {\n      \"args\": [],\n"
       "      \"command\": \"o\"\n    },\n    \"tarvo\": {\n      \"args\": [\n        \"--mcp\",\n"
       "        \"--ki=cursor\"\n      ],\n      " + command + ",\n      \"type\": \"stdio\"\n    }\n  },\n"
       "  \"z\": 1,\n  \"ü\": \"x\"\n}"},
      // Copilot keeps its servers under "servers": an entry under the other key goes.
      {"entry under the other key removed", "copilot", R"({"mcpServers": {"tarvo": {"command": "x"}, "keep": 1}})",
       "{\n  \"mcpServers\": {\n    \"keep\": 1\n  },\n  \"servers\": {\n    \"tarvo\": {\n      \"args\": [\n"
       "        \"--mcp\",\n        \"--ki=copilot\"\n      ],\n      " + command + ",\n      \"type\": \"stdio\"\n"
       "    }\n  }\n}"},
  };
  auto table = *ki_client_table();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(home_ + "/.config");
    fs::remove_all(home_ + "/.cursor");
    fs::remove_all(home_ + "/.gemini");
    const KiClient& client = *std::find_if(table.begin(), table.end(), [&](auto& c) { return c.id == row.id; });
    if (row.old_text != nullptr) testing::put_file(client.path, row.old_text);
    auto done = generate_mcp_config(row.id);
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(*done, "MCP-Verbindung fuer " + client.name + " eingerichtet.\nConfig-Datei: " + client.path +
                         "\n\nBitte starte " + client.name + " neu.");
    EXPECT_EQ(testing::file_text(client.path), row.expected);
    auto reread = core::parse_json(testing::file_text(client.path));
    EXPECT_TRUE(reread) << "our reader takes what we wrote";
    // A backup of what was there before the first change; none for a file that had no text.
    const bool had_text = row.old_text != nullptr && row.old_text[0] != ' ';
    EXPECT_EQ(testing::file_text(client.path + ".tarvo-backup"), had_text ? row.old_text : "<missing>");
  }
}

TEST_F(ClientFilesTest, JsonWriterRefusals) {
  struct Row {
    const char* name;
    const char* id;
    const char* old_text;
    const char* error_start;
    bool backup;
  } rows[] = {
      {"section not an object", "gemini", R"({"mcpServers": [1]})", "mcpServers ist kein Objekt", false},
      {"root not an object", "claude", "[1, 2]", "Config ist kein JSON-Objekt", false},
      {"trailing comma", "claude", "{\"mcpServers\": {},}\n",
       "Die Konfigurationsdatei von Claude Desktop ist kein gueltiges JSON (", true},
      {"comments", "cursor", "// mine\n{}", "Die Konfigurationsdatei von Cursor ist kein gueltiges JSON (", true},
  };
  auto table = *ki_client_table();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const KiClient& client = *std::find_if(table.begin(), table.end(), [&](auto& c) { return c.id == row.id; });
    fs::remove(client.path + ".tarvo-backup");
    testing::put_file(client.path, row.old_text);
    auto done = generate_mcp_config(row.id);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().rfind(row.error_start, 0), 0u) << done.error();
    EXPECT_EQ(testing::file_text(client.path), row.old_text);
    EXPECT_EQ(testing::file_text(client.path + ".tarvo-backup"), row.backup ? row.old_text : "<missing>");
    if (row.backup) {
      EXPECT_NE(done.error().find("Eine Sicherung liegt unter: " + client.path + ".tarvo-backup. "),
                std::string::npos);
      EXPECT_TRUE(done.error().ends_with("Datei: " + client.path)) << done.error();
      // A second attempt on a changed broken file leaves the first backup alone.
      testing::put_file(client.path, "{,}");
      EXPECT_FALSE(generate_mcp_config(row.id));
      EXPECT_EQ(testing::file_text(client.path + ".tarvo-backup"), row.old_text);
    }
  }
}

TEST_F(ClientFilesTest, BackupIsTakenOnceAndModeIsKept) {
  testing::put_file(claude_path(), R"({"mine": true})");
  ::chmod(claude_path().c_str(), 0600);
  ASSERT_TRUE(generate_mcp_config("claude"));
  EXPECT_EQ(testing::file_text(claude_path() + ".tarvo-backup"), R"({"mine": true})");
  EXPECT_EQ(file_mode(claude_path()), 0600u);
  EXPECT_EQ(file_mode(claude_path() + ".tarvo-backup"), 0600u);
  const std::string first = testing::file_text(claude_path());
  ASSERT_TRUE(generate_mcp_config("claude"));
  EXPECT_EQ(testing::file_text(claude_path()), first);
  EXPECT_EQ(testing::file_text(claude_path() + ".tarvo-backup"), R"({"mine": true})");
  // No scratch file stays in the client's folder.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(fs::path(claude_path()).parent_path())) ++entries;
  EXPECT_EQ(entries, 2u);
}

TEST_F(ClientFilesTest, ExecutablePathWithBackslashesAndQuotesInJson) {
  Json root = Json::object();
  ASSERT_TRUE(set_client_json_entry(root, "mcpServers", false, "claude", "C:\\Tarvo \"x\"\\t.exe"));
  EXPECT_NE(core::to_pretty_json(root).find(R"("command": "C:\\Tarvo \"x\"\\t.exe")"), std::string::npos);
}

TEST_F(ClientFilesTest, TomlSectionReplacesOurTables) {
  const std::string section = "[mcp_servers.tarvo]\ncommand = \"/opt/tarvo\"\nargs = [\"--mcp\", \"--ki=codex\"]\n";
  struct Row {
    const char* name;
    std::string old_text;
    std::string expected;
  } rows[] = {
      {"empty", "", section},
      {"white space only", " \n\n\t\n", section},
      {"only our section", "[mcp_servers.tarvo]\ncommand = \"old\"\n", section},
      {"ours first", "[mcp_servers.tarvo]\ncommand = \"old\"\n\n[other]\nx = 1\n", "[other]\nx = 1\n\n" + section},
      {"ours last", "model = \"o3\"\n\n[mcp_servers.tarvo]\ncommand = \"old\"\nargs = []\n",
       "model = \"o3\"\n\n" + section},
      {"ours in the middle with a sub-table",
       "a = 1\n[mcp_servers.tarvo]\ncommand = \"old\"\n[mcp_servers.tarvo.env]\nKEY = \"v\"\n  [third]\ny = 2\n",
       "a = 1\n  [third]\ny = 2\n\n" + section},
      {"similar names stay", "[mcp_servers.tarvox]\nc = 1\n[mcp_servers.other]\nd = 2\n",
       "[mcp_servers.tarvox]\nc = 1\n[mcp_servers.other]\nd = 2\n\n" + section},
      // CR before LF goes; blank lines at the end shrink to the one before the section.
      {"CRLF lines", "a = 1\r\n\r\n\r\n[mcp_servers.tarvo]\r\ncommand = \"x\"\r\n", "a = 1\n\n" + section},
      {"no final line feed", "a = 1", "a = 1\n\n" + section},
      {"indented own header", "b = 2\n  [mcp_servers.tarvo]\n  command = \"x\"\n", "b = 2\n\n" + section},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(codex_config_text(row.old_text, "/opt/tarvo"), row.expected);
  }
  // T4: backslashes doubled first, then quotation marks escaped; control characters as \u.
  EXPECT_EQ(codex_config_text("", "C:\\Program Files\\Tarvo \"x\"\n.exe"),
            "[mcp_servers.tarvo]\ncommand = \"C:\\\\Program Files\\\\Tarvo \\\"x\\\"\\u000A.exe\"\n"
            "args = [\"--mcp\", \"--ki=codex\"]\n");
}

TEST_F(ClientFilesTest, CodexFileGetsBackupOnlyWhenItHadText) {
  const std::string path = home_ + "/.codex/config.toml";
  ASSERT_TRUE(generate_mcp_config("codex"));
  // The fixture's app-data folder lies outside HOME: the entry names it in its env table.
  ASSERT_EQ(entry_environment(), (EntryEnvironment{{"APPDATA", root()}}));
  EXPECT_EQ(testing::file_text(path), codex_config_text("", exe(), entry_environment()));
  EXPECT_NE(testing::file_text(path).find("\n\n[mcp_servers.tarvo.env]\nAPPDATA = \"" + root() + "\"\n"), std::string::npos);
  EXPECT_EQ(testing::file_text(path + ".tarvo-backup"), "<missing>");
  testing::put_file(path, "model = \"o3\"\r\n");
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(generate_mcp_config("codex"));
  EXPECT_EQ(testing::file_text(path), "model = \"o3\"\n\n" + codex_config_text("", exe(), entry_environment()));
  EXPECT_EQ(testing::file_text(path + ".tarvo-backup"), "model = \"o3\"\r\n");
  EXPECT_EQ(file_mode(path), 0640u);
}

// Codex's file edited line by line, checked by a real TOML reader before and after: each
// fixture written and removed. An edit that would lose or change anything but our table
// is refused ("MANUELL:") and the file stays byte for byte; what is written reads back
// with our entry set or gone. The same fixtures go through the command, file and backup.
TEST_F(ClientFilesTest, CodexEditsAreCheckedByATomlReader) {
  const std::string section =
      "[mcp_servers.tarvo]\ncommand = \"" + exe() + "\"\nargs = [\"--mcp\", \"--ki=codex\"]\n";
  ASSERT_EQ(quoted(exe()), "\"" + exe() + "\"");  // nothing in the path needs escaping
  // Expectations: the exact text, or "!" and the start of the refusal.
  const std::string not_toml = "!MANUELL: Die Datei ist kein gueltiges TOML (Zeile ";
  auto breaks = [](const char* verb) {
    return std::string("!MANUELL: Tarvo kann seinen Abschnitt [mcp_servers.tarvo] in dieser Datei nicht sicher ") +
           verb + " (das Ergebnis waere kein gueltiges TOML: Zeile ";
  };
  auto changes = [](const char* verb, const char* key) {
    return std::string("!MANUELL: Tarvo kann seinen Abschnitt [mcp_servers.tarvo] in dieser Datei nicht sicher ") +
           verb + " (\"" + key + "\" wuerde sich aendern). Tarvo aendert sie nicht.";
  };
  std::string deep_key = "x";
  for (int i = 0; i < 100'000; ++i) deep_key += ".a";
  struct Row {
    const char* name;
    std::string old_text;
    std::string write;
    std::string remove;
  } rows[] = {
      // The header line inside the string is taken for our table: its lines would go.
      {"multi-line basic string holding our header",
       "model = \"o3\"\ninstructions = \"\"\"\nBeispiel:\n[mcp_servers.tarvo]\ncommand = \"x\"\n\"\"\"\n\n"
       "[mcp_servers.fs]\ncommand = \"npx\"\n",
       breaks("eintragen"), breaks("entfernen")},
      {"multi-line literal string holding our header",
       "instructions = '''\n[mcp_servers.tarvo.env]\nKEY = 1\n'''\nmodel = \"o3\"\n", breaks("eintragen"),
       breaks("entfernen")},
      // A "[" line inside our old string ends our table for the line editor.
      {"old own section holding a multi-line string with a bracket line",
       "[mcp_servers.tarvo]\ncommand = \"old\"\nnotes = \"\"\"\n[siehe unten]\nerste Zeile\n\"\"\"\n\n[other]\nx = 1\n",
       breaks("eintragen"), breaks("entfernen")},
      {"old own section holding a multi-line string",
       "a = 1\n[mcp_servers.tarvo]\ncommand = \"old\"\nnotes = \"\"\"\nerste Zeile\nzweite Zeile\n\"\"\"\n[b]\nc = 2\n",
       "a = 1\n[b]\nc = 2\n\n" + section, "a = 1\n[b]\nc = 2\n"},
      {"another server as an inline table",
       "[mcp_servers]\nfs = { command = \"npx\", args = [\"-y\", \"x\"] } # mine\n",
       "[mcp_servers]\nfs = { command = \"npx\", args = [\"-y\", \"x\"] } # mine\n\n" + section,
       "[mcp_servers]\nfs = { command = \"npx\", args = [\"-y\", \"x\"] } # mine\n"},
      {"our entry as an inline table", "[mcp_servers]\ntarvo = { command = \"old\" }\n", breaks("eintragen"),
       changes("entfernen", "mcp_servers.tarvo")},
      {"our entry inside an inline table at the top",
       "mcp_servers = { tarvo = { command = \"old\" }, fs = { command = \"npx\" } }\n", breaks("eintragen"),
       changes("entfernen", "mcp_servers.tarvo")},
      {"our entry as dotted keys", "mcp_servers.tarvo.command = \"old\"\nmcp_servers.tarvo.args = []\nmodel = \"o3\"\n",
       breaks("eintragen"), changes("entfernen", "mcp_servers.tarvo")},
      {"another server as dotted keys", "mcp_servers.fs.command = \"npx\"\n",
       "mcp_servers.fs.command = \"npx\"\n\n" + section, "mcp_servers.fs.command = \"npx\"\n"},
      {"arrays of tables around our section",
       "[[profiles]]\nname = \"a\"\n[mcp_servers.tarvo]\ncommand = \"old\"\n[[profiles]]\nname = \"b\"\n",
       "[[profiles]]\nname = \"a\"\n[[profiles]]\nname = \"b\"\n\n" + section,
       "[[profiles]]\nname = \"a\"\n[[profiles]]\nname = \"b\"\n"},
      {"our name as an array of tables", "[[mcp_servers.tarvo]]\ncommand = \"old\"\n", breaks("eintragen"),
       changes("entfernen", "mcp_servers.tarvo")},
      // The line editor leaves it, so our table would gain a member that is not ours.
      {"an array of tables below ours", "[[mcp_servers.tarvo.tools]]\nname = \"t\"\n",
       changes("eintragen", "mcp_servers.tarvo"), changes("entfernen", "mcp_servers.tarvo")},
      // Line ends become line feeds; the reader takes a CRLF inside a string as a line feed.
      {"CRLF lines with a multi-line string",
       "a = \"\"\"x\r\ny\"\"\"\r\n\r\n[mcp_servers.tarvo]\r\ncommand = \"old\"\r\n",
       "a = \"\"\"x\ny\"\"\"\n\n" + section, "a = \"\"\"x\ny\"\"\"\n"},
      {"not TOML", "model = \n[mcp_servers.tarvo]\ncommand = \"old\"\n", not_toml, not_toml},
      {"a key of 100,001 parts", deep_key + " = 1\n",
       "!MANUELL: Die Datei ist kein gueltiges TOML (mehr als 10000 Punkte; so tief verschachtelte Schluessel liest "
       "Tarvo nicht). Tarvo aendert sie nicht.",
       "!MANUELL: Die Datei ist kein gueltiges TOML (mehr als 10000 Punkte"},
      {"empty", "", section, ""},
  };
  auto expect_outcome = [](const Result<std::string>& got, const std::string& expected, bool with_entry) {
    if (expected.starts_with("!")) {
      ASSERT_FALSE(got) << *got;
      EXPECT_TRUE(got.error().starts_with(expected.substr(1))) << got.error();
      EXPECT_TRUE(got.error().ends_with(". Tarvo aendert sie nicht.")) << got.error();
      return;
    }
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, expected);
    // Read back by a real TOML reader: our table set or gone.
    toml::parse_result read = toml::parse(*got);
    ASSERT_TRUE(read) << read.error().description();
    EXPECT_EQ(read.table()["mcp_servers"]["tarvo"]["command"].value<std::string>().has_value(), with_entry);
  };
  const std::string path = home_ + "/.codex/config.toml";
  // The usual set-up, so that the command writes the entry without an env table.
  setenv("APPDATA", (home_ + "/.local/share").c_str(), 1);
  core::CommandEnv env;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    expect_outcome(checked_codex_config(row.old_text, exe()), row.write, true);
    expect_outcome(checked_codex_config(row.old_text, std::nullopt), row.remove, false);

    // Through the command: a refusal leaves the file and makes no backup.
    testing::put_file(path, row.old_text);
    fs::remove(path + ".tarvo-backup");
    auto answer = testing::run_command(page_commands(), "generate_mcp_config", {{"kiId", "codex"}}, env);
    if (row.write.starts_with("!")) {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), checked_codex_config(row.old_text, exe()).error());
      EXPECT_EQ(testing::file_text(path), row.old_text);
      EXPECT_FALSE(fs::exists(path + ".tarvo-backup"));
    } else {
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_EQ(testing::file_text(path), row.write);
      EXPECT_EQ(testing::file_text(path + ".tarvo-backup"), row.old_text.empty() ? "<missing>" : row.old_text);
    }
  }
}

// A client file above 16 MiB (a sparse one of 3 GiB, and one byte past the cap) is judged
// on the opened file's size and never read: every command that reads one refuses with
// its size or passes it over, and the file stays as it was, without a backup. A file of
// exactly 16 MiB is still taken.
TEST_F(ClientFilesTest, OversizedClientFilesAreNeverRead) {
  const std::string cursor = home_ + "/.cursor/mcp.json";
  const std::string codex = home_ + "/.codex/config.toml";
  const std::string gemini = home_ + "/.gemini/settings.json";
  const std::string own_json = home_ + "/.other/mcp.json";
  const std::string own_yaml = home_ + "/.other/config.yaml";
  auto too_large = [](const std::string& path, uint64_t size) {
    return fmt::format(
        "Die Datei {} ist mit {} Bytes zu gross fuer eine Konfigurationsdatei (hoechstens 16 MiB); Tarvo liest und "
        "aendert sie nicht.",
        path, size);
  };
  struct Row {
    const char* command;
    Json args;
    std::string path;
    std::string error_start;  // "": the command answers and passes the file over
  } rows[] = {
      {"generate_mcp_config", {{"kiId", "cursor"}}, cursor, "Konnte Config nicht lesen: "},
      {"generate_mcp_config", {{"kiId", "codex"}}, codex, "Konnte Config nicht lesen: "},
      {"remove_preexisting_access", {{"kiId", "gemini"}, {"serverName", "fs"}}, gemini, "Config lesen: "},
      {"write_custom_mcp_config",
       {{"configPath", own_json}, {"kiId", "custom_1"}, {"fmt", "json"}, {"serverKey", "mcpServers"}, {"extra", ""}},
       own_json, "Datei nicht lesbar: "},
      {"write_custom_mcp_config",
       {{"configPath", own_yaml}, {"kiId", "custom_1"}, {"fmt", "yaml"}, {"serverKey", "mcpServers"}, {"extra", ""}},
       own_yaml, "Datei nicht lesbar: "},
      {"remove_custom_mcp_config", {{"configPath", own_yaml}, {"fmt", "yaml"}, {"serverKey", "mcpServers"}}, own_yaml,
       "Datei nicht lesbar: "},
      {"toggle_ki_enabled", {{"kiId", "cursor"}, {"enabled", false}}, cursor, ""},
      {"detect_ki_apps", Json::object(), cursor, ""},
      {"detect_preexisting_access", Json::object(), gemini, ""},
  };
  core::CommandEnv env;
  for (uint64_t size : {uint64_t{3} << 30, kMaxClientFileBytes + 1}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(fmt::format("{} {} of {} bytes", row.command, row.path, size));
      // Our entry and another maker's file server at the start: a reader that got that
      // far would find them.
      testing::put_file(row.path, R"({"mcpServers": {"tarvo": {}, "fs": {"command": "mcp-filesystem"}}} )");
      fs::resize_file(row.path, size);
      const auto written = fs::last_write_time(row.path);
      auto answer = testing::run_command(page_commands(), row.command, row.args, env);
      if (row.error_start.empty()) {
        ASSERT_TRUE(answer) << answer.error();
      } else {
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), row.error_start + too_large(row.path, size));
      }
      if (std::string(row.command) == "detect_ki_apps") {
        EXPECT_EQ((*answer)[4]["config_exists"], true);
        EXPECT_EQ((*answer)[4]["zub_configured"], false);
      }
      if (std::string(row.command) == "detect_preexisting_access") {
        EXPECT_EQ(*answer, Json::array());
      }
      EXPECT_EQ(fs::file_size(row.path), size);
      EXPECT_EQ(fs::last_write_time(row.path), written);
      EXPECT_FALSE(fs::exists(row.path + ".tarvo-backup"));
      fs::remove(row.path);
    }
  }

  // Exactly at the cap the file is read and written as before.
  std::string at_cap = R"({"mcpServers": {}})";
  at_cap.resize(kMaxClientFileBytes, ' ');
  testing::put_file(cursor, at_cap);
  auto done = generate_mcp_config("cursor");
  ASSERT_TRUE(done) << done.error();
  EXPECT_NE(testing::file_text(cursor).find("\"--ki=cursor\""), std::string::npos);
}

TEST_F(ClientFilesTest, UnknownIdsChatgptAndMissingHome) {
  auto unknown = generate_mcp_config("Claude");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Unbekannte KI-App: Claude");
  auto chatgpt = generate_mcp_config("chatgpt");
  ASSERT_FALSE(chatgpt);
  EXPECT_EQ(chatgpt.error(), "ChatGPT wird ueber den Assistenten im KI-Fenster eingerichtet, nicht ueber eine Datei.");

  for (const char* home : std::initializer_list<const char*>{"", "relative", nullptr}) {
    SCOPED_TRACE(home ? home : "unset");
    if (home) setenv("HOME", home, 1); else unsetenv("HOME");
    auto done = generate_mcp_config("gemini");
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "HOME nicht gesetzt");
    EXPECT_FALSE(fs::exists("/.gemini"));
    auto removed = remove_preexisting_access("gemini", "x");
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), "HOME nicht gesetzt");
    auto rows = detect_ki_apps();
    ASSERT_EQ(rows.size(), 6u);
    for (const KiAppInfo& info : rows) {
      EXPECT_FALSE(info.installed);
      EXPECT_EQ(info.config_path, "");
    }
    EXPECT_TRUE(detect_preexisting_access().empty());
  }
}

TEST_F(ClientFilesTest, LinkedConfigIsWrittenAtItsTargetOnlyInsideHome) {
  // A dotfiles set-up: the client's file is a link to a file kept elsewhere in home.
  const std::string kept = home_ + "/dotfiles/claude.json";
  testing::put_file(kept, R"({"mine": 1})");
  fs::create_directories(fs::path(claude_path()).parent_path());
  fs::create_symlink(kept, claude_path());
  auto done = generate_mcp_config("claude");
  ASSERT_TRUE(done) << done.error();
  EXPECT_TRUE(fs::is_symlink(claude_path()));
  EXPECT_NE(testing::file_text(kept).find("\"--ki=claude\""), std::string::npos);
  EXPECT_EQ(testing::file_text(kept + ".tarvo-backup"), R"({"mine": 1})");

  // A link out of home: refused, the target untouched, nothing written beside it.
  const std::string outside_dir = make_temp_dir("outside");
  const std::string outside = outside_dir + "/settings.json";
  testing::put_file(outside, "{}");
  fs::create_directories(home_ + "/.gemini");
  fs::create_symlink(outside, home_ + "/.gemini/settings.json");
  auto refused = generate_mcp_config("gemini");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("ausserhalb deines Benutzerordners"), std::string::npos) << refused.error();
  EXPECT_EQ(testing::file_text(outside), "{}");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_dir), fs::directory_iterator()), 1);

  // A folder of the path that leads out of home is judged the same for a new file.
  fs::create_directory_symlink(outside_dir, home_ + "/.cursor");
  auto through_folder = generate_mcp_config("cursor");
  ASSERT_FALSE(through_folder);
  EXPECT_NE(through_folder.error().find("ausserhalb deines Benutzerordners"), std::string::npos);
  EXPECT_FALSE(fs::exists(outside_dir + "/mcp.json"));

  // A link planted at the backup's name is never followed: the backup is left out.
  fs::remove(outside);
  const std::string codex = home_ + "/.codex/config.toml";
  testing::put_file(codex, "a = 1\n");
  fs::create_symlink(outside, codex + ".tarvo-backup");
  ASSERT_TRUE(generate_mcp_config("codex"));
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_TRUE(fs::is_symlink(codex + ".tarvo-backup"));

  // A dangling link as the client's file: nothing is created at its target.
  fs::remove(claude_path());
  fs::create_symlink(outside_dir + "/new.json", claude_path());
  EXPECT_FALSE(generate_mcp_config("claude"));
  EXPECT_FALSE(fs::exists(outside_dir + "/new.json"));
}

TEST_F(ClientFilesTest, ToggleKeepsOneEntryAndRewritesTheClientFile) {
  write_state({{"items", {{{"name", "Docs"}}}}, {"disabled_ki", {"cursor", 3}}});
  core::CommandEnv env;
  auto toggle = [&](const char* id, bool enabled) {
    return testing::run_command(page_commands(), "toggle_ki_enabled", {{"kiId", id}, {"enabled", enabled}}, env);
  };
  ASSERT_TRUE(toggle("claude", false));
  ASSERT_TRUE(toggle("claude", false));
  ASSERT_TRUE(toggle("chatgpt", false));  // no file for chatgpt; the list still changes
  Json state = *core::parse_json(testing::file_text(state_path()));
  EXPECT_EQ(state["disabled_ki"], Json({"cursor", 3, "claude", "chatgpt"}));
  EXPECT_EQ(state["items"], Json({{{"name", "Docs"}}}));
  // The entry is written in both directions and never removed.
  EXPECT_NE(testing::file_text(claude_path()).find("\"--ki=claude\""), std::string::npos);

  write_state({{"disabled_ki", {"claude", "x", "claude"}}});
  auto answer = toggle("claude", true);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, Json(nullptr));
  EXPECT_EQ(core::parse_json(testing::file_text(state_path()))->at("disabled_ki"), Json({"x"}));
  EXPECT_TRUE(fs::exists(claude_path()));

  // A state file that cannot be read as JSON is not written.
  write_app_file("tarvo-state.json", "{broken");
  auto broken = toggle("claude", false);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().rfind("JSON-Fehler: ", 0), 0u) << broken.error();
  EXPECT_EQ(testing::file_text(state_path()), "{broken");
  write_app_file("tarvo-state.json", "[1]");
  EXPECT_FALSE(toggle("claude", false));
  EXPECT_EQ(testing::file_text(state_path()), "[1]");
  auto missing = testing::run_command(page_commands(), "toggle_ki_enabled", {{"kiId", "claude"}}, env);
  EXPECT_FALSE(missing);
}

TEST_F(ClientFilesTest, DetectionOverATemporaryHome) {
  struct Row {
    const char* name;
    std::vector<std::string> folders;  // made below HOME
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> installed;  // ids
    std::vector<std::string> configured;
  } rows[] = {
      {"nothing", {}, {}, {}, {}},
      {"folders only", {".config/Claude", ".codex", ".config/Code", ".cursor", ".gemini"}, {},
       {"claude", "codex", "copilot", "cursor", "gemini"}, {}},
      {"Cursor's other folder", {".config/Cursor"}, {}, {"cursor"}, {}},
      {"files with and without our entry", {},
       {{".config/Claude/claude_desktop_config.json", R"({"mcpServers":{"tarvo":{}}})"},
        {".gemini/settings.json", R"({"mcpServers":{"velmar-zub":{}}})"},
        {".cursor/mcp.json", R"({"mcpServers":{"Tarvo":{}}})"},  // the test is case-sensitive
        {".codex/config.toml", "[mcp_servers.tarvo]\n"}},
       {"claude", "codex", "cursor", "gemini"},
       {"claude", "codex", "gemini"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto& entry : fs::directory_iterator(home_)) fs::remove_all(entry.path());
    for (const std::string& folder : row.folders) fs::create_directories(home_ + "/" + folder);
    for (const auto& [file, text] : row.files) testing::put_file(home_ + "/" + file, text);
    core::CommandEnv env;
    auto answer = testing::run_command(page_commands(), "detect_ki_apps", Json::object(), env);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), 6u);
    const std::vector<std::string> ids = {"claude", "chatgpt", "codex", "copilot", "cursor", "gemini"};
    for (size_t i = 0; i < ids.size(); ++i) {
      const Json& info = (*answer)[i];
      EXPECT_EQ(info["id"], ids[i]);
      const bool installed = std::count(row.installed.begin(), row.installed.end(), ids[i]) > 0;
      const bool configured = std::count(row.configured.begin(), row.configured.end(), ids[i]) > 0;
      EXPECT_EQ(info["installed"], installed) << ids[i];
      EXPECT_EQ(info["zub_configured"], configured) << ids[i];
      const std::string path = info["config_path"];
      EXPECT_EQ(info["config_exists"], !path.empty() && fs::exists(path)) << ids[i];
    }
  }
}

TEST_F(ClientFilesTest, PreexistingAccessIsFoundAndRemovedAfterABackup) {
  const std::string fs_args = R"(["-y", "@modelcontextprotocol/server-filesystem", "/home/x"])";
  const std::string claude = R"({"mcpServers": {
      "Tarvo-Files": {"command": "npx", "args": )" + fs_args + R"(},
      "docs": {"command": "npx", "args": )" + fs_args + R"(},
      "zub": {"command": "mcp-filesystem"},
      "Local-Files": {"command": 5},
      "web": {"command": "/usr/bin/Server-FileSystem-X", "args": ["A", 1]},
      "notes": {"command": "node", "args": ["notes.js"]}},
    "servers": {"My FS-Server": {}}})";
  testing::put_file(claude_path(), claude);
  testing::put_file(home_ + "/.gemini/settings.json", R"({"mcpServers": {"files": {"args": ["ghcr.io/mcp/filesystem"]}}})");
  testing::put_file(home_ + "/.cursor/mcp.json", "{broken");  // skipped silently
  testing::put_file(home_ + "/.codex/config.toml", "[mcp_servers.filesystem]\n");  // TOML is never read here

  core::CommandEnv env;
  auto found = testing::run_command(page_commands(), "detect_preexisting_access", Json::object(), env);
  ASSERT_TRUE(found);
  std::vector<std::string> names;
  for (const Json& access : *found) names.push_back(access["ki_id"].get<std::string>() + "/" +
                                                    access["server_name"].get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"claude/Local-Files", "claude/docs", "claude/web",
                                             "claude/My FS-Server", "gemini/files"}));
  EXPECT_EQ((*found)[1].dump(),
            Json({{"ki_id", "claude"}, {"ki_name", "Claude Desktop"}, {"server_name", "docs"},
                  {"server_command", "npx"}, {"server_args", Json::parse(fs_args)}, {"config_path", claude_path()}})
                .dump());
  EXPECT_EQ((*found)[0]["server_command"], "");
  EXPECT_EQ((*found)[2]["server_args"], Json({"A"}));

  auto remove = [&](const char* id, const char* name) {
    return testing::run_command(page_commands(), "remove_preexisting_access", {{"kiId", id}, {"serverName", name}},
                                env);
  };
  auto not_there = remove("claude", "DOCS");
  ASSERT_FALSE(not_there);
  EXPECT_EQ(not_there.error(), "Server 'DOCS' nicht in " + claude_path() + " gefunden");
  EXPECT_EQ(testing::file_text(claude_path()), claude);
  EXPECT_EQ(testing::file_text(claude_path() + ".tarvo-backup"), "<missing>");

  auto removed = remove("claude", "docs");
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(*removed, "Server 'docs' aus " + claude_path() + " entfernt.");
  EXPECT_EQ(testing::file_text(claude_path() + ".tarvo-backup"), claude);
  Json after = *core::parse_json(testing::file_text(claude_path()));
  EXPECT_FALSE(after["mcpServers"].contains("docs"));
  EXPECT_TRUE(after["mcpServers"].contains("Tarvo-Files"));
  EXPECT_TRUE(remove("claude", "My FS-Server"));  // also from "servers"
  EXPECT_EQ(testing::file_text(claude_path() + ".tarvo-backup"), claude);

  EXPECT_EQ(remove("copilot", "x").error(), "Config-Datei nicht gefunden: " + home_ + "/.config/Code/User/mcp.json");
  EXPECT_EQ(remove("cursor", "x").error().rfind("JSON parsen: ", 0), 0u);
  EXPECT_EQ(remove("nobody", "x").error(), "Unbekannte KI-App: nobody");
  EXPECT_EQ(remove("chatgpt", "x").error(), "Config-Datei nicht gefunden: ");
}

TEST_F(ClientFilesTest, HandshakeNoteIsPassedOnOrEmpty) {
  core::CommandEnv env;
  auto read = [&] { return *testing::run_command(page_commands(), "ki_handshakes", Json::object(), env); };
  EXPECT_EQ(read(), Json::object());
  write_app_file("ki-handshake.json", R"({"claude": 1700000000, "x": "y"})");
  EXPECT_EQ(read(), Json({{"claude", 1700000000}, {"x", "y"}}));
  write_app_file("ki-handshake.json", "[1]");
  EXPECT_EQ(read(), Json({1}));
  write_app_file("ki-handshake.json", "{not json");
  EXPECT_EQ(read(), Json::object());
  // Nothing is read from a folder the start refused.
  write_app_file("ki-handshake.json", R"({"claude": 1700000000})");
  ASSERT_NE(refuse_app_dir(), "");
  EXPECT_EQ(read(), Json::object());
}

TEST_F(ClientFilesTest, HomeFormsAreExpanded) {
  struct Row {
    const char* written;
    std::string expanded;
  } rows[] = {
      {"~/.hermes/config.yaml", home_ + "/.hermes/config.yaml"},
      {"~", home_},
      {"$HOME/a.json", home_ + "/a.json"},
      {"${HOME}/a.json", home_ + "/a.json"},
      {"$XDG_CONFIG_HOME/zed/settings.json", home_ + "/.config/zed/settings.json"},
      {"${XDG_CONFIG_HOME}/x", home_ + "/.config/x"},
      {"~user/a", "~user/a"},
      {"$HOMEDIR/a", "$HOMEDIR/a"},
      {"/abs/~/x", "/abs/~/x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.written);
    auto expanded = expand_home_forms(row.written);
    ASSERT_TRUE(expanded);
    EXPECT_EQ(*expanded, row.expanded);
  }
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(*expand_home_forms("$XDG_CONFIG_HOME/x"), home_ + "/.config/x");
  unsetenv("HOME");
  EXPECT_EQ(expand_home_forms("~/x").error(), "HOME nicht gesetzt");
  EXPECT_EQ(*expand_home_forms("/etc/x"), "/etc/x");
}

}  // namespace
}  // namespace tarvo::connect
