// save_file_chunked: chunks in any order, a restart with chunk 0, missing and stray
// chunks, the size and digest checks that leave nothing written, the bounds of the
// session store (chunks, text, idle sessions), the level judged again at the last chunk,
// orange and teal files, links on the way, and the answers' sizes.
#include "tools_change/save_file_chunked.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/backup_hook.h"
#include "core/base64.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/tools_change/item_fixture.h"
#include "tools_change/chunk_sessions.h"

namespace tarvo::tools_change {
namespace {

using core::Json;
namespace fs = std::filesystem;

class ChunkedTest : public testing::ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    reset_chunk_sessions_for_testing();
  }
  void TearDown() override {
    reset_chunk_sessions_for_testing();
    core::install_backup_before_change(nullptr);
    ItemTest::TearDown();
  }
  std::string at(const std::string& relative) const { return dir_ + "/" + relative; }
  // One call: chunk `index` of `total` for session `id`, with extra arguments.
  std::string send(const std::string& id, uint64_t index, uint64_t total, const std::string& chunk,
                   const std::string& path, Json extra = Json::object()) {
    Json arguments = {{"path", path}, {"session_id", id}, {"chunk_index", index}, {"total_chunks", total}, {"chunk", chunk}};
    for (auto& [key, value] : extra.items()) arguments[key] = value;
    return run(handle_save_file_chunked, "save_file_chunked", arguments);
  }
};

// "Hallo Welt!" in three pieces that split Base64 groups.
const std::string kText = "Hallo Welt!";
const std::string kBase64 = core::base64_encode(kText);  // SGFsbG8gV2VsdCE=
const std::string kSha = "a582e8c28249fe7d7990bfa0afebd2da9185a9f831d4215b4efec74f355b301a";

TEST_F(ChunkedTest, ChunksInAnyOrderRestartsAndStrays) {
  levels({{dir_, "green"}});
  const std::string file = at("neu/gruss.txt");
  const std::string a = kBase64.substr(0, 5), b = kBase64.substr(5, 6), c = kBase64.substr(11);

  EXPECT_EQ(send("s", 1, 3, b, file), "-32602 Session 's' nicht gefunden. Starte mit chunk_index=0.");
  EXPECT_EQ(send("s", 0, 3, a, file), "Session 's' gestartet. Chunk 0/2 empfangen (5 Base64-Zeichen).");
  EXPECT_EQ(send("s", 2, 3, "XXXX", "/egal"), "Chunk 2/2 empfangen (4 Base64-Zeichen; 2/3 Chunks gesamt).");
  // A repeated chunk replaces the earlier one; the count stays.
  EXPECT_EQ(send("s", 2, 3, c, "/egal"), "Chunk 2/2 empfangen (5 Base64-Zeichen; 2/3 Chunks gesamt).");
  // A larger total on a later chunk is ignored, a smaller one refused.
  EXPECT_EQ(send("s", 5, 9, c, file), "-32602 chunk_index 5 out of range");
  EXPECT_EQ(send("s", 2, 2, c, file), "-32602 chunk_index 2 >= total_chunks 2");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(send("s", 1, 3, b, file), "✅ neu erstellt (base64 → binär, 11 B, 3 Chunks)");
  EXPECT_EQ(testing::file_text(file), kText);
  EXPECT_EQ(send("s", 1, 3, b, file), "-32602 Session 's' nicht gefunden. Starte mit chunk_index=0.");

  // Chunk 0 again after chunk 1: only slot 0 is kept; the file is then replaced.
  EXPECT_EQ(send("r", 0, 2, "QUFB", file), "Session 'r' gestartet. Chunk 0/1 empfangen (4 Base64-Zeichen).");
  EXPECT_EQ(send("r", 0, 2, "QkJC", file), "Session 'r' gestartet. Chunk 0/1 empfangen (4 Base64-Zeichen).");
  EXPECT_EQ(send("r", 1, 2, "Q0ND", file), "✅ aktualisiert (base64 → binär, 6 B, 2 Chunks)");
  EXPECT_EQ(testing::file_text(file), "BBBCCC");
  // One chunk finishes at once.
  EXPECT_EQ(send("e", 0, 1, kBase64, at("eins.txt")), "✅ neu erstellt (base64 → binär, 11 B, 1 Chunks)");
}

TEST_F(ChunkedTest, ArgumentsAndChecksLeaveNothingWritten) {
  levels({{dir_, "green"}});
  const std::string file = at("x.bin");
  const struct {
    const char* name;
    Json arguments;
    std::string expected;
  } cases[] = {
      {"no path", {{"session_id", "s"}, {"chunk_index", 0}, {"total_chunks", 1}, {"chunk", ""}}, "-32602 Parameter 'path' fehlt"},
      {"no session", {{"path", file}, {"chunk_index", 0}, {"total_chunks", 1}, {"chunk", ""}}, "-32602 Parameter 'session_id' fehlt"},
      {"negative index", {{"path", file}, {"session_id", "s"}, {"chunk_index", -1}, {"total_chunks", 1}, {"chunk", ""}},
       "-32602 Parameter 'chunk_index' fehlt"},
      {"no total", {{"path", file}, {"session_id", "s"}, {"chunk_index", 0}, {"chunk", ""}}, "-32602 Parameter 'total_chunks' fehlt"},
      {"no chunk", {{"path", file}, {"session_id", "s"}, {"chunk_index", 0}, {"total_chunks", 1}}, "-32602 Parameter 'chunk' fehlt"},
      {"no chunks at all", {{"path", file}, {"session_id", "s"}, {"chunk_index", 0}, {"total_chunks", 0}, {"chunk", ""}},
       "-32602 total_chunks muss >= 1 sein"},
      {"too many chunks", {{"path", file}, {"session_id", "s"}, {"chunk_index", 0}, {"total_chunks", 100'001}, {"chunk", ""}},
       "-32602 total_chunks 100001 zu gross (hoechstens 100000)."},
      {"wrong size",
       {{"path", file}, {"session_id", "s"}, {"chunk_index", 0}, {"total_chunks", 1}, {"chunk", kBase64}, {"expected_bytes", 12}},
       "-32602 Integritaetsfehler (chunked): erwartet 12 Bytes, erhalten 11. Datei NICHT geschrieben - bitte erneut senden."},
      {"wrong digest",
       {{"path", file}, {"session_id", "s"}, {"chunk_index", 0}, {"total_chunks", 1}, {"chunk", kBase64},
        {"expected_sha256", " ABC "}},
       "-32602 Integritaetsfehler (chunked): SHA-256 erwartet ABC, erhalten " + kSha +
           ". Datei NICHT geschrieben - bitte erneut senden."},
      {"broken Base64", {{"path", file}, {"session_id", "s"}, {"chunk_index", 0}, {"total_chunks", 1}, {"chunk", "QUFBQ"}},
       "-32602 Base64-Decode (chunked, nach Join) fehlgeschlagen: Base64-Laenge ungueltig: 5 Zeichen (Rest 1 mod 4) - es "
       "ging mindestens ein Zeichen verloren, die Daten kamen beschaedigt an. Bitte erneut senden - fuer Binaerdateien "
       "zuverlaessiger: save_file_chunked (mit expected_bytes/expected_sha256) oder run_node_script."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run(handle_save_file_chunked, "save_file_chunked", c.arguments), c.expected) << c.name;
  EXPECT_FALSE(fs::exists(file));
  // The digest is compared without regard to case and surrounding blanks.
  std::string upper = kSha;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(send("d", 0, 1, kBase64, file, {{"expected_sha256", "  " + upper + "\n"}, {"expected_bytes", 11}}),
            "✅ neu erstellt (base64 → binär, 11 B, 1 Chunks)");
}

// A new file whose write fails leaves no folder made for it.
TEST_F(ChunkedTest, ANewFileNotWrittenLeavesNoFoldersMadeForIt) {
  levels({{dir_, "green"}});
  const std::string file = at("neu/tief/x.txt");
  platform::set_io_fault_for_testing([](std::string_view op, const std::string&) { return op == "write"; });
  EXPECT_EQ(send("s", 0, 1, kBase64, file),
            "-32004 Speichern (chunked) fehlgeschlagen: simulated I/O failure\nDatei: " + file);
  platform::set_io_fault_for_testing(nullptr);
  EXPECT_FALSE(fs::exists(at("neu")));
  EXPECT_EQ(send("s", 0, 1, kBase64, file), "✅ neu erstellt (base64 → binär, 11 B, 1 Chunks)");
}

TEST_F(ChunkedTest, TheStoreIsBounded) {
  levels({{dir_, "green"}});
  const std::string file = at("gross.bin");
  // Caps of a few bytes of text above what the sessions cost before any text.
  auto overhead = [&](uint64_t total) {
    ChunkSession session;
    session.path = file;
    session.level = core::Level::kGreen;
    session.total_chunks = total;
    return chunk_session_overhead("a", session);
  };
  set_chunk_text_caps_for_testing(overhead(3) + 10, 2 * overhead(2) + 16);
  const std::string too_large = "-32602 Session 'a' zu gross: mehr als 128 MiB Base64-Text. Datei NICHT geschrieben.";
  EXPECT_EQ(send("a", 0, 3, std::string(11, 'A'), file), too_large);
  EXPECT_EQ(send("a", 0, 3, "AAAA", file), "Session 'a' gestartet. Chunk 0/2 empfangen (4 Base64-Zeichen).");
  // A later chunk beyond the cap drops the session.
  EXPECT_EQ(send("a", 1, 3, std::string(8, 'A'), file), too_large);
  EXPECT_EQ(send("a", 2, 3, "AAAA", file), "-32602 Session 'a' nicht gefunden. Starte mit chunk_index=0.");
  // All sessions together.
  EXPECT_EQ(send("b", 0, 2, std::string(8, 'A'), file), "Session 'b' gestartet. Chunk 0/1 empfangen (8 Base64-Zeichen).");
  EXPECT_EQ(send("c", 0, 2, std::string(9, 'A'), file),
            "-32602 Zu viele offene Chunk-Sessions: zusammen mehr als 256 MiB. Bitte erst laufende Uploads abschliessen.");
  // An idle session is dropped, and its text no longer counts.
  platform::advance_clock_for_testing(kSessionIdle);
  EXPECT_EQ(send("b", 1, 2, "AAAA", file), "-32602 Session 'b' nicht gefunden. Starte mit chunk_index=0.");
  EXPECT_EQ(send("c", 0, 2, std::string(9, 'A'), file), "Session 'c' gestartet. Chunk 0/1 empfangen (9 Base64-Zeichen).");
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(ChunkedTest, EmptySlotsCountAndSessionsAreFew) {
  levels({{dir_, "green"}});
  const std::string file = at("gross.bin");
  auto started = [](const std::string& id, uint64_t total) {
    return "Session '" + id + "' gestartet. Chunk 0/" + std::to_string(total - 1) + " empfangen (0 Base64-Zeichen).";
  };
  const std::string store_full =
      "-32602 Zu viele offene Chunk-Sessions: zusammen mehr als 256 MiB. Bitte erst laufende Uploads abschliessen.";
  // Sessions of the largest total_chunks with an empty chunk 0: their slots fill the
  // store cap long before any text arrives.
  ChunkSession largest;
  largest.path = file;
  largest.level = core::Level::kGreen;
  largest.total_chunks = kMaxTotalChunks;
  uint64_t held = 0;
  int opened = 0;
  for (int i = 0; i < 64; ++i) {
    const std::string id = "s" + std::to_string(i);
    const uint64_t cost = chunk_session_overhead(id, largest);
    const bool fits = held + cost <= kMaxStoreText;
    EXPECT_EQ(send(id, 0, kMaxTotalChunks, "", file), fits ? started(id, kMaxTotalChunks) : store_full) << id;
    if (!fits) break;
    held += cost;
    ++opened;
  }
  EXPECT_LT(opened, 64);
  EXPECT_GT(opened, 30);

  // The number of sessions is bounded whatever they cost; an open id may start again.
  reset_chunk_sessions_for_testing();
  for (size_t i = 0; i < kMaxSessions; ++i) {
    const std::string id = "k" + std::to_string(i);
    ASSERT_EQ(send(id, 0, 2, "", file), started(id, 2));
  }
  EXPECT_EQ(send("eine-mehr", 0, 2, "", file),
            "-32602 Zu viele offene Chunk-Sessions (hoechstens 64). Bitte erst laufende Uploads abschliessen.");
  EXPECT_EQ(send("k0", 0, 2, "", file), started("k0", 2));

  // A total_chunks whose slots alone exceed the session cap is refused before any slot
  // is made.
  reset_chunk_sessions_for_testing();
  set_chunk_text_caps_for_testing(20 * kChunkSlotBytes, kMaxStoreText);
  EXPECT_EQ(send("t", 0, 20, "", file),
            "-32602 Session 't' zu gross: mehr als 128 MiB Base64-Text. Datei NICHT geschrieben.");
  EXPECT_EQ(send("t", 0, 2, "", file), started("t", 2));
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(ChunkedTest, LevelsAtTheFirstAndTheLastChunk) {
  const std::string outside = make_temp_dir("draussen");
  put("orange.txt", "ORIGINAL");
  put("teal.txt", "ALT");
  put("gelb/x.txt");
  put("a.txt.bak");
  fs::create_symlink(outside, at("raus"));
  const Json base = {{dir_, "green"}, {at("orange.txt"), "orange"}, {at("teal.txt"), "teal"}, {at("gelb"), "yellow"},
                    {at("orange2.txt"), "orange"}};
  levels(base, Json::array(), {{"backups", {{at("a.txt"), at("a.txt.bak")}}}});
  std::vector<std::string> backed_up;
  core::install_backup_before_change([&](const std::string& path, const platform::OpenedFile&, const core::StateSnapshot&) -> Result<std::optional<std::string>> {
    backed_up.push_back(path);
    return std::optional<std::string>(path + ".sicherung");
  });

  const struct {
    const char* name;
    std::string path;
    std::string expected;
  } first_chunk[] = {
      {"yellow", at("gelb/neu.txt"), "⚠ Blockiert: Berechtigung 'yellow' (min. orange). Datei: " + at("gelb/neu.txt")},
      {"orange that does not exist", at("orange2.txt"), "⚠ Blockiert: Berechtigung 'orange' (min. orange). Datei: " + at("orange2.txt")},
      {"backup copy", at("a.txt.bak"), "⚠ Blockiert: Berechtigung 'red' (min. orange). Datei: " + at("a.txt.bak")},
      {"through a link leading out", at("raus/neu.txt"), "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: " + at("raus/neu.txt")},
      {"outside", outside + "/neu.txt", "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: " + outside + "/neu.txt"},
  };
  for (const auto& c : first_chunk) EXPECT_EQ(send("s", 0, 2, "QUFB", c.path), c.expected) << c.name;

  // Orange: the content goes into the copy, set green; the original stays.
  EXPECT_EQ(send("o", 0, 1, kBase64, at("orange.txt")),
            "✅ aktualisiert (base64 → binär, 11 B, 1 Chunks)\nOrange-Kopie: " + at("orange_Kopie.txt"));
  EXPECT_EQ(testing::file_text(at("orange.txt")), "ORIGINAL");
  EXPECT_EQ(testing::file_text(at("orange_Kopie.txt")), kText);
  EXPECT_EQ(stored_levels().value(at("orange_Kopie.txt"), ""), "green");

  // Teal: the backup is taken after the checks, so a wrong digest takes none.
  send("t", 0, 1, kBase64, at("teal.txt"), {{"expected_sha256", "0"}});
  EXPECT_TRUE(backed_up.empty());
  EXPECT_EQ(send("t", 0, 1, kBase64, at("teal.txt")),
            "✅ aktualisiert (base64 → binär, 11 B, 1 Chunks) Backup: " + at("teal.txt") + ".sicherung");
  EXPECT_EQ(backed_up, std::vector<std::string>{at("teal.txt")});

  // A file closed while its chunks arrive is not written.
  levels(base);
  EXPECT_EQ(send("g", 0, 2, "QUFB", at("spaeter.txt")), "Session 'g' gestartet. Chunk 0/1 empfangen (4 Base64-Zeichen).");
  Json closed = base;
  closed[at("spaeter.txt")] = "red";
  levels(closed);
  EXPECT_EQ(send("g", 1, 2, "QkJC", at("spaeter.txt")), "⚠ Blockiert: Berechtigung 'red' (min. orange). Datei: " + at("spaeter.txt"));
  EXPECT_FALSE(fs::exists(at("spaeter.txt")));

  // A folder swapped for a link leading out between the first and the last chunk.
  levels(base);
  fs::create_directory(at("bald"));
  EXPECT_EQ(send("l", 0, 2, "QUFB", at("bald/neu.txt")), "Session 'l' gestartet. Chunk 0/1 empfangen (4 Base64-Zeichen).");
  fs::remove(at("bald"));
  fs::create_symlink(outside, at("bald"));
  EXPECT_EQ(send("l", 1, 2, "QkJC", at("bald/neu.txt")), "⚠ Blockiert: Berechtigung 'red' (min. orange). Datei: " + at("bald/neu.txt"));
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST(ChunkedSize, AsTheAnswerShowsIt) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1536, "1.5 KB"}, {1'048'575, "1024.0 KB"},
      {1'048'576, "1.00 MB"}, {1'572'864, "1.50 MB"}, {2'097'152, "2.00 MB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(chunked_size_text(bytes), text) << bytes;
}

}  // namespace
}  // namespace tarvo::tools_change
