// Office text extraction: XML snippets per document type (split runs, attributes,
// entities kept, slide and sheet order, sheet gaps, inline strings), the error texts of
// each step, three committed documents laid out as Word, Excel and LibreOffice save
// them, and the same texts wherever the pieces in which a member is unpacked and walked
// happen to end.
#include "files/office_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/safe_open.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"
#include "zip/archive_writer.h"

namespace tarvo::files {
namespace {

using ::testing::StartsWith;

// Builds small Office archives in memory, saves them to a temporary folder and compares the
// extracted text with an exact string. A test lists its members as Parts, build_zip packs them in
// the order given, write_doc stores the bytes, and text_or_error folds success and failure into
// one string that a table row can hold. The documents carry just the members an extractor looks
// for, so a row shows what it depends on. The last two tests take the ordinary extraction as their
// reference, then vary how much text is kept or where the pieces of a member end.
struct Part {
  std::string name;
  std::string content;
  uint16_t method = zip::kDeflated;
};

// EXPECT is used since ASSERT would need a function that returns void. A failure is still
// recorded, and the caller goes on with an empty string.
std::string build_zip(const std::vector<Part>& parts) {
  zip::ArchiveWriter writer;
  for (const Part& p : parts) {
    EXPECT_OK(writer.start_entry(p.name, {p.method, 1715953530}));
    EXPECT_OK(writer.write(p.content));
  }
  auto bytes = writer.finish();
  EXPECT_OK(bytes);
  return bytes.ok() ? *bytes : std::string();
}

// Sets the compression method of `name` in the central directory to 14 (LZMA), which
// the reader cannot open.
std::string with_foreign_method(std::string zip, const std::string& name) {
  // The four bytes that open each header of a ZIP central directory; local headers begin
  // differently and are not found.
  const std::string sig("PK\x01\x02", 4);
  // In a central header the method is the two bytes at offset 10 and the name starts at offset 46,
  // after the fixed part. Only the length of `name` is compared, so a member whose name merely
  // begins with it would be changed as well. The local header keeps its old method, hence the
  // tests using this also show that the reader goes by the central directory.
  for (size_t at = zip.find(sig); at != std::string::npos; at = zip.find(sig, at + 1)) {
    if (zip.compare(at + 46, name.size(), name) == 0) {
      // The field is little-endian: low byte 14, high byte 0.
      zip[at + 10] = 14;
      zip[at + 11] = 0;
    }
  }
  return zip;
}

// The "ERROR: " prefix keeps a failure from being mistaken for extracted text, so one expected
// string covers both outcomes.
std::string text_or_error(const Result<std::string>& r) { return r.ok() ? *r : "ERROR: " + r.error(); }

// The length of 6 must be given because the text holds zero bytes, at the first of which a plain C
// string would end. The byte 0xFF never occurs in UTF-8, so decoding has to fail.
const std::string kUtf16 = std::string("\xff\xfe<\0w\0", 6);

// googletest makes a new fixture object and runs SetUp for each test, so dir_ is set anew every
// time.
class OfficeTextTest : public testing::AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    dir_ = make_temp_dir("office");
  }
  // Loops write case after case under one name, so a returned path stands for the newest document
  // written to it.
  std::string write_doc(const std::string& file, const std::string& bytes) {
    std::string path = dir_ + "/" + file;
    EXPECT_OK(platform::write_file(path, bytes));
    return path;
  }
  // The archive holds this one member and no content-type or relationship parts, so the extractor
  // must find it by its name.
  std::string docx(const std::string& body) {
    return text_or_error(extract_docx_text(write_doc("d.docx", build_zip({{"word/document.xml", body}}))));
  }
  std::string odf(const std::string& body) {
    return text_or_error(extract_odf_text(write_doc("d.odt", build_zip({{"content.xml", body}}))));
  }

  std::string dir_;
};

// The start tag carries an attribute, so a paragraph must be recognised by more than a literal
// "<w:p>".
std::string para(const std::string& runs) { return "<w:p w:rsidR=\"1\">" + runs + "</w:p>"; }
std::string run(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }

// Non-empty paragraphs become lines, and White_Space is trimmed only at the ends of the whole
// text. Several rows guard against matching by a name's beginning: w:tab, w:tbl, w:tr and w:tc
// start like w:t, and w:pPr, w:pict and w:proofErr start like w:p, yet none of them may open a
// text or end a paragraph.
TEST_F(OfficeTextTest, WordParagraphsAndRuns) {
  const struct {
    const char* name;
    std::string xml;
    std::string expected;
  } cases[] = {
      {"empty paragraph adds no line", para(run("Hallo")) + "<w:p/>" + para("") + para(run("Welt")), "Hallo\nWelt"},
      {"split runs join", para("<w:r><w:rPr><w:b/></w:rPr><w:t>Rech</w:t></w:r>" + run("nung")), "Rechnung"},
      {"attribute run keeps its space mid-paragraph",
       para(run("Die") + "<w:r><w:t xml:space=\"preserve\"> Rechnung</w:t></w:r>"), "Die Rechnung"},
      {"leading space of the document is trimmed", para("<w:r><w:t xml:space=\"preserve\">  Anfang</w:t></w:r>"),
       "Anfang"},
      {"entities stay as stored", para(run("Müller &amp; Söhne &lt;GmbH&gt;")), "Müller &amp; Söhne &lt;GmbH&gt;"},
      {"tabs, breaks, deleted text and field codes add nothing",
       para(run("A") + "<w:r><w:tab/></w:r><w:r><w:br/></w:r><w:del><w:r><w:delText>alt</w:delText></w:r></w:del>"
            "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>" + run("B")),
       "AB"},
      {"paragraph properties do not end a paragraph",
       "<w:p><w:pPr><w:pStyle w:val=\"x\"/></w:pPr>" + run("eins") + "<w:proofErr w:type=\"x\"/>" + run("zwei") + "</w:p>",
       "einszwei"},
      {"only the paragraph's own end tag ends it",
       para("<w:r><w:t>vor</w:t><w:pict><v:shape/></w:pict><w:t>nach</w:t></w:r>"), "vornach"},
      {"table cells are lines", "<w:tbl><w:tr><w:tc>" + para(run("A1")) + "</w:tc><w:tc>" + para(run("B1")) +
                                    "</w:tc></w:tr></w:tbl>",
       "A1\nB1"},
      {"a last paragraph without end is kept", para(run("eins")) + "<w:p>" + run("offen"), "eins\noffen"},
  };
  // The w: prefix is never bound to a namespace in these snippets, so the extraction must work
  // without namespace declarations.
  for (const auto& c : cases) {
    EXPECT_EQ(docx("<?xml version=\"1.0\"?><w:document><w:body>" + c.xml + "</w:body></w:document>"), c.expected)
        << c.name;
  }
}

// Slides are sorted by member name, not taken in archive order, and the headings count positions
// in that sorted list. The first slide has no heading.
TEST_F(OfficeTextTest, PresentationSlidesInByteOrder) {
  auto slide = [](const std::string& inner) { return "<p:sld><p:cSld><p:spTree>" + inner + "</p:spTree></p:cSld></p:sld>"; };
  {
    std::string path = write_doc("one.pptx", build_zip({{"ppt/slides/slide1.xml", slide("<a:t>Titel</a:t><a:t>Punkt</a:t>")}}));
    EXPECT_EQ(text_or_error(extract_pptx_text(path)), "Titel Punkt");
  }
  {
    // Texts of elements with attributes come after those without, per slide.
    std::string path = write_doc(
        "two.pptx",
        build_zip({{"ppt/slides/slide2.xml", slide("<a:t>D</a:t>")},
                   {"ppt/slides/slide1.xml", slide("<a:t>A</a:t><a:t xml:space=\"preserve\">B</a:t><a:t></a:t><a:t>C</a:t>")},
                   {"ppt/slides/_rels/slide1.xml.rels", "<a:t>rels</a:t>"},
                   {"ppt/notesSlides/notesSlide1.xml", "<a:t>Notiz</a:t>"},
                   {"ppt/slideLayouts/slideLayout1.xml", "<a:t>Layout</a:t>"}}));
    // Each non-empty text is followed by a space, so slide 1 gives "A C B " with B last for its
    // attribute, and that space stays because only the end of the whole text is trimmed. The empty
    // element adds nothing. The rels, notes and layout members hold the same markup and would show
    // up here if members were chosen more loosely.
    EXPECT_EQ(text_or_error(extract_pptx_text(path)), "A C B \n\n--- Slide 2 ---\nD");
  }
  {
    std::vector<Part> parts;
    for (int n = 1; n <= 12; ++n) parts.push_back({"ppt/slides/slide" + std::to_string(n) + ".xml", slide("<a:t>S" + std::to_string(n) + "</a:t>")});
    std::string text = text_or_error(extract_pptx_text(write_doc("twelve.pptx", build_zip(parts))));
    // Builds the expected text slide by slide: "S1 \n", then "\n--- Slide 2 ---\nS10 \n" and so
    // on.
    std::string expected = "S1 \n";
    // Compared as bytes, "slide1.xml" comes before "slide10.xml" because "." is less than "0", and
    // "slide10.xml" before "slide2.xml" because "1" is less than "2". So slide10.xml stands under
    // the heading "Slide 2".
    const int order[] = {10, 11, 12, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int k = 0; k < 11; ++k) expected += "\n--- Slide " + std::to_string(k + 2) + " ---\nS" + std::to_string(order[k]) + " \n";
    // Cuts the last space and line break, which the extractor trims from the end of its text.
    EXPECT_EQ(text, std::string(expected.substr(0, expected.size() - 2)));
  }
}

// Cells are joined by tabs and rows by line breaks. A cell without a value leaves no gap and a row
// without any leaves no line, so columns do not line up with the cell references.
TEST_F(OfficeTextTest, WorkbookRowsSharedStringsAndSheetGap) {
  // An entry takes the first plain <t> text, or that of a <t> with attributes if there is no plain
  // one. The indexes are therefore 0 "Name", 1 "Wert", 2 "x" without its second run, 3 "mit
  // Attribut" and 4 the empty text.
  const std::string shared =
      "<sst><si><t>Name</t></si><si><t>Wert</t></si><si><r><t>x</t></r><r><t xml:space=\"preserve\"> y</t></r></si>"
      "<si><t xml:space=\"preserve\">mit Attribut</t></si><si><t/></si><si><t></t></si></sst>";
  auto sheet = [](const std::string& rows) { return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"; };
  // With t="s" the value is an index into the shared strings; B2 has no type, so its 5 is taken as
  // it stands.
  const std::string sheet1 = sheet(
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>5</v></c></row>");
  // A plain 1 must stay "1" even when shared strings exist, where index 1 would give "Wert".
  const std::string sheet2 = sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
  struct Case {
    const char* name;
    std::vector<Part> parts;
    std::string expected;
  };
  // Sheets are looked up by number from 1 until one is missing, so a workbook without sheet1.xml
  // yields an empty text and no error. A found but empty text keeps its column, while an index
  // that is unparsable or out of range drops the cell: in the row of odd indexes 99, -1, 1x and 5
  // vanish, and 4 leaves the two tabs in a row. "+3" is read as 3.
  const Case cases[] = {
      {"two sheets",
       {{"xl/sharedStrings.xml", shared}, {"xl/worksheets/sheet1.xml", sheet1}, {"xl/worksheets/sheet2.xml", sheet2}},
       "Name\tWert\nx\t5\n\n--- Sheet 2 ---\n1"},
      {"no shared strings: their cells are skipped",
       {{"xl/worksheets/sheet1.xml", sheet1}},
       "5"},
      {"sheets end at the first gap",
       {{"xl/worksheets/sheet1.xml", sheet2}, {"xl/worksheets/sheet2.xml", sheet("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>")},
        {"xl/worksheets/sheet4.xml", sheet("<row r=\"1\"><c r=\"A1\"><v>4</v></c></row>")}},
       "1\n\n--- Sheet 2 ---\n2"},
      {"no first sheet", {{"xl/worksheets/sheet2.xml", sheet2}}, ""},
      {"empty cells leave no column",
       {{"xl/worksheets/sheet1.xml", sheet("<row r=\"1\"><c r=\"A1\"/><c r=\"B1\"><v>7</v></c></row><row r=\"2\"></row>")}},
       "7"},
      {"odd indexes, inline strings, formulas, booleans",
       {{"xl/sharedStrings.xml", shared},
        {"xl/worksheets/sheet1.xml",
         sheet("<row r=\"1\"><c t=\"s\"><v>+3</v></c><c t=\"s\"><v>99</v></c><c t=\"s\"><v>-1</v></c><c t=\"s\"><v>1x</v></c>"
               "<c t=\"s\"><v>4</v></c><c t=\"s\"><v>5</v></c>"
               "<c t=\"inlineStr\"><is><t>inline</t></is></c><c><f>1+1</f></c><c t=\"str\"><f>A1</f><v>Ergebnis</v></c>"
               "<c t=\"b\"><v>1</v></c><c t=\"e\"><v>#DIV/0!</v></c></row>")}},
       // "<t/>" holds neither a "<t>" nor a "<t " element and adds no entry, so index 4 is
       // the empty text of "<t></t>" and index 5 lies past the end.
       "mit Attribut\t\tinline\tErgebnis\t1\t#DIV/0!"},
      {"inline strings read like shared strings",
       {{"xl/worksheets/sheet1.xml",
         sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Rechnung</t></is></c><c r=\"B1\"><v>12</v></c></row>"
               "<row r=\"2\"><c r=\"A2\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> Miete</t></is></c>"
               // Of formatted runs only the first text counts, as for a shared string.
               "<c t=\"inlineStr\"><is><r><t>Teil 1</t></r><r><t>Teil 2</t></r></is></c>"
               "<c t=\"inlineStr\"><is><t></t></is></c><c t=\"inlineStr\"><is><t/></is></c>"
               // Without a text of its own the cell's value is taken as before.
               "<c t=\"inlineStr\"><v>alt</v></c></row>")}},
       "Rechnung\t12\n Miete\tTeil 1\t\talt"},
  };
  for (const Case& c : cases) {
    std::string path = write_doc("w.xlsx", build_zip(c.parts));
    EXPECT_EQ(text_or_error(extract_xlsx_text(path)), c.expected) << c.name;
  }
}

// Every tag separates words, and any run of White_Space becomes one space, which is why a span
// inside a word splits it. In the Unicode row the literal is broken before "drei" because its "d"
// would be read as part of the hex escape.
TEST_F(OfficeTextTest, OpenDocumentIsOneLineOfWords) {
  const struct {
    const char* name;
    std::string xml;
    std::string expected;
  } cases[] = {
      {"paragraphs join", "<office:text><text:p>Hallo Welt</text:p><text:p>Zwei</text:p></office:text>", "Hallo Welt Zwei"},
      {"a tag splits a word", "<text:p>Hel<text:span text:style-name=\"T1\">lo</text:span></text:p>", "Hel lo"},
      {"entities stay, a bare > separates", "<text:p>Tom &amp; Jerry a>b</text:p>", "Tom &amp; Jerry a b"},
      {"Unicode white space separates", "<text:p>eins\xC2\xA0zwei\xE2\x80\x83" "drei\t\n vier</text:p>", "eins zwei drei vier"},
      {"nothing outside tags", "<?xml version=\"1.0\"?><office:document-content/>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(odf(c.xml), c.expected) << c.name;
}

// Each step puts its own prefix before the cause, so the message tells whether opening the file,
// reading the archive, finding a member or decoding it failed. UTF-16 is refused for every kind of
// document.
TEST_F(OfficeTextTest, ErrorTextsPerStep) {
  // The second member is there so that the foreign method is set on one entry of several.
  const std::string docx_ok = build_zip({{"word/document.xml", para(run("x"))}, {"word/styles.xml", "<w:styles/>"}});
  // The picture is the second entry, reported as "Entry 1" since the count starts at 0. Listing
  // the slides opens all entries, so a picture that cannot be opened fails the whole presentation.
  const std::string pptx = build_zip({{"ppt/slides/slide1.xml", "<a:t>x</a:t>"}, {"ppt/media/image1.png", "PNG"}});
  // Shared strings behave differently by cause: if the member cannot be opened it counts as absent
  // and its cells are skipped, leaving "3", but if it opens and is not UTF-8 the extraction fails,
  // even in a workbook without any sheet.
  const struct {
    const char* name;
    // The extractors share one signature, so a row can name the one it exercises.
    OfficeExtractor extract;
    std::string file;  // the document's bytes; empty means no file at all
    std::string expected;
  } cases[] = {
      {"no file", &extract_docx_text, "", "ERROR: Datei oeffnen: No such file or directory"},
      {"plain text named docx", &extract_docx_text, "Nur Text, kein Archiv.",
       "ERROR: ZIP lesen: Kein ZIP-Archiv (Ende des Zentralverzeichnisses nicht gefunden)"},
      {"no document.xml", &extract_docx_text, build_zip({{"word/styles.xml", "<w:styles/>"}}),
       "ERROR: document.xml nicht gefunden: Eintrag nicht gefunden: word/document.xml"},
      {"document.xml in a foreign method", &extract_docx_text, with_foreign_method(docx_ok, "word/document.xml"),
       "ERROR: document.xml nicht gefunden: Kompressionsmethode 14 von 'word/document.xml' wird nicht unterstuetzt"},
      {"document.xml in UTF-16", &extract_docx_text, build_zip({{"word/document.xml", kUtf16}}),
       "ERROR: XML lesen: stream did not contain valid UTF-8"},
      {"unopenable entry while listing slides", &extract_pptx_text, with_foreign_method(pptx, "ppt/media/image1.png"),
       "ERROR: Entry 1: Kompressionsmethode 14 von 'ppt/media/image1.png' wird nicht unterstuetzt"},
      {"slide in UTF-16", &extract_pptx_text, build_zip({{"ppt/slides/slide1.xml", kUtf16}}),
       "ERROR: ppt/slides/slide1.xml: stream did not contain valid UTF-8"},
      {"shared strings in UTF-16", &extract_xlsx_text, build_zip({{"xl/sharedStrings.xml", kUtf16}}),
       "ERROR: sharedStrings: stream did not contain valid UTF-8"},
      {"unopenable shared strings count as none", &extract_xlsx_text,
       with_foreign_method(build_zip({{"xl/sharedStrings.xml", "<si><t>a</t></si>"},
                                      {"xl/worksheets/sheet1.xml", "<row r=\"1\"><c t=\"s\"><v>0</v></c><c r=\"B1\"><v>3</v></c>"}}),
                           "xl/sharedStrings.xml"),
       "3"},
      {"second sheet in UTF-16", &extract_xlsx_text,
       build_zip({{"xl/worksheets/sheet1.xml", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"}, {"xl/worksheets/sheet2.xml", kUtf16}}),
       "ERROR: sheet2: stream did not contain valid UTF-8"},
      {"no content.xml", &extract_odf_text, build_zip({{"mimetype", "application/vnd.oasis.opendocument.text", zip::kStored}}),
       "ERROR: content.xml: Eintrag nicht gefunden: content.xml"},
      {"content.xml in UTF-16", &extract_odf_text, build_zip({{"content.xml", kUtf16}}),
       "ERROR: content.xml lesen: stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    // The name e.bin shows that the extractors go by content: the type is chosen by the caller and
    // the extension of the path plays no part.
    std::string path = c.file.empty() ? dir_ + "/missing.docx" : write_doc("e.bin", c.file);
    EXPECT_EQ(text_or_error(c.extract(path)), c.expected) << c.name;
  }
}

// Stored, Deflate, bzip2 and Zstandard members must give the same text, so the method must not
// matter to the XML walk.
TEST_F(OfficeTextTest, EveryCompressionMethodIsRead) {
  for (uint16_t method : {zip::kStored, zip::kDeflated, zip::kBzip2, zip::kZstd}) {
    std::string path = write_doc("m.docx", build_zip({{"word/document.xml", para(run("Inhalt")), method}}));
    EXPECT_EQ(text_or_error(extract_docx_text(path)), "Inhalt") << method;
  }
}

// The lookup expects an extension already in lower case: "DOCX" finds nothing, so callers must
// lower it first. For other types, including the older doc and xls, the result is a null pointer
// that has to be checked before the call.
TEST(OfficeExtractorFor, ByLowerCasedExtension) {
  EXPECT_EQ(office_extractor_for("docx"), &extract_docx_text);
  EXPECT_EQ(office_extractor_for("xlsx"), &extract_xlsx_text);
  EXPECT_EQ(office_extractor_for("pptx"), &extract_pptx_text);
  for (const char* ext : {"odt", "ods", "odp"}) EXPECT_EQ(office_extractor_for(ext), &extract_odf_text) << ext;
  for (const char* ext : {"DOCX", "doc", "xls", "zip", "", "odg"}) EXPECT_EQ(office_extractor_for(ext), nullptr) << ext;
}

// Documents laid out as the Office programs save them (see data/make_documents.py).
TEST(OfficeDocuments, KnownTextOfSavedDocuments) {
  // The folder is found through the path this source was compiled under, so the source tree must
  // be reachable when the test runs.
  const std::filesystem::path data = std::filesystem::path(__FILE__).parent_path() / "data";
  // The tab after "Summe:" adds nothing, and each table cell is a line of its own, as in the
  // snippets above.
  EXPECT_EQ(text_or_error(extract_docx_text((data / "bericht.docx").string())),
            "Quartalsbericht\nDie Rechnung für Müller &amp; Söhne ist fällig.\nSumme:1.250 €\nPosten\nPreis\n1");
  EXPECT_EQ(text_or_error(extract_xlsx_text((data / "tabelle.xlsx").string())),
            "Artikel\tMenge\nÄpfel\t12\t1\nBirnen\t7.5\t45429\nSumme \t19.5\tArtikel!\n\n--- Sheet 2 ---\nArtikel\n42");
  EXPECT_EQ(text_or_error(extract_odf_text((data / "protokoll.odt").string())),
            "Protokoll Hallo Welt, fett und Tom &amp; Jerry. Zweite Zeile mit Tab. Zelle A 3");
}

// Holding only the start must give exactly the start of the whole text and its length,
// for every kind of document, with White_Space to trim at either end and at the cut.
TEST_F(OfficeTextTest, TheStartIsTheStartOfTheWholeText) {
  // Wide spaces, no-break spaces and line separators stand at the start, at the end and alone in a
  // last paragraph or cell, so White_Space that looks like text at first must be dropped once
  // nothing follows it.
  const struct {
    const char* ext;
    std::vector<Part> parts;
  } docs[] = {
      {"docx", {{"word/document.xml", "<w:p><w:t xml:space=\"preserve\">\u3000 Hallo </w:t></w:p><w:p><w:t>W\u00e4lt</w:t>"
                                      "</w:p><w:p><w:t>  \u00a0</w:t></w:p>"}}},
      {"pptx", {{"ppt/slides/slide1.xml", "<a:t> </a:t><a:t>Titel</a:t><a:t b=\"1\">fett</a:t>"},
                {"ppt/slides/slide2.xml", "<a:t>zwei</a:t><a:t>\u2003</a:t>"}}},
      {"xlsx", {{"xl/sharedStrings.xml", "<sst><si><t> lang\u00e9 </t></si><si><t>\n</t></si></sst>"},
                {"xl/worksheets/sheet1.xml", "<row r=\"1\"><c t=\"s\"><v>1</v></c><c t=\"s\"><v>0</v></c></row>"
                                             "<row r=\"2\"><c t=\"s\"><v>0</v></c><c><v>5</v></c><c t=\"s\"><v>1</v></c></row>"},
                {"xl/worksheets/sheet2.xml", "<row r=\"1\"><c t=\"s\"><v>1</v></c></row>"}}},
      {"ods", {{"content.xml", "<o> \u00fcber <p>alles</p>  x\u2028</o>"}}},
  };
  for (const auto& doc : docs) {
    std::string path = write_doc(std::string("s.") + doc.ext, build_zip(doc.parts));
    // The ordinary extractor supplies the reference for all the shortened runs.
    auto whole = office_extractor_for(doc.ext)(path);
    ASSERT_OK(whole) << doc.ext;
    // One open file serves all the passes below, so each call must cope with the file as the call
    // before left it.
    auto file = platform::open_file(path, platform::OpenFor::kReading);
    ASSERT_OK(file);
    // Runs from keeping nothing to two bytes more than there are, so each possible cut is tried,
    // as well as a limit at and past the end. The limit counts bytes: a cut may fall inside a
    // character such as "é", and the start then ends in the middle of it.
    for (size_t keep = 0; keep <= whole->size() + 2; ++keep) {
      auto start = extract_office_text_start(*file, doc.ext, keep);
      ASSERT_OK(start) << doc.ext;
      // The length is that of the whole trimmed text, even when keep is 0 and no text is held.
      EXPECT_EQ(start->full_length, whole->size()) << doc.ext << " keep " << keep;
      // substr stops at the end of the string, so a keep beyond the length expects the full text.
      EXPECT_EQ(start->text, whole->substr(0, keep)) << doc.ext << " keep " << keep;
    }
  }
  auto plain = platform::open_file(write_doc("k.docx", "kein zip"), platform::OpenFor::kReading);
  ASSERT_OK(plain);
  // The prefix "ZIP lesen: " is 11 bytes long; what follows it is left open here.
  EXPECT_EQ(extract_office_text_start(*plain, "docx", 10).error().substr(0, 11), "ZIP lesen: ");
}

// A member is walked in the pieces it is unpacked in (256 KiB from deflate, 1 MiB when
// stored), so markers, characters and texts may be cut anywhere. Each document's telling
// part is moved across such an end one byte at a time, behind a comment that adds no
// text: the text must stay the one of the small document.
TEST_F(OfficeTextTest, TextIsTheSameWhereverTheMembersPiecesEnd) {
  // In the presentation row, "offen" has no end tag before the next <a:t> starts and is dropped.
  // In the first workbook row, "+2" finds the third shared string, and index 9 lies past the end,
  // so the second row adds no line.
  const struct {
    const char* ext;
    const char* member;  // the member that is moved; the others stay small
    std::string open, body, close;
    std::vector<Part> others;
    std::string expected;
  } docs[] = {
      {"docx", "word/document.xml", "<w:document><w:body>",
       "<w:p><w:r><w:t xml:space=\"preserve\">\u3000Grüße 😀</w:t></w:r><w:r><w:t>€nde</w:t></w:r></w:p>"
       "<w:p><w:tab/><w:t>zwei</w:t></w:p>",
       "</w:body></w:document>", {}, "Grüße 😀€nde\nzwei"},
      {"pptx", "ppt/slides/slide1.xml", "<p:sld>",
       "<a:t>Eins ä</a:t><a:t b=\"1\">fett €</a:t><a:t>offen<a:t>Zwei</a:t><a:t x=\"1\">😀</a:t>", "</p:sld>",
       {{"ppt/slides/slide2.xml", "<a:t>Zwei\u2003</a:t>"}}, "Eins ä Zwei fett € 😀 \n\n--- Slide 2 ---\nZwei"},
      {"xlsx", "xl/worksheets/sheet1.xml", "<worksheet><sheetData>",
       "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>inline ü</t></is></c>"
       "<c r=\"C1\"><v>3.5</v></c><c t=\"s\"><v>+2</v></c></row><row r=\"2\"><c t=\"s\"><v>9</v></c></row>",
       "</sheetData></worksheet>",
       {{"xl/sharedStrings.xml", "<sst><si><t>Größe</t></si><si><r><t xml:space=\"preserve\">A😀</t></r><r><t>B</t></r></si>"
                                 "<si><t a=\"1\">nur attr</t></si></sst>"}},
       "B\tinline ü\t3.5\tnur attr"},
      {"xlsx", "xl/sharedStrings.xml", "<sst>",
       "<si><t>Größe</t></si><si><r><t xml:space=\"preserve\">A😀</t></r><r><t>B</t></r></si><si><t a=\"1\">nur attr</t></si>",
       "</sst>",
       {{"xl/worksheets/sheet1.xml", "<row r=\"1\"><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c></row>"}},
       "Größe\tB\tnur attr"},
      {"odt", "content.xml", "<office:document-content>",
       "<text:p>Hel<text:span>lo</text:span> Wört\u00a0zwei</text:p><text:p>😀</text:p>", "</office:document-content>", {},
       "Hel lo Wört zwei 😀"},
  };
  for (const auto& doc : docs) {
    // The padding sits in a comment between the opening tags and the body, so its length alone
    // sets the body's offset. The member to be moved is added after the others.
    const auto build = [&](const std::string& padding, uint16_t method) {
      std::vector<Part> parts = doc.others;
      parts.push_back({doc.member, doc.open + "<!--" + padding + "-->" + doc.body + doc.close, method});
      return write_doc(std::string("p.") + doc.ext, build_zip(parts));
    };
    const std::string small = build("", zip::kDeflated);
    auto whole = office_extractor_for(doc.ext)(small);
    ASSERT_OK(whole) << doc.member;
    // The small document is checked first, so a failure in the loops below points to the place of
    // the cut and not to the text.
    ASSERT_EQ(*whole, doc.expected) << doc.member;

    // Stored members are read a MiB at a time; fewer places are tried there, as the walk
    // is the same and only the reads differ.
    const struct {
      // These sizes must equal the pieces the reader works in. Were they to differ, the test would
      // still pass but no longer put a cut inside the body.
      uint16_t method;
      size_t piece, step;
    } ways[] = {{zip::kDeflated, 256 * 1024, 1}, {zip::kStored, 1024 * 1024, 11}};
    for (const auto& [method, piece, step] : ways) {
      // The body's first byte comes to lie from after the piece's end to its last byte.
      const size_t before_body = doc.open.size() + 4;
      // At shift 0 the body begins one byte after the first byte of the second piece; at the
      // largest shift, body size plus 1, it ends exactly where the first piece does.
      for (size_t shift = 0; shift <= doc.body.size() + 1; shift += step) {
        // For the Word document the opening tags take 20 bytes, so before_body is 24 and shift 0
        // gives 262144 + 1 - 24 - 3 = 262118 bytes of padding. The body then starts at 20 + 4 +
        // 262118 + 3 = 262145, which is the piece size plus 1.
        const std::string padding(piece + 1 - shift - before_body - 3, 'x');
        const std::string path = build(padding, method);
        EXPECT_EQ(text_or_error(office_extractor_for(doc.ext)(path)), doc.expected)
            << doc.member << " method " << method << " shift " << shift;
      }
    }
  }
}

}  // namespace
}  // namespace tarvo::files
