// The knowledge store on a real SQLite file: schema, ids, the three queries, the index
// kept in step by the triggers, and the error texts.
#include "core/knowledge_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "platform/files.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::core {
namespace {

// Runs the store's open, insert and query functions against a real database file in the fixture's
// app-data folder. SetUp opens that file and keeps the connection in db_, which the helpers and
// most tests work on. Rows go in and come out through the store's own functions, while raw SQL
// does what a test needs beyond them: deleting, dropping the table, planting a bad row or holding
// a transaction open. The tests on file mode and on links open further database files of their
// own.
class KnowledgeStoreTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    auto opened = open_knowledge_db(knowledge_db_path().value());
    // A fatal failure in SetUp keeps gtest from running the test body, so no test reaches db()
    // with db_ still empty.
    ASSERT_OK(opened);
    db_.emplace(std::move(*opened));
  }
  sqlite3* db() { return db_->get(); }

  // A failed insert is recorded without ending the test and yields -1, which no successful insert
  // here returns. The default content "x" also appears in the JSON text that the id test expects.
  int64_t insert(const std::string& category, const std::string& title, const std::string& tags = "",
                 const std::string& content = "x") {
    auto id = insert_knowledge_entry(db(), {std::nullopt, category, title, content, std::nullopt, tags, {}, {}});
    EXPECT_OK(id);
    return id.value_or(-1);
  }
  // Titles stay in the order the query returned them, so callers can check ranking as well as
  // hits. A failed query is recorded as a failure and gives an empty list.
  std::vector<std::string> titles(const std::string& search, std::optional<std::string> category, int64_t limit = 50) {
    auto rows = query_knowledge_entries(db(), search, category, limit);
    EXPECT_OK(rows);
    std::vector<std::string> out;
    if (rows) for (auto& e : *rows) out.push_back(e.title);
    return out;
  }
  // Deletes from the table alone and leaves the search index to the trigger. SQLITE_DONE only says
  // that the statement ran: an id without a row gives it too.
  void remove(int64_t id) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db(), "DELETE FROM knowledge WHERE id = ?1", -1, &s, nullptr);
    sqlite3_bind_int64(s, 1, id);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
  }

  // Empty until SetUp has opened the store; db() dereferences it unchecked.
  std::optional<KnowledgeConnection> db_;
};

TEST_F(KnowledgeStoreTest, PathAndSchemaAreIdempotent) {
  EXPECT_EQ(knowledge_db_path().value(), app_dir() + "/knowledge.db");
  EXPECT_TRUE(platform::path_exists(app_dir() + "/knowledge.db"));
  // The connection from SetUp is still open, so this second open finds the schema already in place
  // and must accept it.
  auto again = open_knowledge_db(knowledge_db_path().value());
  ASSERT_OK(again);
  sqlite3_stmt* s = nullptr;
  // The count is checked against a lower bound, since the number of shadow tables is the full-text
  // module's own affair.
  sqlite3_prepare_v2(again->get(), "SELECT count(*) FROM sqlite_master WHERE name LIKE 'knowledge%'", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  // table, fts table with its shadow tables, three triggers
  EXPECT_GE(sqlite3_column_int(s, 0), 5);
  sqlite3_finalize(s);
}

TEST_F(KnowledgeStoreTest, IdsAreNeverReusedAndEntriesCarryTimes) {
  EXPECT_EQ(insert("allgemein", "Notiz"), 1);
  remove(1);
  // The table is empty again here. A plain SQLite rowid is the highest present plus one and would
  // start over at 1; getting 2 shows that the id of a deleted row stays used up.
  EXPECT_EQ(insert("allgemein", "Notiz"), 2);
  auto rows = query_knowledge_entries(db(), "", std::nullopt, 10);
  ASSERT_OK(rows);
  ASSERT_EQ(rows->size(), 1u);
  const auto& e = rows->front();
  EXPECT_EQ(e.id, 2);
  EXPECT_FALSE(e.source_file.has_value());
  ASSERT_TRUE(e.created_at.has_value());
  EXPECT_EQ(e.created_at->size(), 19u);  // YYYY-MM-DD HH:MM:SS
  EXPECT_EQ(e.created_at, e.updated_at);
  // The 37 characters end right after the closing quote of the content, so nothing that varies
  // from run to run, such as a time, takes part.
  EXPECT_EQ(to_compact_json(knowledge_entry_to_json(e)).substr(0, 37), R"({"category":"allgemein","content":"x")");
}

TEST_F(KnowledgeStoreTest, QueriesByTextCategoryAndLimit) {
  int64_t tagged = insert("rezepte", "Suppe", "kochen winter");
  insert("O'Brien", "Irisch");
  insert("'", "Apostroph");
  insert("rezepte", "Salat");

  // A non-empty search decides alone, otherwise the category filters, and with neither all four
  // entries are listed. The quotes in "O'Brien" and "'" would break a statement pieced together
  // from text. A limit of 0 means no rows, not no limit.
  struct Case {
    std::string search;
    std::optional<std::string> category;
    int64_t limit;
    size_t count;
  } cases[] = {
      {"winter", std::nullopt, 50, 1},     // found through the tags
      {"winter", "andere", 50, 1},         // the category is not applied to a search
      {"", "O'Brien", 50, 1},
      {"", "'", 50, 1},
      {"", "rezepte", 50, 2},
      {"", "rezepte' OR '1'='1", 50, 0},   // a category is a value, never SQL
      {"", std::nullopt, 50, 4},
      {"", std::nullopt, 0, 0},
      {"winter", std::nullopt, 0, 0},
      {"", "rezepte", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(titles(c.search, c.category, c.limit).size(), c.count)
        << c.search << " / " << c.category.value_or("<none>") << " / " << c.limit;
  }
  // "winter" stands only in the tags of this entry and found one row in the table above, so an
  // empty result now comes from the delete.
  remove(tagged);
  EXPECT_TRUE(titles("winter", std::nullopt).empty());  // the delete trigger updated the index
}

TEST_F(KnowledgeStoreTest, SearchRanksBestMatchesFirst) {
  // Inserted first and naming the word once, so an order by id would put it ahead of the better
  // match.
  insert("a", "Nebenbei", "", "Ein Satz ueber vieles, darin einmal Kompost und sonst allerlei andere Worte.");
  insert("a", "Kompost", "kompost", "Kompost Kompost Kompost");
  insert("a", "Anderes", "", "nichts davon");
  EXPECT_EQ(titles("kompost", std::nullopt), (std::vector<std::string>{"Kompost", "Nebenbei"}));
  // The closing * is full-text syntax for a prefix. The limit must cut after ranking: cutting
  // first could leave "Nebenbei" as the single row.
  EXPECT_EQ(titles("kompo*", std::nullopt, 1), std::vector<std::string>{"Kompost"});
}

TEST_F(KnowledgeStoreTest, ErrorsCarrySqliteTexts) {
  // The search text is read as full-text query syntax, so an unclosed quote is an error and not a
  // search without hits.
  auto bad = query_knowledge_entries(db(), "\"unbalanced", std::nullopt, 10);
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().find("unterminated string"), std::string::npos) << bad.error();

  // Opening creates the database file but not the folder above it.
  auto failed = open_knowledge_db(root() + "/missing-folder/knowledge.db");
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().starts_with("Konnte Datenbank nicht öffnen: ")) << failed.error();

  // The connection stays open and usable; only the table is gone, so the failure arises in the
  // insert itself.
  sqlite3_exec(db(), "DROP TABLE knowledge", nullptr, nullptr, nullptr);
  auto insert_failed = insert_knowledge_entry(db(), {std::nullopt, "a", "b", "c", std::nullopt, "", {}, {}});
  ASSERT_FALSE(insert_failed.ok());
  EXPECT_TRUE(insert_failed.error().starts_with("Konnte Eintrag nicht speichern: ")) << insert_failed.error();
}

// SQLite would make the file 0644 under umask 022; its journal takes the database's mode.
TEST_F(KnowledgeStoreTest, TheStoreAndItsJournalAreTheOwnersAlone) {
  // The umask belongs to the whole process, hence the saved value. Under an inherited 077 a new
  // file would come out 0600 without any help from the store, and the check would prove nothing.
  const mode_t saved = ::umask(022);
  const std::string path = app_dir() + "/zweites.db";
  auto opened = open_knowledge_db(path);
  ASSERT_OK(opened);
  // Masks off the file type and keeps the permission and special bits. A missing file gives -1,
  // which equals no mode, so an absent journal fails the check too.
  const auto mode_of = [](const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  };
  EXPECT_EQ(mode_of(path), 0600);
  // A write transaction left open keeps the rollback journal on disk.
  ASSERT_EQ(sqlite3_exec(opened->get(),
                         "BEGIN IMMEDIATE; INSERT INTO knowledge (title, content) VALUES ('t', 'c');", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(mode_of(path + "-journal"), 0600);
  sqlite3_exec(opened->get(), "ROLLBACK", nullptr, nullptr, nullptr);
  ::umask(saved);
}

// SQLite follows a link at the store's name and reads whatever file it finds there: in
// the app-data folder neither a link nor another user's store is opened.
TEST_F(KnowledgeStoreTest, ALinkOrAnotherUsersStoreIsNotOpened) {
  // A genuine store, so a refusal below is due to how the file is reached or who owns it, not to
  // its content.
  const std::string elsewhere = make_temp_dir("draussen") + "/fremd.db";
  ASSERT_OK(open_knowledge_db(elsewhere));
  const std::string before = read_text(elsewhere);
  struct Case {
    const char* name;
    bool needs_root;
    std::function<void(const std::string& path)> plant;
    const char* refusal;
  };
  const Case cases[] = {
      {"a link", false, [&](const std::string& path) { std::filesystem::create_symlink(elsewhere, path); },
       " ist ein symbolischer Link"},
      {"a hard link", false, [&](const std::string& path) { std::filesystem::create_hard_link(elsewhere, path); },
       " ist eine Datei mit weiteren harten Links"},
      {"another user's store", true,
       [&](const std::string& path) {
         std::filesystem::copy_file(elsewhere, path);
         ::chmod(path.c_str(), 0666);
         // ASSERT_EQ returns from the lambda only, not from the test. The mode 0666 set before
         // lets everyone read and write the copy, which leaves the owner as the ground for
         // refusal.
         ASSERT_EQ(::chown(path.c_str(), 12345, 12345), 0);
       },
       " gehoert einem anderen Benutzer"},
  };
  for (const Case& c : cases) {
    // Giving a file to another user takes root. Only this case is passed over; GTEST_SKIP would
    // end the whole test.
    if (c.needs_root && ::geteuid() != 0) {
      std::cout << "[ SKIPPED  ] " << c.name << ": needs root (chown)\n";
      continue;
    }
    // The position in the table numbers the file, planted-0.db for the first case, so no case
    // meets a file planted by another.
    const std::string path = app_dir() + "/planted-" + std::to_string(&c - cases) + ".db";
    c.plant(path);
    auto opened = open_knowledge_db(path);
    ASSERT_FALSE(opened.ok()) << c.name;
    EXPECT_TRUE(opened.error().starts_with("Konnte Datenbank nicht öffnen: Nicht verwendet: " + path + c.refusal))
        << c.name << ": " << opened.error();
    // Compares the bytes of the file behind the links: a refused open must not have written
    // through to it.
    EXPECT_EQ(read_text(elsewhere), before) << c.name;
  }
}

TEST_F(KnowledgeStoreTest, UnreadableRowsAreLeftOut) {
  insert("a", "gut");
  // The title is a blob, the bytes of "AB", where text is expected. It sits between two good rows,
  // so the query has to pass over it and read on without reporting an error.
  sqlite3_exec(db(), "INSERT INTO knowledge (category, title, content, tags) VALUES ('a', x'4142', 'x', '')", nullptr,
               nullptr, nullptr);
  insert("a", "auch gut");
  EXPECT_EQ(titles("", "a").size(), 2u);
}

}  // namespace
}  // namespace tarvo::core
