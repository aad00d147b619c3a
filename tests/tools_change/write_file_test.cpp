// write_file at every level and in every mode: green writes, teal after the backup (a
// failed backup writes nothing), orange only the copy (filled from the original once and
// set green), yellow and red nothing; the line replacement with LF and CRLF files; the
// Office and binary guards; hostile spellings, links and a link swapped during the call;
// a failed write that leaves the original whole.
#include "tools_change/write_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/base64.h"
#include "mcp/tool_dispatch.h"
#include "mcp/tool_registry.h"
#include "tests/support/link_flipper.h"
#include "tests/tools_change/change_fixture.h"
#include "tools_change/registration.h"

namespace tarvo::tools_change {
namespace {

using core::Json;
using testing::file_text;
namespace fs = std::filesystem;

// Every test here lays files and stored levels down through the fixture, calls the tool by name,
// and compares the answer text and then the bytes on disk, since a correct answer alone would not
// show that a refused write left the file untouched. Levels have to be stored before the call,
// because the tool judges the path by them. The fixture also records each backup request in
// backups_asked_ and makes backups fail while backup_error_ holds a text. One test takes the same
// content through the dispatcher as well, to compare the cloud road with the local one.
class WriteFileTest : public testing::ChangeTest {
 protected:
  // Flattens the outcome to one string. Refusals that start with "⚠" and protocol errors that
  // start with a code such as -32602 can therefore stand in the same tables as successes.
  std::string write(Json arguments) { return call_text("write_file", std::move(arguments)); }
};

TEST_F(WriteFileTest, EachLevel) {
  // All five files start as "alt", so any file that reads "neu" afterwards was written in place.
  for (const char* name : {"g.txt", "t.txt", "o.txt", "y.txt", "r.txt"}) file(name, "alt");
  // y.txt has no entry of its own and therefore shows the level that files fall back to, yellow.
  levels({{"", "yellow"}, {"g.txt", "green"}, {"t.txt", "teal"}, {"o.txt", "orange"}, {"r.txt", "red"}});
  const struct {
    const char* name;
    std::string answer;
    // For the orange file this stays "alt" although the answer is a success: the new text went to
    // the copy, which is checked after the loop.
    std::string original;  // the file named afterwards
  } cases[] = {
      {"g.txt", "✅ (3 B)", "neu"},
      {"t.txt", "✅ (3 B) Backup: /sicherung/t.txt", "neu"},
      {"o.txt", "✅ (3 B)\nKopie: " + dir_ + "/o_Kopie.txt", "alt"},
      {"y.txt", "⚠ Blockiert: Berechtigung 'yellow' (min. orange). Datei: " + dir_ + "/y.txt", "alt"},
      {"r.txt", "⚠ Blockiert: Berechtigung 'red' (min. orange). Datei: " + dir_ + "/r.txt", "alt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(write({{"path", dir_ + "/" + c.name}, {"content", "neu"}}), c.answer);
    EXPECT_EQ(file_text(dir_ + "/" + c.name), c.original);
  }
  // Comparing the whole list proves two things: the teal file was backed up exactly once, and no
  // other level asked for a backup.
  EXPECT_EQ(backups_asked_, std::vector<std::string>{dir_ + "/t.txt"});
  EXPECT_EQ(file_text(dir_ + "/o_Kopie.txt"), "neu");
  // The copy lies in a folder whose files fall back to yellow, so without its own stored green a
  // direct write to it would be blocked like y.txt.
  EXPECT_EQ(stored_level(dir_ + "/o_Kopie.txt"), "green");
}

TEST_F(WriteFileTest, OrangeCopyIsFilledOnceThenUsedAsItStands) {
  // The original holds 9 bytes. The first append makes the copy 14 bytes long and the second 19,
  // yet both answers say 5 B: the size reported for an append is that of the added content, not of
  // the file.
  file("o.txt", "original\n");
  levels({{"o.txt", "orange"}});
  EXPECT_EQ(write({{"path", dir_ + "/o.txt"}, {"content", "eins\n"}, {"mode", "append"}}),
            "✅ [append] (5 B)\nKopie: " + dir_ + "/o_Kopie.txt");
  EXPECT_EQ(write({{"path", dir_ + "/o.txt"}, {"content", "zwei\n"}, {"mode", "append"}}),
            "✅ [append] (5 B)\nKopie: " + dir_ + "/o_Kopie.txt");
  // "eins" survives only because the second call found the existing copy and did not fill it from
  // the original again.
  EXPECT_EQ(file_text(dir_ + "/o_Kopie.txt"), "original\neins\nzwei\n");
  EXPECT_EQ(file_text(dir_ + "/o.txt"), "original\n");

  // A user's own file that bears the copy's name is no copy of ours: it is left alone.
  file("p.txt", "original");
  // The test writes this file itself and stores no level for it, unlike a copy made by the tool,
  // which is set green.
  file("p_Kopie.txt", "meins");
  levels({{"o.txt", "orange"}, {"p.txt", "orange"}});
  EXPECT_THAT(write({{"path", dir_ + "/p.txt"}, {"content", "x"}}),
              ::testing::StartsWith("⚠ Kopie nicht erstellt: " + dir_ + "/p_Kopie.txt existiert bereits"));
  EXPECT_EQ(file_text(dir_ + "/p_Kopie.txt"), "meins");
}

// The rows share one file and run in order: each "content" is what the file holds after its row
// and what the next row starts from. The append row needs the "Hallo" of the row before it, and
// the refused rows at the end expect the "leer" of the last success. A row added or moved changes
// what the rows below it must expect.
TEST_F(WriteFileTest, ModesAndEncodings) {
  const std::string path = file("g.txt", "");
  levels({{"g.txt", "green"}});
  // 2048 bytes is exactly 2.0 KB, so the answer needs no rounding. The size is that of the decoded
  // bytes, not of the longer Base64 text.
  const std::string kb2(2048, 'z');
  const struct {
    const char* name;
    Json arguments;
    // Compared as a prefix, which lets the Base64 refusal go on with details that another test
    // checks in full.
    std::string answer;
    std::string content;
  } cases[] = {
      {"overwrite", {{"content", "Hallo"}}, "✅ (5 B)", "Hallo"},
      {"append base64", {{"content", core::base64_encode(kb2)}, {"content_encoding", "base64"}, {"mode", "append"}},
       "✅ [append] (base64 → binaer) (2.0 KB)", "Hallo" + kb2},
      // Only the exact mode names count; anything else overwrites.
      {"Append is overwrite", {{"content", "neu"}, {"mode", "Append"}}, "✅ (3 B)", "neu"},
      {"empty encoding is text", {{"content", "leer"}, {"content_encoding", ""}}, "✅ (4 B)", "leer"},
      {"unknown encoding",
       {{"content", "x"}, {"content_encoding", "Base64"}},
       "-32602 Unbekannte Kodierung: 'Base64'. Erlaubt: 'text' oder 'base64'.",
       "leer"},
      {"broken base64", {{"content", "QUJDR"}, {"content_encoding", "base64"}}, "-32602 Base64-Laenge ungueltig", "leer"},
      {"missing content", {}, "-32602 Parameter 'content' fehlt", "leer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json arguments = c.arguments;
    arguments["path"] = path;
    EXPECT_THAT(write(arguments), ::testing::StartsWith(c.answer));
    EXPECT_EQ(file_text(path), c.content);
  }
  EXPECT_EQ(write({{"content", "x"}}), "-32602 Parameter 'uri' oder 'path' fehlt");
  // "uri" wins over "path", and a file address becomes a local path.
  EXPECT_EQ(write({{"uri", "file://" + path}, {"path", dir_ + "/fehlt.txt"}, {"content", "per uri"}}), "✅ (7 B)");
  // The "path" of that call names a missing file, which write_file refuses. The success and this
  // content together show that "uri" was used.
  EXPECT_EQ(file_text(path), "per uri");
}

TEST_F(WriteFileTest, ReplaceLines) {
  levels({{"", "green"}});
  const struct {
    const char* name;
    std::string before;
    // Holds only from_line and to_line. from_line may be at most one past the last line, which
    // appends: with 3 lines, 4 is accepted and 5 refused. to_line is cut to the last line, so 4 to
    // 9 is reported as "4-3" with 0 lines replaced, and an empty file gives "1-0".
    Json range;
    std::string content;
    // The order of the checks is fixed too. In "to below from", from_line 3 also lies beyond the
    // one-line file, but the answer is about to_line, so the two numbers are compared with each
    // other before they are compared with the file.
    std::string answer;
    std::string after;
  } cases[] = {
      {"CRLF kept", "a\r\nb\r\nc\r\n", {{"from_line", 2}, {"to_line", 2}}, "x\ny",
       "✅ Zeilen 2-2 ersetzt (1→2, 4 Zeilen, 12 B)", "a\r\nx\r\ny\r\nc\r\n"},
      {"after the last line", "a\r\nb\r\nc\r\n", {{"from_line", 4}, {"to_line", 9}}, "d",
       "✅ Zeilen 4-3 ersetzt (0→1, 4 Zeilen, 12 B)", "a\r\nb\r\nc\r\nd\r\n"},
      {"beyond the end", "a\r\nb\r\nc\r\n", {{"from_line", 5}, {"to_line", 5}}, "d",
       "⚠ from_line 5 ist ungueltig (Datei hat 3 Zeilen).", "a\r\nb\r\nc\r\n"},
      {"delete to the end, no final break", "a\nb\nc", {{"from_line", 2}, {"to_line", 9}}, "",
       "✅ Zeilen 2-3 ersetzt (2→0, 1 Zeilen, 1 B)", "a"},
      // One CRLF anywhere makes every ending CRLF.
      {"mixed endings", "a\nb\r\nc\n", {{"from_line", 1}, {"to_line", 1}}, "z",
       "✅ Zeilen 1-1 ersetzt (1→1, 3 Zeilen, 9 B)", "z\r\nb\r\nc\r\n"},
      {"empty file", "", {{"from_line", 1}, {"to_line", 1}}, "erste", "✅ Zeilen 1-0 ersetzt (0→1, 1 Zeilen, 5 B)",
       "erste"},
      {"from 0", "a\n", {{"from_line", 0}, {"to_line", 1}}, "x", "⚠ from_line muss >= 1 sein (1-basiert).", "a\n"},
      {"to below from", "a\n", {{"from_line", 3}, {"to_line", 2}}, "x", "⚠ to_line (2) muss >= from_line (3) sein.",
       "a\n"},
      {"from as text", "a\n", {{"from_line", "1"}, {"to_line", 1}}, "x",
       "-32602 Parameter 'from_line' fehlt (bei mode 'replace_lines')", "a\n"},
      {"to as fraction", "a\n", {{"from_line", 1}, {"to_line", 2.0}}, "x",
       "-32602 Parameter 'to_line' fehlt (bei mode 'replace_lines')", "a\n"},
      {"not UTF-8", "a\xff\n", {{"from_line", 1}, {"to_line", 1}}, "x",
       "-32004 Lesen fehlgeschlagen: stream did not contain valid UTF-8\nDatei: " + dir_ + "/lines.txt", "a\xff\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is laid down afresh for every row, so these rows, unlike those of
    // ModesAndEncodings, do not depend on their order.
    const std::string path = file("lines.txt", c.before);
    // Copying the Json keeps the kind of each number. The text "1" and the fraction 2.0 reach the
    // tool as they are, and both count as missing because only JSON integers are accepted.
    Json arguments = c.range;
    arguments["path"] = path;
    arguments["content"] = c.content;
    arguments["mode"] = "replace_lines";
    EXPECT_EQ(write(arguments), c.answer);
    EXPECT_EQ(file_text(path), c.after);
  }
  const std::string path = file("lines.txt", "a\n");
  // "eA==" is valid Base64 for "x" and the range is valid too, so the refusal can only come from
  // combining the encoding with the mode.
  EXPECT_EQ(write({{"path", path}, {"content", "eA=="}, {"content_encoding", "base64"}, {"mode", "replace_lines"},
                   {"from_line", 1}, {"to_line", 1}}),
            "⚠ replace_lines funktioniert nur mit Text (content_encoding 'text'), nicht mit base64.");
}

TEST_F(WriteFileTest, TealBackupComesFirstAndAFailedOneStopsTheChange) {
  const std::string path = file("t.txt", "a\nb\n");
  levels({{"t.txt", "teal"}});
  // A refused line range still leaves the backup behind.
  EXPECT_EQ(write({{"path", path}, {"content", "x"}, {"mode", "replace_lines"}, {"from_line", 0}, {"to_line", 1}}),
            "⚠ from_line muss >= 1 sein (1-basiert).");
  // The backup is taken before the line numbers are looked at, so even a call that changes nothing
  // has asked for one.
  EXPECT_EQ(backups_asked_.size(), 1u);
  EXPECT_EQ(write({{"path", path}, {"content", "x"}, {"mode", "replace_lines"}, {"from_line", 1}, {"to_line", 1}}),
            "✅ Zeilen 1-1 ersetzt (1→1, 2 Zeilen, 4 B) Backup: /sicherung/t.txt");

  // From here on every backup the fixture is asked for fails with this text, which the answer
  // passes on.
  backup_error_ = "Platte voll";
  EXPECT_EQ(write({{"path", path}, {"content", "weg"}}),
            "-32004 Backup fehlgeschlagen, Datei nicht geaendert: Platte voll\nDatei: " + path);
  EXPECT_EQ(file_text(path), "x\nb\n");
}

TEST_F(WriteFileTest, OfficeAndBinaryGuards) {
  // The endings are in capitals to show that the guards ignore case. The answers differ, though:
  // the binary guard repeats the ending as spelled, ".PNG", while the Office guard names it in
  // small letters, ".docx".
  file("photo.PNG", "\x89PNG");
  file("bericht.DOCX", "PK");
  file("Angebot.docx", "PK-original");
  levels({{"", "green"}, {"Angebot.docx", "orange"}});
  EXPECT_EQ(write({{"path", dir_ + "/photo.PNG"}, {"content", "text"}}),
            "⚠ STOPP: .PNG ist eine Binaerdatei. Plaintext wuerde die Datei zerstoeren!\nVerwende write_file mit "
            "content_encoding: 'base64' fuer Binaerdateien.\nDatei: " + dir_ + "/photo.PNG");
  // The same file accepts Base64: four characters decode to the 3 bytes reported.
  EXPECT_EQ(write({{"path", dir_ + "/photo.PNG"}, {"content", "iVBO"}, {"content_encoding", "base64"}}),
            "✅ (base64 → binaer) (3 B)");
  const std::string office =
      " ist ein Office-Format (ZIP-Archiv). Plaintext wuerde die Datei zerstoeren!\nVerwende stattdessen:\n- patch_text "
      "(search/replace, Formatierung bleibt erhalten)\n- write_file mit content_encoding: 'base64' (komplette Datei "
      "als Base64)\nDatei: ";
  // from_line and to_line are left out on purpose. The guard answers before those parameters are
  // read; otherwise this would be the -32602 message about from_line.
  EXPECT_EQ(write({{"path", dir_ + "/bericht.DOCX"}, {"content", "t"}, {"mode", "replace_lines"}}),
            "⚠ STOPP: .docx" + office + dir_ + "/bericht.DOCX");
  // The orange copy is made and set green before the guard refuses.
  EXPECT_EQ(write({{"path", dir_ + "/Angebot.docx"}, {"content", "t"}}), "⚠ STOPP: .docx" + office + dir_ + "/Angebot.docx");
  // The refusal names the original path, but the copy already exists and holds the original's
  // bytes, not the refused text.
  EXPECT_EQ(file_text(dir_ + "/Angebot_Kopie.docx"), "PK-original");
  EXPECT_EQ(stored_level(dir_ + "/Angebot_Kopie.docx"), "green");
}

// Base64 content as AI clients send it becomes the same bytes in a local file and in a
// cloud file, or gets the same refusal on both roads: a cloud write reads it as leniently
// as a local one.
TEST_F(WriteFileTest, Base64ContentIsReadAlikeForLocalAndCloudFiles) {
  const std::string path = file("g.txt", "alt");
  // Both roads need a green target, so the cloud folder gets its own level here and is also listed
  // as an item below.
  Json shares = items_state({{"permissions", {{dir_, "green"}, {"dropbox://Ablage", "green"}}}});
  shares["items"].push_back({{"type", "folder"}, {"name", "Ablage"}, {"path", "dropbox://Ablage"}});
  state(shares);
  // The cloud road is the dispatcher's, which finds the tools through their rows.
  register_change_tools();
  // Optional, so that "never called" can be told apart from "called with empty content".
  std::optional<std::string> uploaded;
  mcp::CloudOperations clouds;
  // Records the bytes that reach the cloud side, which must already be decoded, and answers with a
  // fixed text that the local road never gives.
  clouds.write_file = [&uploaded](const std::string&, const std::string& content) -> Result<mcp::ToolResult> {
    uploaded = content;
    return mcp::text_result("hochgeladen");
  };
  mcp::install_cloud_operations(clouds);

  // The count covers Base64 characters only. "QU\nJD\nR" is seven characters long with its two
  // line breaks but must be reported as 5, the same as "QUJDR".
  const std::string lost = "-32602 Base64-Laenge ungueltig: 5 Zeichen (Rest 1 mod 4)";
  const struct {
    const char* name;
    // Two literals in the table need care. In the stray-bytes row the string is split after \xa4,
    // because the following "dA" are hex digits and would be read as part of the escape. The
    // binary row passes the length 4, because its first byte is NUL and a plain C string would end
    // there.
    std::string content;
    std::string expected;  // the bytes, or the start of the refusal
    bool refused;
  } cases[] = {
      {"canonical", "SGFsbG8gV2VsdA==", "Hallo Welt", false},
      {"broken into lines", "SGFsbG8g\r\nV2Vs\ndA==", "Hallo Welt", false},
      {"data URL", "data:text/plain;base64,SGFsbG8gV2VsdA==", "Hallo Welt", false},
      {"padding left off", "SGFsbG8gV2VsdA", "Hallo Welt", false},
      // Bytes outside the alphabet are passed over, not refused.
      {"blanks and stray bytes", " SGFs%bG8g\tV2Vs\xc3\xa4" "dA== ", "Hallo Welt", false},
      {"binary", core::base64_encode(std::string("\0\xff\xfe\n", 4)), std::string("\0\xff\xfe\n", 4), false},
      // Five characters cannot be whole Base64: one went missing on the way.
      {"a character lost", "QUJDR", lost, true},
      {"a character lost, in lines", "QU\nJD\nR", lost, true},
  };
  for (const char* tool : {"write_file", "save_file"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(tool) + ": " + c.name);
      // Puts "alt" back before each row, so that a refused row cannot pass on what an earlier one
      // left. The temporary stream closes at the end of the statement, which puts the bytes in the
      // file before the tool opens it.
      std::ofstream(path, std::ios::binary) << "alt";
      const std::string local =
          call_text(tool, {{"path", path}, {"content", c.content}, {"content_encoding", "base64"}});
      // Without this, the upload of an earlier row would make a refused row fail, or let a row
      // pass whose upload never happened.
      uploaded.reset();
      const std::string cloud = testing::outcome_text(mcp::handle_tool_call(
          Json{{"name", tool},
               {"arguments", {{"path", "dropbox://Ablage/g.txt"}, {"content", c.content}, {"content_encoding", "base64"}}}}));
      if (c.refused) {
        EXPECT_THAT(local, ::testing::StartsWith(c.expected));
        // The entire text is compared, not just the start: the refusal must not differ by road.
        EXPECT_EQ(cloud, local);
        EXPECT_EQ(file_text(path), "alt");
        EXPECT_FALSE(uploaded.has_value());
      } else {
        EXPECT_THAT(local, ::testing::StartsWith("✅"));
        EXPECT_EQ(file_text(path), c.expected);
        EXPECT_EQ(cloud, "hochgeladen");
        // An empty optional never equals a string, so this also fails when the upload was not
        // called.
        EXPECT_EQ(uploaded, c.expected);
      }
    }
  }
}

TEST_F(WriteFileTest, WhatCannotBeWritten) {
  fs::create_directory(dir_ + "/ordner");
  levels({{"", "green"}});
  EXPECT_EQ(write({{"path", dir_ + "/fehlt.txt"}, {"content", "x"}}),
            "⚠ Datei existiert nicht: " + dir_ + "/fehlt.txt\nFuer neue Dateien: save_file nutzen.");
  // The refusal must not leave an empty file behind either.
  EXPECT_FALSE(fs::exists(dir_ + "/fehlt.txt"));
  EXPECT_EQ(write({{"path", dir_ + "/ordner"}, {"content", "x"}}),
            "-32004 Schreiben fehlgeschlagen: Is a directory\nDatei: " + dir_ + "/ordner");

  // A failed write leaves the original as it was.
  const std::string path = file("wichtig.txt", "alles da");
  // Only the operation named "replace" fails; all others run normally. The failure therefore comes
  // when the new content is to take the place of the original.
  platform::set_io_fault_for_testing([](std::string_view op, const std::string&) { return op == "replace"; });
  EXPECT_EQ(write({{"path", path}, {"content", "kaputt"}}),
            "-32004 Schreiben fehlgeschlagen: simulated I/O failure\nDatei: " + path);
  // The fault is set through a free function, not on the fixture, so it has to be taken back here
  // or it would hit later writes. The check above is an EXPECT, which lets the test reach this
  // line even when it fails.
  platform::set_io_fault_for_testing(nullptr);
  EXPECT_EQ(file_text(path), "alles da");
  // The two entries are "ordner" and "wichtig.txt". A scratch file left by the failed write would
  // be a third.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(WriteFileTest, HostileSpellingsAndLinks) {
  // The climbing rows build their path from dir_, ".." and this folder's name, so they lead here
  // only while both folders have the same parent.
  const std::string outside = make_temp_dir("draussen");
  const std::string secret = outside + "/geheim.txt";
  std::ofstream(secret) << "geheim";
  file("g.txt", "gruen");
  file("rot.txt", "rot");
  fs::create_symlink(secret, dir_ + "/raus.txt");
  fs::create_symlink(dir_ + "/rot.txt", dir_ + "/zu-rot.txt");
  fs::create_symlink(outside, dir_ + "/raus-ordner");
  levels({{"", "green"}, {"rot.txt", "red"}});
  // A second item that is switched off: its files are outside every active item.
  const std::string off = make_temp_dir("aus");
  std::ofstream(off + "/x.txt") << "aus";
  // The second argument replaces the default item list, because switching an item off takes its
  // kiActive flag and not a level.
  levels({{"", "green"}, {"rot.txt", "red"}, {off, "green"}},
         Json::array({{{"type", "folder"}, {"name", "Geteilt"}, {"path", dir_}, {"kiActive", true}},
                      {{"type", "folder"}, {"name", "Aus"}, {"path", off}, {"kiActive", false}}}));
  const struct {
    const char* name;
    std::string path;
    // Compared as a prefix. In the NUL row, a path cut at the NUL would name the existing green
    // g.txt and be written, so the refusal shows that the whole name is judged. A link inside the
    // folder is judged by its target: zu-rot.txt has no entry but gets the red of rot.txt, while
    // the answer names the link as it was asked for.
    std::string answer;
  } cases[] = {
      // Where a path really lies outside every active item, that is the answer, before any
      // level (as save_file answers).
      {"link leading out", dir_ + "/raus.txt", "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: " + dir_ + "/raus.txt"},
      {"link to a red file", dir_ + "/zu-rot.txt",
       "⚠ Blockiert: Berechtigung 'red' (min. orange). Datei: " + dir_ + "/zu-rot.txt"},
      {"folder link leading out", dir_ + "/raus-ordner/geheim.txt",
       "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: " + dir_ + "/raus-ordner/geheim.txt"},
      {"climbing out", dir_ + "/../" + fs::path(outside).filename().string() + "/geheim.txt",
       "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: "},
      {"percent-encoded climb", dir_ + "/%2e%2e/" + fs::path(outside).filename().string() + "/geheim.txt",
       "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: "},
      // Its real place cannot be told, so it counts as outside.
      {"NUL byte", dir_ + "/g.txt" + std::string(1, '\0') + ".txt", "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: "},
      // Green by its stored level, but its item is switched off.
      {"inactive item", off + "/x.txt", "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: " + off + "/x.txt"},
      {"dot segments inside", dir_ + "/./g.txt", "✅ (4 B)"},
      {"percent-encoded name", dir_ + "/g%2Etxt", "✅ (4 B)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(write({{"path", c.path}, {"content", "boes"}}), ::testing::StartsWith(c.answer));
  }
  EXPECT_EQ(file_text(secret), "geheim");
  EXPECT_EQ(file_text(dir_ + "/rot.txt"), "rot");
  EXPECT_EQ(file_text(off + "/x.txt"), "aus");
  // The last two rows are the only ones that may write, and both spell this same file.
  EXPECT_EQ(file_text(dir_ + "/g.txt"), "boes");
}

TEST_F(WriteFileTest, ALinkSwappedDuringTheCallNeverLeadsTheWriteOut) {
  const std::string outside = make_temp_dir("draussen") + "/ziel.txt";
  std::ofstream(outside) << "draussen";
  const std::string inside = file("ziel.txt", "drinnen");
  levels({{"", "green"}});
  // Keeps turning the link between the inside and the outside file while the writes below run.
  testing::LinkFlipper flipper(dir_ + "/flip.txt", inside, outside);
  // Each write starts right after a swap, so that the next one can fall between the check of the
  // path and the write. The answers are dropped because both a success and a refusal are right
  // here; what counts is where the bytes went.
  for (int i = 0; i < 200; ++i) {
    flipper.await_swap();
    (void)write({{"path", dir_ + "/flip.txt"}, {"content", "neu"}});
  }
  // Guards the test itself: had the link hardly moved, the unchanged outside file would prove
  // nothing.
  EXPECT_GE(flipper.stop(), 200);
  EXPECT_EQ(file_text(outside), "draussen");
  // With the link standing still inside, the write reaches the inside file.
  EXPECT_THAT(write({{"path", dir_ + "/flip.txt"}, {"content", "ruhig"}}), ::testing::StartsWith("✅"));
  EXPECT_EQ(file_text(inside), "ruhig");
  EXPECT_EQ(file_text(outside), "draussen");
}

}  // namespace
}  // namespace tarvo::tools_change
