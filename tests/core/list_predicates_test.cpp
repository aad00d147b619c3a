// The predicates and sort orders handed to searches, filters and sorts: over small stand-in
// records with the members the real records have.
#include "core/list_predicates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/state_records.h"

namespace tarvo::core {
namespace {

// Checks the finders, filters, predicates and sort orders on short tables of records. The finders
// return an iterator, and the tests call them again from the element after each hit until the end
// comes back. Comparison functions are run through std::stable_sort, and the yes-or-no predicates
// are called directly. Most results are gathered into lists of paths, names or words, so a wrong
// order fails as surely as a wrong hit.
struct Listed {
  std::string path;
  std::string level;
};

// Reduces entries to their paths, so that results compare with plain lists, order included.
std::vector<std::string> paths_of(const std::vector<Listed>& entries) {
  std::vector<std::string> out;
  for (const Listed& e : entries) out.push_back(e.path);
  return out;
}

TEST(FindPathWithPrefix, WalksEveryMatchInOrder) {
  const std::vector<Listed> entries = {
      {"/home/u/docs/a.txt", "yellow"},
      {"/home/u/pics/b.png", "green"},
      {"/home/u/docs/../docs/c.txt", "red"},  // matches through its normal form
      {"/home/u/Docs/d.txt", "yellow"},       // case-sensitive: no match
      {"/home/u/docs2/e.txt", "yellow"},      // another folder whose name begins alike
  };
  std::vector<std::string> found;
  // The end iterator means no further match. Resuming at it + 1 is needed to get past the current
  // hit, and it is valid because the loop body runs only for an iterator before the end.
  for (auto it = find_path_with_prefix(entries.begin(), entries.end(), "/home/u/docs"); it != entries.end();
       it = find_path_with_prefix(it + 1, entries.end(), "/home/u/docs")) {
    found.push_back(it->path);
  }
  // The second path comes back as stored: the normal form serves the comparison only.
  EXPECT_EQ(found, (std::vector<std::string>{"/home/u/docs/a.txt", "/home/u/docs/../docs/c.txt"}));
}

TEST(FilterListedFiles, FolderAndNameTests) {
  const std::vector<Listed> entries = {
      {"/home/u/docs/Bericht.PDF", "yellow"},
      {"/home/u/docs/notes.txt", "green"},
      {"/home/u/pics/bericht.png", "yellow"},
  };
  // An empty folder and an empty name each switch their test off, so everything passes in its old
  // order.
  EXPECT_EQ(paths_of(filter_listed_files(entries, "", "")), paths_of(entries));
  // The folder is brought to normal form before the prefix test.
  EXPECT_EQ(paths_of(filter_listed_files(entries, "/home/u/pics/../docs/", "")),
            (std::vector<std::string>{"/home/u/docs/Bericht.PDF", "/home/u/docs/notes.txt"}));
  // The name test ignores the capital in "Bericht.PDF".
  EXPECT_EQ(paths_of(filter_listed_files(entries, "", "bericht")),
            (std::vector<std::string>{"/home/u/docs/Bericht.PDF", "/home/u/pics/bericht.png"}));
  // Both tests must hold: notes.txt fails on the name, pics/bericht.png on the folder.
  EXPECT_EQ(paths_of(filter_listed_files(entries, "/home/u/docs", "bericht")),
            (std::vector<std::string>{"/home/u/docs/Bericht.PDF"}));
}

TEST(NextActiveItem, YieldsActiveItemsInStoredOrder) {
  // Inactive items stand both at the front and between the active ones, so the first call and the
  // resumed one each have something to skip.
  const std::vector<SharedItem> items = {
      {"A", "/a", false}, {"B", "/b", true}, {"C", "/c", false}, {"D", "/d", true}};
  std::vector<std::string> found;
  for (auto it = next_active_item(items.begin(), items.end()); it != items.end();
       it = next_active_item(it + 1, items.end())) {
    found.push_back(it->name);
  }
  EXPECT_EQ(found, (std::vector<std::string>{"B", "D"}));
  const std::vector<SharedItem> none = {{"A", "/a", false}};
  // Without an active item the answer is the end iterator, which must not be dereferenced.
  EXPECT_EQ(next_active_item(none.begin(), none.end()), none.end());
}

TEST(FindContainedWord, YieldsEachContainedWordInListOrder) {
  // The order of this list decides the order of the hits. "ordn" is part of "ordner" and still
  // counts as a hit of its own, since each word is tested separately against the text.
  const std::vector<std::string> words = {"datei", "ordner", "bild", "ordn"};
  const std::string text = "Wie lese ich ein Bild aus einem ordner?";
  std::vector<std::string> found;
  for (auto it = find_contained_word(words.begin(), words.end(), text); it != words.end();
       it = find_contained_word(it + 1, words.end(), text)) {
    found.push_back(*it);
  }
  // "Bild" is capitalised in the text: a plain, case-sensitive substring test.
  EXPECT_EQ(found, (std::vector<std::string>{"ordner", "ordn"}));
}

TEST(JsonMemberDiffers, MissingOrNonTextCountsAsDifferent) {
  const Json named = Json::parse(R"({"name":"alpha","provider":"dropbox","path":"/a"})");
  EXPECT_FALSE(json_name_differs(named, "alpha"));
  EXPECT_TRUE(json_name_differs(named, "Alpha"));
  EXPECT_FALSE(json_provider_differs(named, "dropbox"));
  EXPECT_TRUE(json_provider_differs(named, "google_drive"));
  EXPECT_FALSE(json_path_differs(named, "/a"));
  // Paths are compared as written here, without the normal form used by the folder filter: a
  // closing "/" makes a difference.
  EXPECT_TRUE(json_path_differs(named, "/a/"));

  // No conversion takes place: the number 1 is not the text "1", and below, null or a missing
  // member is not the empty text.
  EXPECT_TRUE(json_name_differs(Json::parse(R"({"name":1})"), "1"));
  EXPECT_TRUE(json_name_differs(Json::parse(R"({"name":null})"), ""));
  EXPECT_TRUE(json_name_differs(Json::parse("{}"), ""));
  // A value that is no object has no name member, even if it is an array holding "name" or the
  // wanted text itself.
  EXPECT_TRUE(json_name_differs(Json::parse(R"(["name"])"), "name"));
  EXPECT_TRUE(json_name_differs(Json("alpha"), "alpha"));
}

TEST(IsOtherAccount, Table) {
  struct Connector {
    std::string provider;
    std::string account_id;
  };
  const Connector record{"linkedin", "abc"};
  struct Row {
    const char* provider;
    // Nothing given and an empty text are separate inputs, and the first two rows show that they
    // are treated alike.
    std::optional<std::string_view> account_id;
    bool keep;
  };
  const Row rows[] = {
      {"linkedin", std::nullopt, false},  // no account id: every account of the provider goes
      {"linkedin", "", false},            // an empty one likewise
      {"linkedin", "abc", false},
      {"linkedin", "org:1", true},
      {"facebook", std::nullopt, true},
      {"facebook", "abc", true},
      {"LinkedIn", "abc", true},  // exact comparison
  };
  for (const Row& r : rows) {
    // True means the record stays. A different provider is enough for that, even with the same id
    // "abc"; within the same provider it takes a non-empty id that differs.
    EXPECT_EQ(is_other_account(record, r.provider, r.account_id), r.keep)
        << r.provider << " / " << r.account_id.value_or("<none>");
  }
}

TEST(CompareByName, SortsByteWiseWithMissingNamesFirst) {
  std::vector<Json> tools = Json::parse(
      R"([{"name":"zeta"},{"name":"Zeta"},{"name":"\u00e4pfel"},{"x":1},{"name":"alpha"},{"name":5}])");
  // The entries without a text name count as equal, so only a stable sort guarantees that {"x":1}
  // stays ahead of {"name":5}.
  std::stable_sort(tools.begin(), tools.end(), compare_by_name);
  // The first bytes explain the order: Z is 0x5A, a is 0x61, z is 0x7A, and ä begins with 0xC3 in
  // UTF-8.
  EXPECT_EQ(Json(tools).dump(),
            R"([{"x":1},{"name":5},{"name":"Zeta"},{"name":"alpha"},{"name":"zeta"},{"name":"äpfel"}])");
}

TEST(CompareListEntries, FoldersFirstThenLowerCaseNames) {
  struct Entry {
    std::string entry_type;
    std::string name;
  };
  std::vector<Entry> entries = {
      {"file", "alpha"}, {"directory", "zeta"}, {"file", "Beta"},
      {"directory", "Alpha"}, {"file", "\xC3\x84rger"}, {"file", "zulu"},
  };
  // The template argument is spelled out because std::stable_sort cannot deduce it from the bare
  // name of a function template.
  std::stable_sort(entries.begin(), entries.end(), compare_list_entries<Entry>);
  std::vector<std::string> names;
  for (const Entry& e : entries) names.push_back(e.name);
  // "ärger" sorts after "zulu": lower-case forms are compared byte by byte, not by collation.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "zeta", "alpha", "Beta", "zulu", "\xC3\x84rger"}));

  const Entry folder{"directory", "zeta"};
  const Entry file{"file", "alpha"};
  // By name alone "alpha" would come before "zeta", so the type decides here, and the swapped call
  // must give the opposite answer.
  EXPECT_TRUE(compare_list_entries(folder, file));
  EXPECT_FALSE(compare_list_entries(file, folder));
  // Any other type text is ordered by name only.
  EXPECT_TRUE(compare_list_entries(Entry{"symlink", "a"}, Entry{"directory", "b"}));
}

}  // namespace
}  // namespace tarvo::core
