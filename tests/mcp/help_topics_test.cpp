// The help tool: which topic a question reaches, the local correction files, the
// cross-references inside the embedded topic texts, and the fixed parts of the answer.

#include "mcp/help_topics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "core/product_info.h"
#include "tests/support/app_data_fixture.h"

namespace tarvo::mcp {
namespace {

// One row of the choice table. A thema of nullopt means the caller gave none at all, which is kept
// apart from an empty string so that both ways in are tried.
struct TopicCase {
  const char* name;
  std::optional<std::string> thema;
  std::string_view slug;
};

// The rows pin the order of precedence: blank input gives the overview, a slug matches whatever
// its case or surrounding spaces, then the longest keyword found in the question wins by its
// length in bytes. The ideographic space U+3000 counts as white space too, so trimming has to know
// more than ASCII.
TEST(HelpTopicChoice, PicksTheTopicOfTheQuestion) {
  const TopicCase cases[] = {
      {"no thema", std::nullopt, "uebersicht"},
      {"empty", "", "uebersicht"},
      {"only white space", " \t\n\u3000", "uebersicht"},
      {"slug in capitals", "BERECHTIGUNGEN", "berechtigungen"},
      {"slug with spaces around", "  berechtigungen  ", "berechtigungen"},
      {"slug with a hyphen", "ki-verbinden", "ki-verbinden"},
      {"instagram", "Wie verbinde ich Instagram?", "social-media"},
      // "kalender" (8 bytes) beats "outlook" (7 bytes).
      {"outlook calendar", "Mein Outlook-Kalender", "email-kalender"},
      // "fehler" and "claude" both count 6 bytes; "claude" stands earlier in the table.
      {"tie goes to the earlier row", "Fehler bei Claude", "ki-verbinden"},
      {"ampel beats rot", "Ampel rot", "berechtigungen"},
      {"weather", "Wie wird das Wetter morgen?", "uebersicht"},
      // No word boundaries: "rot" inside Karotte, "app" inside WhatsApp.
      {"keyword inside a word", "Karotte", "berechtigungen"},
      {"app inside a name", "WhatsApp", "apps-verbinden"},
      // Full Unicode lower-casing: "GRÜN" becomes "grün", 5 bytes like "gruen".
      {"umlaut in capitals", "GRÜN", "berechtigungen"},
      {"longest across groups", "Gmail Problem", "fehler"},
      {"keyword with a hyphen", "Wie erstelle ich ein App-Passwort für GMX?", "email-kalender"},
      {"keyword with spaces", "Claude sieht die Dateien nicht", "fehler"},
      {"slug followed by more words", "teams bitte", "teams"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The view borrows the string held in the row, which outlives the call. It stays nullopt when
    // the row has no thema, so that case is not turned into an empty question.
    std::optional<std::string_view> thema;
    if (c.thema) thema = *c.thema;
    EXPECT_EQ(choose_help_topic(thema), c.slug);
  }
}

// The exact sizes make a lost or doubled row fail here. Whoever adds a topic or keyword on purpose
// has to raise the number as well.
TEST(HelpTopicChoice, TablesAreCompleteAndConsistent) {
  ASSERT_EQ(help_topics().size(), 10u);
  ASSERT_EQ(help_keywords().size(), 102u);
  std::set<std::string_view> slugs;
  for (const auto& topic : help_topics()) slugs.insert(topic.slug);
  // Keywords are searched inside the question, and an empty one would be found in any text. A row
  // whose slug is missing from the topic table would send the question to a topic that does not
  // exist.
  for (const auto& row : help_keywords()) {
    SCOPED_TRACE(std::string(row.keyword));
    EXPECT_FALSE(row.keyword.empty());
    EXPECT_TRUE(slugs.count(row.slug)) << row.slug;
  }
}

// Null arguments, an object without thema and a thema of the wrong type are no errors: they get
// the same answer as no question.
TEST(HelpToolAnswer, OnlyAStringThemaCounts) {
  const std::string overview = help_answer(std::nullopt);
  EXPECT_EQ(help_tool_answer(core::Json(nullptr)), overview);
  EXPECT_EQ(help_tool_answer(core::Json::object()), overview);
  EXPECT_EQ(help_tool_answer(core::Json{{"thema", 5}}), overview);
  EXPECT_EQ(help_tool_answer(core::Json{{"thema", "teams"}}), help_answer("teams"));
  // Without this the comparisons above would also pass if every question were answered with the
  // overview.
  EXPECT_NE(help_answer("teams"), overview);
}

// The level-one heading each built-in text must open with.
struct HeadingCase {
  const char* slug;
  // Kept without the leading "# " and the line end, which the test adds when it compares.
  const char* heading;
};
constexpr HeadingCase kHeadings[] = {
    {"uebersicht", "Tarvo — Übersicht"},
    {"ordner-projekte", "Ordner freigeben und Projekte"},
    {"berechtigungen", "Berechtigungen — das Ampel-System"},
    {"ki-verbinden", "KI mit Tarvo verbinden"},
    {"apps-verbinden", "Apps verbinden (App-Katalog)"},
    {"social-media", "Social Media verbinden"},
    {"email-kalender", "E-Mail, Kalender, Kontakte, Aufgaben, Cloud-Speicher"},
    {"teams", "Teams einrichten und verwalten"},
    {"datenschutz", "Datenschutz — was bleibt lokal, was geht ins Internet"},
    {"fehler", "Fehlermeldungen nachschlagen"},
};

TEST(HelpTexts, EveryTopicHasItsTextAndHeading) {
  // A new topic needs its row in kHeadings too; otherwise its text would go unchecked by the loop
  // below.
  ASSERT_EQ(std::size(kHeadings), help_topics().size());
  for (const auto& c : kHeadings) {
    SCOPED_TRACE(c.slug);
    const std::string text = builtin_help_text(c.slug);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the text begins with the heading. The line end in the pattern rejects a longer title that
    // merely starts the same way.
    EXPECT_EQ(text.rfind(std::string("# ") + c.heading + "\n", 0), 0u);
    // Placeholders are filled in; an unknown one would show up as "{{".
    EXPECT_EQ(text.find("{{"), std::string::npos);
  }
  // An unknown slug yields an empty text here, not the overview; falling back is the job of
  // choose_help_topic.
  EXPECT_EQ(builtin_help_text("unbekannt"), "");
}

TEST(HelpTexts, EveryCrossReferenceNamesATopic) {
  std::set<std::string> slugs;
  // The slugs are copied into std::string because the set is searched with the strings that the
  // regex captures.
  for (const auto& topic : help_topics()) slugs.emplace(topic.slug);
  // The arrow, "Thema", then the slug in backticks.
  const std::regex reference("→ Thema `([^`]*)`");
  int references = 0;
  for (const auto& topic : help_topics()) {
    // The text needs a name of its own: the regex iterator keeps pointers into it and would dangle
    // over a temporary.
    const std::string text = builtin_help_text(topic.slug);
    for (std::sregex_iterator it(text.begin(), text.end(), reference), end; it != end; ++it) {
      ++references;
      EXPECT_TRUE(slugs.count((*it)[1].str()))
          << topic.slug << " refers to unknown topic " << (*it)[1].str();
      EXPECT_NE((*it)[1].str(), topic.slug) << topic.slug << " refers to itself";
    }
  }
  // If the wording or the arrow in the texts changed, the pattern would match nothing and the
  // checks in the loop would pass without testing anything. This lower bound catches that.
  EXPECT_GT(references, 20);
}

TEST(HelpAnswer, HeaderAndTopicListFrameEveryAnswer) {
  // The address comes from the shared constant, so changing it there leaves this test valid; the
  // remaining wording is compared byte for byte.
  const std::string header =
      std::string("# Tarvo-Hilfe\n\n"
                  "Die folgenden Angaben stammen direkt aus der Tarvo-App. Gib sie in der Sprache "
                  "des Nutzers wieder, mit den konkreten Klickwegen. Was hier nicht steht, bitte "
                  "NICHT erraten — dann lieber ehrlich sagen, dass es unklar ist, und auf ") +
      core::kSupportEmail +
      " verweisen. Für ein anderes Thema tarvo_hilfe einfach erneut aufrufen.\n\n---\n\n";
  EXPECT_EQ(help_answer_header(), header);

  // Titles start in one column: slug and padding fill 17 characters, as with "uebersicht" (10 plus
  // 7 spaces) and "ordner-projekte" (15 plus 2). A longer slug would need a wider column in all
  // rows.
  const std::string list =
      "Verfügbare Themen für tarvo_hilfe:\n\n"
      "  uebersicht       Übersicht\n"
      "  ordner-projekte  Ordner freigeben und Projekte\n"
      "  berechtigungen   Berechtigungen (Ampel), Backups, Tresor, Protokoll\n"
      "  ki-verbinden     KI mit Tarvo verbinden\n"
      "  apps-verbinden   Apps verbinden (Katalog)\n"
      "  social-media     Social Media verbinden\n"
      "  email-kalender   E-Mail, Kalender, Kontakte, Cloud\n"
      "  teams            Teams einrichten und verwalten\n"
      "  datenschutz      Datenschutz: lokal vs. Internet\n"
      "  fehler           Fehlermeldungen nachschlagen\n";
  EXPECT_EQ(help_topic_list(), list);

  // One thema for each way to a topic: blank, an exact slug, and a question that matches nothing.
  for (const char* thema : {"", "teams", "Wetter"}) {
    SCOPED_TRACE(thema);
    const std::string answer = help_answer(thema);
    const std::string slug(choose_help_topic(thema));
    // The header already ends with its own rule, so just one more stands between the text and the
    // list. The middle part equals the built-in text only while no correction file exists for the
    // topic.
    EXPECT_EQ(answer, header + builtin_help_text(slug) + "\n\n---\n\n" + list);
  }
}

class HelpOverrideTest : public testing::AppDataTest {
 protected:
  // The slug is not checked here, which lets a test place a file under a name that is no topic.
  std::string override_path(const std::string& slug) const {
    return app_dir() + "/hilfe/" + slug + ".md";
  }
  void write_override(const std::string& slug, const std::string& bytes) const {
    // Does nothing when the folder is already there, so a test may write several files in a row.
    std::filesystem::create_directories(app_dir() + "/hilfe");
    // Binary mode keeps line ends and zero bytes as given, and truncation stops a shorter text
    // from keeping the tail of an earlier one. The stream closes on return, before the test reads
    // the file.
    std::ofstream out(override_path(slug), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
};

TEST_F(HelpOverrideTest, OverrideFileWinsAndCarriesTheMarker) {
  write_override("teams", "Bitte an die IT wenden.\n\n");
  const std::string expected = "Bitte an die IT wenden.\n\n<!-- Quelle: lokale Korrekturdatei " +
                               override_path("teams") + " -->";
  // The second argument stands in for the built-in text, so the result shows at once which source
  // was used.
  EXPECT_EQ(help_topic_text("teams", "eingebaut"), expected);
  EXPECT_NE(help_answer("teams").find(help_answer_header() + expected + "\n\n---\n\n"),
            std::string::npos);
  // Only the topic with a file is replaced.
  EXPECT_EQ(help_topic_text("fehler", "eingebaut"), "eingebaut");
}

// Leading blanks can carry meaning in Markdown and are kept. At the end the tab, space, newline
// and the no-break space U+00A0 all go, so the marker follows after exactly one blank line.
TEST_F(HelpOverrideTest, LeadingWhiteSpaceStaysTrailingGoes) {
  write_override("fehler", "\n  Eingerückt\t \n\u00a0");
  EXPECT_EQ(help_topic_text("fehler", "eingebaut"),
            "\n  Eingerückt\n\n<!-- Quelle: lokale Korrekturdatei " + override_path("fehler") +
                " -->");
}

TEST_F(HelpOverrideTest, UnusableFilesFallBackToTheBuiltInText) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The UTF-16 row gives its length, 2 bytes of mark plus 5 times 2, because a plain literal would
  // end at the first zero byte and leave just three bytes.
  const Case cases[] = {
      {"only blank lines", "\n\n   \n"},
      {"empty", ""},
      // "Hallo" as UTF-16 little endian with byte-order mark: not UTF-8.
      {"utf-16", std::string("\xff\xfeH\0a\0l\0l\0o\0", 12)},
      {"broken utf-8", "Gr\xfc\xdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round overwrites the same file, so the fallback is decided anew from the current bytes
    // and not from an earlier read.
    write_override("teams", c.bytes);
    EXPECT_EQ(help_topic_text("teams", "eingebaut"), "eingebaut");
  }
}

TEST_F(HelpOverrideTest, OnlyTableSlugsNameAFile) {
  // A file that a crafted slug would reach if it were used as a path.
  write_override("x", "nicht zeigen");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the loop. From the hilfe folder, "../geheim" plus ".md" would lead exactly here.
  std::ofstream(app_dir() + "/geheim.md") << "nicht zeigen";
  // "x" names a file that really exists in the folder, so its refusal shows that the topic table
  // decides, not the presence of a file.
  for (const char* slug : {"x", "../geheim", "../hilfe/x", "/etc/passwd", ""}) {
    SCOPED_TRACE(slug);
    EXPECT_EQ(help_topic_text(slug, "eingebaut"), "eingebaut");
  }
  // The question text never becomes a file name either.
  EXPECT_EQ(help_answer("../geheim"), help_answer(std::nullopt));
}

TEST_F(HelpOverrideTest, AFolderInPlaceOfTheFileIsIgnored) {
  // Creates a folder that is itself called teams.md. The path exists but has no text to read, so
  // existence alone must not replace the built-in text.
  std::filesystem::create_directories(override_path("teams"));
  EXPECT_EQ(help_topic_text("teams", "eingebaut"), "eingebaut");
}

}  // namespace
}  // namespace tarvo::mcp
