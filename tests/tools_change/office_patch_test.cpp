// Patching inside Office documents: which members are searched per type, the plain
// replacement before the one across runs, the rebuilt archive (order, methods, the
// OpenDocument "mimetype"), well-formed XML whatever the replacement holds, the text
// fallback, the caps on unpacking, and every answer text.
#include "tools_change/office_patch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/app_data_fixture.h"
#include "tests/tools_change/office_documents.h"
#include "tests/zip/raw_archive.h"

namespace tarvo::tools_change {
namespace {

using testing::build_document;
using testing::DocumentPart;
using testing::member_of;
using testing::read_document;
using testing::word_paragraph;
using ::testing::HasSubstr;

// The patched document, or a failure of the test.
PatchedDocument patched(const Result<DocumentPatch>& outcome) {
  // There are three outcomes: an error, a refusal with a text for the user, or a patched document.
  // ADD_FAILURE records the first two and lets the function return an empty document, which a
  // fatal assertion could not do in a function with a return value.
  if (!outcome.ok()) {
    ADD_FAILURE() << "error: " << outcome.error();
    return {};
  }
  if (const auto* refusal = std::get_if<DocumentRefusal>(&*outcome)) {
    ADD_FAILURE() << "refused: " << refusal->text;
    return {};
  }
  // Returned by value, so the document outlives the temporary outcome that callers pass in.
  return std::get<PatchedDocument>(*outcome);
}

// The refusal text, the error as "ERROR: …", or "PATCHED".
std::string answer_of(const Result<DocumentPatch>& outcome) {
  // The prefix keeps errors and refusals apart even where their texts are alike, so one string
  // comparison checks both the kind and the wording.
  if (!outcome.ok()) return "ERROR: " + outcome.error();
  if (const auto* refusal = std::get_if<DocumentRefusal>(&*outcome)) return refusal->text;
  return "PATCHED";
}

// Calls the cross-run step directly on XML fragments, without an archive. The paragraph and run
// element names are arguments, which lets one function serve Word, presentations, shared strings
// and OpenDocument.
TEST(PatchAcrossRuns, JoinsTheRunsOfOneParagraph) {
  struct Case {
    const char* name;
    const char* xml;
    const char* paragraph;
    const char* run;
    const char* search;
    const char* replacement;
    const char* expected;
    size_t count;
  };
  // In the first case "Rech" and "nung 7" join to "Rechnung 7"; the patched "Angebot 7" goes whole
  // into the first run, whose attributes become xml:space alone, and the later run stays as an
  // empty element. "ab" and "ab" join to "abab", which holds "ba" once, hence "a-b" and a count of
  // 1. The w:tab case shows that the name w:t must match whole and not as a prefix.
  const Case cases[] = {
      {"split word, bold first run", "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Rech</w:t></w:r><w:r><w:t>nung 7</w:t></w:r></w:p>",
       "w:p", "w:t", "Rechnung", "Angebot",
       "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Angebot 7</w:t></w:r><w:r><w:t></w:t></w:r></w:p>", 1},
      {"attributes of the first run give way, the later keep theirs",
       "<w:p><w:r><w:t xml:space=\"preserve\">a </w:t></w:r><w:r><w:t xml:space=\"preserve\"> b</w:t></w:r></w:p>",
       "w:p", "w:t", "a  b", "c",
       "<w:p><w:r><w:t xml:space=\"preserve\">c</w:t></w:r><w:r><w:t xml:space=\"preserve\"></w:t></w:r></w:p>", 1},
      {"one run only is left alone", "<w:p><w:r><w:t>Rechnung</w:t></w:r></w:p>", "w:p", "w:t", "Rechnung", "X",
       "<w:p><w:r><w:t>Rechnung</w:t></w:r></w:p>", 0},
      {"tabs and empty runs are no runs",
       "<w:p><w:r><w:t>Re</w:t><w:tab/><w:t/></w:r><w:r><w:t>chnung</w:t></w:r></w:p>", "w:p", "w:t", "Rechnung", "X",
       "<w:p><w:r><w:t xml:space=\"preserve\">X</w:t><w:tab/><w:t/></w:r><w:r><w:t></w:t></w:r></w:p>", 1},
      {"each paragraph on its own",
       "<w:p><w:r><w:t>Re</w:t></w:r></w:p><w:p><w:r><w:t>chnung</w:t></w:r><w:r><w:t>x</w:t></w:r></w:p>", "w:p", "w:t",
       "Rechnung", "X",
       "<w:p><w:r><w:t>Re</w:t></w:r></w:p><w:p><w:r><w:t>chnung</w:t></w:r><w:r><w:t>x</w:t></w:r></w:p>", 0},
      {"every occurrence of the joined text",
       "<a:p><a:r><a:t>ab</a:t></a:r><a:r><a:t>ab</a:t></a:r></a:p>", "a:p", "a:t", "ba", "-",
       "<a:p><a:r><a:t xml:space=\"preserve\">a-b</a:t></a:r><a:r><a:t></a:t></a:r></a:p>", 1},
      {"shared strings of a workbook", "<si><r><t>Rech</t></r><r><t>nung</t></r></si>", "si", "t", "Rechnung", "Angebot",
       "<si><r><t xml:space=\"preserve\">Angebot</t></r><r><t></t></r></si>", 1},
      {"OpenDocument: text outside spans takes no part, the first span loses its style",
       "<text:p>Vor <text:span text:style-name=\"T1\">Rech</text:span><text:span>nung</text:span></text:p>", "text:p",
       "text:span", "Rechnung", "Angebot",
       "<text:p>Vor <text:span xml:space=\"preserve\">Angebot</text:span><text:span></text:span></text:p>", 1},
      {"OpenDocument: whole elements inside spans move along",
       "<text:p><text:span>a<text:s/>Re</text:span><text:span>chnung</text:span></text:p>", "text:p", "text:span",
       "Rechnung", "X", "<text:p><text:span xml:space=\"preserve\">a<text:s/>X</text:span><text:span></text:span></text:p>", 1},
      {"OpenDocument: a nested span is left alone",
       "<text:p><text:span a=\"1\"><text:span>Re</text:span>chn</text:span><text:span>ung</text:span></text:p>",
       "text:p", "text:span", "Rechnung", "X",
       "<text:p><text:span a=\"1\"><text:span>Re</text:span>chn</text:span><text:span>ung</text:span></text:p>", 0},
      {"the replacement is escaped", "<w:p><w:r><w:t>Re</w:t></w:r><w:r><w:t>chnung</w:t></w:r></w:p>", "w:p", "w:t",
       "Rechnung", "<&>\"",
       "<w:p><w:r><w:t xml:space=\"preserve\">&lt;&amp;&gt;&quot;</w:t></w:r><w:r><w:t></w:t></w:r></w:p>", 1},
      {"never half a reference", "<w:p><w:r><w:t>A &am</w:t></w:r><w:r><w:t>p; B</w:t></w:r></w:p>", "w:p", "w:t",
       "amp", "X", "<w:p><w:r><w:t>A &am</w:t></w:r><w:r><w:t>p; B</w:t></w:r></w:p>", 0},
      {"an empty search changes nothing", "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r></w:p>", "w:p", "w:t", "",
       "X", "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r></w:p>", 0},
      {"a paragraph without its end", "<w:p><w:r><w:t>Re</w:t></w:r><w:r><w:t>chnung</w:t></w:r>", "w:p", "w:t",
       "Rechnung", "X", "<w:p><w:r><w:t>Re</w:t></w:r><w:r><w:t>chnung</w:t></w:r>", 0},
  };
  for (const Case& c : cases) {
    // Where the expected count is 0 the expected XML equals the input byte for byte: a paragraph
    // that cannot be patched must not be tidied up or have its runs merged on the way.
    RunsPatch r = patch_across_runs(c.xml, c.paragraph, c.run, c.search, c.replacement);
    EXPECT_EQ(r.xml, c.expected) << c.name;
    EXPECT_EQ(r.replacements, c.count) << c.name;
  }
}

TEST(PatchOfficeBytes, WordDocumentSplitRunAndHeader) {
  struct Case {
    const char* name;
    std::string body;
    std::string header;
    const char* summary;
    const char* body_text;  // what word/document.xml holds afterwards (a piece of it)
  };
  // The choice between plain and cross-run is made per member. In the second case the body has a
  // plain hit and the header a split one, so the count is 1 + 1 = 2. In the third the plain hit in
  // the body ends the search of that member: the count stays 1, the cross-run mark is absent and
  // the split "Rech" is still there.
  const Case cases[] = {
      {"split over a bold and a plain run", word_paragraph({"*Rech", "nung Nr. 7"}), word_paragraph({"Kopf"}),
       "patch_text: 1 in word/document.xml (cross-run)", "<w:t xml:space=\"preserve\">Angebot Nr. 7</w:t>"},
      {"verbatim in the body, split in the header", word_paragraph({"Rechnung"}), word_paragraph({"*Re", "chnung"}),
       "patch_text: 2 in word/document.xml, word/header1.xml (cross-run)", "<w:t xml:space=\"preserve\">Angebot</w:t>"},
      {"verbatim in a member: its split occurrence stays",
       word_paragraph({"Rechnung"}) + word_paragraph({"*Rech", "nung"}), "",
       "patch_text: 1 in word/document.xml", ">Rech</w:t>"},
  };
  for (const Case& c : cases) {
    const std::string original = build_document(testing::word_parts(c.body, c.header));
    PatchedDocument doc = patched(patch_office_bytes(original, "docx", "Rechnung", "Angebot"));
    EXPECT_EQ(doc.summary, c.summary) << c.name;
    // Shows that the bytes were handled as an archive and not searched as plain text.
    EXPECT_FALSE(doc.text_fallback) << c.name;
    auto parts = read_document(doc.content);
    EXPECT_THAT(member_of(parts, "word/document.xml"), HasSubstr(c.body_text)) << c.name;
    // Every member is parsed, not just the patched ones. That works for a Word document because
    // all its parts are XML; the "mimetype" of an OpenDocument text would fail here.
    for (const DocumentPart& p : parts) EXPECT_EQ(testing::xml_problem(p.data), "") << c.name << ": " << p.name;
  }
}

TEST(PatchOfficeBytes, RebuildsEveryMemberInOrderWithItsMethod) {
  // The word sits in a single span, so the plain replacement finds it and the summary carries no
  // cross-run mark.
  std::vector<DocumentPart> parts = testing::odt_parts("<text:p><text:span>Rechnung</text:span></text:p>");
  // Different methods side by side show up a rebuild that packs everything the same way. The
  // indexes follow the order in which odt_parts() returns its members.
  parts[1].method = zip::kBzip2;        // META-INF/manifest.xml
  parts[2].method = zip::kZstd;         // content.xml, the one that changes
  parts[3].method = zip::kStored;       // styles.xml
  // A directory entry: its name ends in a slash and it has no data, yet it must survive the
  // rebuild in its place.
  parts.push_back({"Pictures/", "", zip::kStored});
  // The explicit length of 10 keeps the two zero bytes at the end; without it the string would
  // stop at the first of them. The data is binary, so any treatment as text would show.
  parts.push_back({"Thumbnails/thumbnail.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10), zip::kDeflated});
  PatchedDocument doc = patched(patch_office_bytes(build_document(parts), "odt", "Rechnung", "Angebot"));
  EXPECT_EQ(doc.summary, "patch_text: 1 in content.xml");

  auto rebuilt = read_document(doc.content);
  // Fatal, because the loop below indexes `rebuilt` by the positions of `parts`.
  ASSERT_EQ(rebuilt.size(), parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(rebuilt[i].name, parts[i].name);
    EXPECT_EQ(rebuilt[i].method, parts[i].method) << parts[i].name;
    // Only content.xml may differ in its data, while its name and method are still compared above.
    if (parts[i].name != "content.xml") EXPECT_EQ(rebuilt[i].data, parts[i].data) << parts[i].name;
  }
  // OpenDocument readers look for the media type at a fixed place: first member, stored.
  EXPECT_EQ(doc.content.substr(30, 8), "mimetype");
  // A local file header has 30 fixed bytes, followed by the 8 bytes of the name, so the data
  // starts at 38 when there is no extra field. Being stored, its 39 characters are readable as
  // they are.
  EXPECT_EQ(doc.content.substr(38, 39), "application/vnd.oasis.opendocument.text");
  // The span has gained no xml:space attribute: a plain replacement leaves the tags around the
  // text alone.
  EXPECT_THAT(rebuilt[2].data, HasSubstr("<text:span>Angebot</text:span>"));
}

TEST(PatchOfficeBytes, SearchesOnlyTheMembersThatHoldTheText) {
  // Workbook: shared strings only; a number in a cell is out of reach.
  const std::string workbook =
      build_document(testing::xlsx_parts("<si><t>Umsatz</t></si><si><r><t>Net</t></r><r><t>to</t></r></si>", "4711"));
  // Each call starts from the same `workbook` bytes, so the patches do not build on each other.
  EXPECT_EQ(patched(patch_office_bytes(workbook, "xlsx", "Umsatz", "Erloes")).summary,
            "patch_text: 1 in xl/sharedStrings.xml");
  // "Net" and "to" are two runs of one si element, and only their joined text holds the word.
  EXPECT_EQ(patched(patch_office_bytes(workbook, "xlsx", "Netto", "Brutto")).summary,
            "patch_text: 1 in xl/sharedStrings.xml (cross-run)");
  // 4711 is in cell B1 of the sheet member, so the answer is "not found" even though the archive
  // contains it, and the hint tells the user why.
  EXPECT_EQ(answer_of(patch_office_bytes(workbook, "xlsx", "4711", "1")),
            "\u26a0 Suchtext '4711' nicht gefunden. Hinweis: Text steht in sharedStrings.xml. Zahlen/Formeln werden "
            "nicht erfasst.\nTipp: Verwende read_file um den aktuellen Inhalt zu pruefen, oder patch_text mit einem "
            "kuerzeren/anderen Suchbegriff.");

  // Presentation: the slide, not its notes or its layout.
  const std::string slides = build_document(
      testing::pptx_parts("<a:p><a:r><a:t>Agenda</a:t></a:r></a:p>", "Agenda"));
  // The word is present three times in the archive, in slide, notes and layout. A count of 1 and
  // the untouched members below show that just the slide was searched.
  PatchedDocument doc = patched(patch_office_bytes(slides, "pptx", "Agenda", "Plan"));
  EXPECT_EQ(doc.summary, "patch_text: 1 in ppt/slides/slide1.xml");
  auto parts = read_document(doc.content);
  EXPECT_THAT(member_of(parts, "ppt/notesSlides/notesSlide1.xml"), HasSubstr("<a:t>Agenda</a:t>"));
  EXPECT_THAT(member_of(parts, "ppt/slideLayouts/slideLayout1.xml"), HasSubstr("<a:t>Agenda</a:t>"));
  EXPECT_THAT(member_of(parts, "ppt/slides/slide1.xml"), HasSubstr("<a:t>Plan</a:t>"));

  // Word: the footnotes are not searched; each type names its hint.
  std::vector<DocumentPart> word = testing::word_parts(word_paragraph({"Text"}), "");
  // The text stands in a single run, so it is missed because of the member it is in and not
  // because of how it is split.
  word.push_back({"word/footnotes.xml", "<w:footnotes><w:p><w:r><w:t>Quelle</w:t></w:r></w:p></w:footnotes>"});
  EXPECT_EQ(answer_of(patch_office_bytes(build_document(word), "docx", "Quelle", "x")),
            "\u26a0 Suchtext 'Quelle' nicht gefunden. Hinweis: Text nicht gefunden (auch nicht ueber XML-Runs "
            "hinweg).\nTipp: Verwende read_file um den aktuellen Inhalt zu pruefen, oder patch_text mit einem "
            "kuerzeren/anderen Suchbegriff.");
  // The hint follows the type passed in and not the content: the archive is an OpenDocument text,
  // but the call says "ods".
  EXPECT_THAT(answer_of(patch_office_bytes(build_document(testing::odt_parts("<text:p>a</text:p>")), "ods", "b", "c")),
              HasSubstr("Hinweis: Text konnte in den XML-Inhalten nicht gefunden werden.\nTipp:"));
}

TEST(PatchOfficeBytes, KeepsTheXmlWellFormed) {
  struct Case {
    const char* name;
    const char* search;
    const char* replacement;
    const char* expected;  // nullptr: nothing found
  };
  // The search is matched against the XML as written, so "Rechnung &amp; Co" is found with its
  // reference. In the replacement a bare & becomes &amp;, while an existing &amp; is kept and does
  // not turn into &amp;amp;. The last three searches do occur in the raw XML, but within a tag or
  // a reference, where a replacement would break the markup.
  const Case cases[] = {
      {"markup characters in the replacement", "Rechnung", "<&>", "&lt;&amp;&gt; &amp; Co"},
      {"quotes", "Rechnung", "\"A\" 'B'", "&quot;A&quot; &apos;B&apos; &amp; Co"},
      {"a reference copied from the read text stays one", "Rechnung &amp; Co", "R &amp; C", ">R &amp; C<"},
      {"a search that names an attribute", "preserve", "x", nullptr},
      {"a search that names an element", "w:t", "x", nullptr},
      {"half a reference", "amp;", "x", nullptr},
  };
  const std::string original = build_document(testing::word_parts(word_paragraph({"Rechnung &amp; Co"}), ""));
  for (const Case& c : cases) {
    auto outcome = patch_office_bytes(original, "docx", c.search, c.replacement);
    // patched() would record a refusal as a failure, so the cases that expect one are checked by
    // their answer and leave the loop early.
    if (c.expected == nullptr) {
      EXPECT_THAT(answer_of(outcome), HasSubstr("nicht gefunden")) << c.name;
      continue;
    }
    const std::string xml = member_of(read_document(patched(outcome).content), "word/document.xml");
    // For the first two cases the expected text runs on into " &amp; Co", which shows that the
    // original reference after the match was neither escaped again nor lost.
    EXPECT_THAT(xml, HasSubstr(c.expected)) << c.name;
    EXPECT_EQ(testing::xml_problem(xml), "") << c.name;
  }
  // A character XML cannot hold at all is refused, and only when the text was found.
  EXPECT_EQ(answer_of(patch_office_bytes(original, "docx", "Rechnung", "Glocke\x07")),
            "\u26a0 patch_text nicht moeglich: Der Ersatztext enthaelt Zeichen, die in XML nicht erlaubt sind "
            "(Steuerzeichen). Datei NICHT ueberschrieben.");
  // The search comes before the check of the replacement, so a missing text is reported as missing
  // even when the replacement could not be written either.
  EXPECT_THAT(answer_of(patch_office_bytes(original, "docx", "Fehlt", "Glocke\x07")), HasSubstr("nicht gefunden"));
}

TEST(PatchOfficeBytes, PatchesBytesThatAreNoArchiveAsText) {
  struct Case {
    const char* name;
    std::string content;
    std::string search;
    const char* replacement;
    const char* answer;  // "PATCHED" or the refusal
    const char* written;
  };
  const std::string big(3000, 'a');
  // In plain text "A&B" is written as it is, since there is no XML to protect. The third case does
  // contain the search text and is still refused, because its bytes are not UTF-8. In the last,
  // one match of 2001 characters is removed from 3000, and the 999 that remain are too short for a
  // second match.
  const Case cases[] = {
      {"plain text named .docx", "Rechnung <1> Rechnung", "Rechnung", "A&B", "PATCHED", "A&B <1> A&B"},
      {"absent", "Text", "Rechnung", "x",
       "\u26a0 Suchtext 'Rechnung' nicht gefunden (Datei ist kein gueltiges ZIP-Archiv, wurde als Text durchsucht).", ""},
      {"not UTF-8", "Rechnung \xFF", "Rechnung", "x",
       "\u26a0 patch_text nicht moeglich: Die Datei ist weder ein gueltiges ZIP-Archiv noch UTF-8-Text. Datei NICHT "
       "ueberschrieben.",
       ""},
      {"shrinks to 999 of 3000 bytes", big, std::string(2001, 'a'), "",
       "\u26a0 Sicherheitscheck: Ergebnis (999 B) zu klein vs Original (3000 B). Datei NICHT ueberschrieben.", ""},
  };
  for (const Case& c : cases) {
    auto outcome = patch_office_bytes(c.content, "docx", c.search, c.replacement);
    EXPECT_EQ(answer_of(outcome), c.answer) << c.name;
    // Wrapped in std::string because comparing two char pointers would compare addresses. A
    // refused case has nothing written, so its `written` column is not looked at.
    if (std::string(c.answer) != "PATCHED") continue;
    PatchedDocument doc = patched(outcome);
    EXPECT_TRUE(doc.text_fallback);
    EXPECT_EQ(doc.content, c.written) << c.name;
    // The count of 2 is fixed in this text, for the two words of the one case that is patched;
    // another patched case with a different count would need its own column.
    EXPECT_EQ(doc.summary, "patch_text: 2 Ersetzung(en) (Fallback)") << c.name;
  }
  // 1000 bytes of 3000 are still written.
  PatchedDocument kept = patched(patch_office_bytes(big, "xlsx", std::string(2000, 'a'), ""));
  // 3000 - 2000 = 1000 passes where 999 was refused, so the two cases together pin the exact edge
  // of the size check.
  EXPECT_EQ(kept.content.size(), 1000u);
}

TEST(PatchOfficeBytes, RefusesMembersItCannotLoad) {
  using namespace zip::testing;
  const std::string content = "<w:document><w:body><w:p><w:r><w:t>Rechnung</w:t></w:r></w:p></w:body></w:document>";
  // Bit 0 of the flags marks a ZIP entry as encrypted. The data itself is left as it is, so the
  // flag alone must cause the error.
  RawMember encrypted = packed_member("word/header1.xml", zip::kStored, "x");
  encrypted.flags = 1;
  RawMember foreign = packed_member("word/styles.xml", zip::kStored, "x");
  // Set after packing, so the member is stored data under a method number that the reader does not
  // support.
  foreign.method = 14;  // LZMA
  RawMember damaged = packed_member("word/document.xml", zip::kDeflated, content);
  // Flipping one bit of the checksum leaves the compressed data intact: it inflates correctly and
  // fails only when the CRC-32 is compared.
  damaged.crc ^= 1;
  // Declares a little and inflates to far more than any member declares.
  RawMember bomb = packed_member("word/media/bomb.bin", zip::kDeflated, std::string(4 << 20, '\0'));
  // The data really inflates to 4 MiB, and the error names the declared 100 bytes as the limit, so
  // the declaration bounds the unpacking.
  bomb.declared_size = 100;
  RawMember huge = packed_member("word/media/huge.bin", zip::kStored, "x");
  // One such member with the document stays under the limit of 1073741824; two exceed it. Twice
  // 1073741624 plus the 83 bytes of `content` gives the 2147483331 in the expected error. The real
  // data is one byte each, so the sum comes from the declared sizes.
  huge.declared_size = (uint64_t{1} << 30) - 200;
  const RawMember doc = packed_member("word/document.xml", zip::kDeflated, content);

  struct Case {
    const char* name;
    std::vector<RawMember> members;
    const char* error;
  };
  // A bad member stops the patch even when the text is found elsewhere and the member is not one
  // that is searched, such as the styles or the media file. The entry number in an error is the
  // position in this list: the encrypted header is entry 1, the foreign styles entry 0.
  const Case cases[] = {
      {"encrypted", {doc, encrypted}, "ERROR: ZIP Entry 1: 'word/header1.xml' ist verschluesselt"},
      {"unknown method", {foreign, doc}, "ERROR: ZIP Entry 0: Kompressionsmethode 14 von 'word/styles.xml' wird nicht unterstuetzt"},
      {"damaged", {damaged}, "ERROR: Entry lesen: Pruefsumme von 'word/document.xml' stimmt nicht (CRC-32)"},
      {"a member that lies about its size",
       {doc, bomb},
       "ERROR: Entry lesen: Entpackt zu gross: 'word/media/bomb.bin' (mehr als 100 Bytes)"},
      {"more than a document may unpack", {doc, huge, huge},
       "ERROR: Dokument zu gross: 2147483331 Bytes entpackt, hoechstens 1073741824 erlaubt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(answer_of(patch_office_bytes(build_raw_archive(c.members), "docx", "Rechnung", "x")), c.error) << c.name;
}

// A real office program opens what was patched: LibreOffice's headless writer turns the
// patched Word and OpenDocument texts, split runs and markup characters included, into
// plain text.
class PatchedDocumentsOpen : public testing::AppDataTest {};

TEST_F(PatchedDocumentsOpen, InLibreOffice) {
  // The shell's `command -v` returns non-zero when the program is not found, and the test is then
  // skipped and not failed.
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  const std::string dir = make_temp_dir("office");
  const std::string docx = build_document(testing::word_parts(
      word_paragraph({"*Rech", "nung Nr. 7"}) + word_paragraph({"Zweite Zeile"}), word_paragraph({"*Re", "chnung"})));
  const std::string odt = build_document(testing::odt_parts(
      "<text:p><text:span text:style-name=\"T1\">Rech</text:span><text:span>nung</text:span> bleibt</text:p>"));
  // Both tuples must have the same type for the braced list to compile, here two char pointers
  // around a std::string.
  for (const auto& [name, bytes, ext] : {std::tuple{"word.docx", docx, "docx"}, std::tuple{"odf.odt", odt, "odt"}}) {
    PatchedDocument doc = patched(patch_office_bytes(bytes, ext, "Rechnung", "Angebot <&>"));
    std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Written by size and in binary mode, because an archive contains zero bytes and must not have
    // its line ends changed.
    std::fwrite(doc.content.data(), 1, doc.content.size(), f);
    // Closing flushes the buffer, so the file is complete before the converter reads it.
    std::fclose(f);
  }
  // A profile of its own inside the temporary folder keeps the run apart from an office program
  // the user has open and from its settings. The timeout ends a conversion that hangs, and its
  // non-zero status then fails the test.
  const std::string command = "cd '" + dir + "' && timeout 600 soffice --headless --norestore -env:UserInstallation=file://" +
                              dir + "/profile --convert-to txt:Text --outdir '" + dir +
                              "' word.docx odf.odt >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The export shows the characters as a reader sees them, so "<&>" here means that the references
  // were escaped exactly once. The second line was not patched and shows that the text after the
  // change survived.
  EXPECT_THAT(testing::file_text(dir + "/word.txt"), ::testing::AllOf(HasSubstr("Angebot <&> Nr. 7"), HasSubstr("Zweite Zeile")));
  EXPECT_THAT(testing::file_text(dir + "/odf.txt"), HasSubstr("Angebot <&> bleibt"));
}

}  // namespace
}  // namespace tarvo::tools_change
