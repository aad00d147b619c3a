// Small but real Office documents for the patch tests, built in memory with the ZIP writer:
// a Word document with a header, an OpenDocument text (its "mimetype" first and stored),
// a workbook and a presentation, each with the members its program needs to open it.
// Members can be given any compression method. Also: reading an archive back, and a
// well-formedness check by libxml2.
#pragma once

#include <libxml/parser.h>

#include <string>
#include <string_view>
#include <vector>

#include "zip/archive_reader.h"
#include "zip/archive_writer.h"

namespace tarvo::testing {

// Turns lists of named members into ZIP bytes and back, so that a test can build a document, hand
// it to the code under test and look into what came out. The builders for the four document kinds
// only assemble XML text into such a list; build_document() packs it afterwards, which leaves a
// test free to change a method or add a member in between. read_document() gives the same kind of
// list for a result, for member_of() and xml_problem() to inspect. Failures come back as marker
// strings or empty values, not as test failures.
struct DocumentPart {
  std::string name;
  std::string data;
  // Parts written with two fields get this default, so a builder spells out a method only where
  // the format demands one.
  uint16_t method = zip::kDeflated;
};

// Writes the members in vector order, which becomes the archive order that tests compare by index.
// A failed start, write or finish gives an empty string, so the caller notices only through what
// it does with the bytes.
inline std::string build_document(const std::vector<DocumentPart>& parts) {
  zip::ArchiveWriter writer;
  for (const DocumentPart& p : parts) {
    if (!writer.start_entry(p.name, {p.method, 1715953530}).ok()) return "";
    if (!writer.write(p.data).ok()) return "";
  }
  auto bytes = writer.finish();
  return bytes.ok() ? *bytes : "";
}

// Every member of `bytes` with its method, in archive order; empty when it is no archive.
inline std::vector<DocumentPart> read_document(const std::string& bytes) {
  std::vector<DocumentPart> parts;
  auto archive = zip::Archive::open_memory(bytes);
  if (!archive.ok()) return parts;
  for (size_t i = 0; i < archive->size(); ++i) {
    auto member = archive->open(i);
    // A member that cannot be opened discards the whole list, since without its info there is no
    // name or method to report.
    if (!member.ok()) return {};
    auto data = archive->read(*member);
    // Unreadable data keeps its entry under a marker text, so the list still matches the archive
    // index by index and the name and method can be checked.
    parts.push_back({member->info.name, data.ok() ? *data : "<unreadable>", member->info.method});
  }
  return parts;
}

// Takes the first member of that name. The marker tells an absent member from an empty one, which
// gives an empty string.
inline std::string member_of(const std::vector<DocumentPart>& parts, std::string_view name) {
  for (const DocumentPart& p : parts) {
    if (p.name == name) return p.data;
  }
  return "<missing>";
}

// Empty when `xml` is well-formed, else libxml2's complaint.
inline std::string xml_problem(const std::string& xml) {
  // The length is passed along, so the text may hold any bytes; libxml2 takes it as an int, which
  // limits the size. NONET keeps the parser off the network, and the other two flags silence its
  // printing while the error stays available to xmlGetLastError().
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "member.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc != nullptr) {
    // The parsed tree belongs to the caller and is of no use beyond showing that parsing worked.
    xmlFreeDoc(doc);
    return "";
  }
  // The error record belongs to libxml2 and a later parse may overwrite it, so its message is
  // copied into the returned string. The fixed text keeps a failure from looking like the empty
  // string that means success.
  const xmlError* error = xmlGetLastError();
  return error != nullptr && error->message != nullptr ? error->message : "not well-formed";
}

// XML allows its declaration only at the very start, so each user puts this first. It is wrapped
// in std::string there because a string_view cannot be joined with +.
constexpr std::string_view kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// The document root needs both prefixes: w for its elements, r for the r:id that points to the
// header.
constexpr std::string_view kWordNs =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A paragraph of Word runs: each piece is one run, "*" at its start makes it bold.
inline std::string word_paragraph(const std::vector<std::string>& pieces) {
  std::string p = "<w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr>";
  for (const std::string& piece : pieces) {
    // "*Rech" becomes a run with bold properties and the text "Rech"; "nung" becomes a plain run
    // with its text whole.
    const bool bold = piece.starts_with("*");
    p += "<w:r>";
    if (bold) p += "<w:rPr><w:b/></w:rPr>";
    // The piece goes in unescaped, so a caller writes "&amp;" for an ampersand. Without xml:space
    // a program may drop blanks at the edges of a run, such as the one in "nung Nr. 7" once it is
    // split there.
    p += "<w:t xml:space=\"preserve\">" + piece.substr(bold ? 1 : 0) + "</w:t></w:r>";
  }
  return p + "</w:p>";
}

// A Word document whose body holds `body` (paragraph XML) and whose header holds `header`.
inline std::vector<DocumentPart> word_parts(const std::string& body, const std::string& header) {
  // Part names start with a slash here, while the member names in the archive have none. The
  // defaults go by file extension, and the overrides give the body and the header their own types.
  const std::string types = std::string(kXmlHead) +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
      "<Override PartName=\"/word/header1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"
      "</Types>";
  const std::string rels = std::string(kXmlHead) +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/></Relationships>";
  // The target is relative to the folder of word/document.xml, so "header1.xml" means
  // word/header1.xml. The Id must equal the r:id in the section properties below, or the header is
  // not attached.
  const std::string doc_rels = std::string(kXmlHead) +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rIdH\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
      "Target=\"header1.xml\"/></Relationships>";
  const std::string document = std::string(kXmlHead) + "<w:document " + std::string(kWordNs) + "><w:body>" + body +
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
      "<w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>";
  // With an empty `header` the member still exists, as a root element without any text to find.
  const std::string header_xml = std::string(kXmlHead) + "<w:hdr " + std::string(kWordNs) + ">" + header + "</w:hdr>";
  return {{"[Content_Types].xml", types},
          {"_rels/.rels", rels},
          {"word/_rels/document.xml.rels", doc_rels},
          {"word/document.xml", document},
          {"word/header1.xml", header_xml}};
}

// An OpenDocument text whose body holds `paragraphs`; style T1 is bold.
inline std::vector<DocumentPart> odt_parts(const std::string& paragraphs) {
  // Lists only the members made here; parts that a test appends later are not entered.
  const std::string manifest =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
      "manifest:version=\"1.2\">"
      "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
      "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
      "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
      "</manifest:manifest>";
  const std::string ns =
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
      "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\"";
  // T1 has to be declared in this member, because automatic styles apply only within the file that
  // holds them. `paragraphs` goes in as raw XML, so the caller escapes it.
  const std::string content =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content " + ns +
      "><office:automatic-styles><style:style style:name=\"T1\" style:family=\"text\">"
      "<style:text-properties fo:font-weight=\"bold\"/></style:style></office:automatic-styles>"
      "<office:body><office:text>" + paragraphs + "</office:text></office:body></office:document-content>";
  const std::string styles = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles " + ns +
      "><office:styles/></office:document-styles>";
  // The rebuild test sets methods by position: 1 is the manifest, 2 content.xml and 3 styles.xml.
  // A changed order here would silently move those methods to other members.
  return {{"mimetype", "application/vnd.oasis.opendocument.text", zip::kStored},
          {"META-INF/manifest.xml", manifest},
          {"content.xml", content},
          {"styles.xml", styles}};
}

// A workbook with one sheet: cell A1 is shared string 0, B1 the number `number`.
inline std::vector<DocumentPart> xlsx_parts(const std::string& shared_items, const std::string& number) {
  const std::string types = std::string(kXmlHead) +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
      "<Override PartName=\"/xl/sharedStrings.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
      "</Types>";
  const std::string main_ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  // t="s" makes the value of A1 an index into the shared strings, so its 0 is no visible text. B1
  // has no type and holds its number right here, which is why that number appears in no other
  // member.
  const std::string sheet = std::string(kXmlHead) + "<worksheet " + main_ns +
      "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>" + number +
      "</v></c></row></sheetData></worksheet>";
  // The caller passes whole si elements, the first of which is what A1 shows. Each may be one
  // plain t or several rich-text runs.
  const std::string strings = std::string(kXmlHead) + "<sst " + main_ns + " count=\"1\" uniqueCount=\"1\">" +
      shared_items + "</sst>";
  return {{"[Content_Types].xml", types},
          {"xl/worksheets/sheet1.xml", sheet},
          {"xl/sharedStrings.xml", strings}};
}

// A presentation with one slide, its notes and a layout, each holding `text` in one run.
inline std::vector<DocumentPart> pptx_parts(const std::string& slide_paragraphs, const std::string& text) {
  const std::string ns =
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
  // Wraps finished a:p elements in a rectangle with a text body, the same way for slide, notes and
  // layout, so that these members differ in their name and root element but not in how they hold
  // text.
  auto shape = [&](const std::string& paragraphs) {
    return "<p:sp><p:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr/>" +
           paragraphs + "</p:txBody></p:sp>";
  };
  // This goes into the notes and the layout only; the slide shows `slide_paragraphs`. A test
  // passes the same word in both arguments to see which members a patch reaches.
  const std::string one_run = "<a:p><a:r><a:t>" + text + "</a:t></a:r></a:p>";
  return {{"ppt/slides/slide1.xml",
           std::string(kXmlHead) + "<p:sld " + ns + "><p:cSld><p:spTree>" + shape(slide_paragraphs) +
               "</p:spTree></p:cSld></p:sld>"},
          {"ppt/slides/_rels/slide1.xml.rels", std::string(kXmlHead) + "<Relationships/>"},
          {"ppt/notesSlides/notesSlide1.xml",
           std::string(kXmlHead) + "<p:notes " + ns + "><p:cSld><p:spTree>" + shape(one_run) +
               "</p:spTree></p:cSld></p:notes>"},
          {"ppt/slideLayouts/slideLayout1.xml",
           std::string(kXmlHead) + "<p:sldLayout " + ns + "><p:cSld><p:spTree>" + shape(one_run) +
               "</p:spTree></p:cSld></p:sldLayout>"}};
}

}  // namespace tarvo::testing
