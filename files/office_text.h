// The plain text of Office documents for the reading tools: Word (.docx), PowerPoint
// (.pptx), Excel (.xlsx) and OpenDocument (.odt, .ods, .odp). Each routine reads the file
// as a ZIP archive and collects text from its XML members by fixed byte patterns; there
// is no XML parser, and character and entity references stay as stored ("&amp;" remains
// "&amp;"). No permission checks and no writes; callers cut the text where they need to.
//
// Memory: a caller that shows only the start asks for just that
// (extract_office_text_start) on the file it opened. The archive is then read by seeking
// (its directory and the members needed, never the whole file), each member is walked
// as it is unpacked, and of the text only the start is held while its whole length is
// counted. So a read costs a few MiB whatever the size of the document, its members
// (up to the reader's 512 MiB cap each) or its text; the one table held whole is a
// workbook's shared strings, which cells address by number, and it is capped at
// kMaxSharedStringBytes.
//
// Every routine returns the text (empty is a success) or an error text made of the
// failed step and the underlying text; the first two steps are shared:
//   "Datei oeffnen: {}"   the file cannot be opened, or is no regular file (the
//                         system's text)
//   "ZIP lesen: {}"       the bytes are no readable ZIP archive (the reader's text)
// A member that is not valid UTF-8 fails as a read of that member, with the text
// "stream did not contain valid UTF-8".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/safe_open.h"

namespace tarvo::files {

// The most a workbook's shared strings may take in memory: their texts and four bytes
// of index each (64 MiB).
inline constexpr uint64_t kMaxSharedStringBytes = uint64_t{64} * 1024 * 1024;

// The paragraphs of "word/document.xml", one per line, empty paragraphs dropped, the
// whole trimmed of white space. Further errors:
//   "document.xml nicht gefunden: {}"  the member is missing or cannot be opened
//   "XML lesen: {}"                    the member cannot be read
Result<std::string> extract_docx_text(const std::string& path);

// The texts of every "ppt/slides/slide*.xml" member, slides in byte order of their
// names (slide10 before slide2), each text followed by a space, each slide by a line
// feed, and from the second slide on a line "--- Slide {k} ---" before it, k counting
// in that order. Texts of elements with attributes follow those without, per slide.
// Further errors:
//   "Entry {}: {}"  an archive entry (position from 0) cannot be opened while listing
//   "{}: {}"        a slide member (its name) cannot be found, opened or read
Result<std::string> extract_pptx_text(const std::string& path);

// The rows of "xl/worksheets/sheet1.xml", "sheet2.xml", ... up to the first missing
// number, cell values joined by tabs, shared strings looked up in
// "xl/sharedStrings.xml" (a missing table is empty), an inline-string cell
// (t="inlineStr") read like a shared string from its own text, a line
// "--- Sheet {n} ---" before each sheet from the second on. Further errors:
//   "sharedStrings: {}"  the shared strings are present but cannot be read; also
//                        "sharedStrings: Tabelle zu gross (mehr als 67108864 Bytes Text)"
//                        when they do not fit kMaxSharedStringBytes
//   "sheet{}: {}"        a worksheet (its number) is present but cannot be read
Result<std::string> extract_xlsx_text(const std::string& path);

// The words of "content.xml" outside tags, joined by single spaces into one line.
// Further errors:
//   "content.xml: {}"        the member is missing or cannot be opened
//   "content.xml lesen: {}"  the member cannot be read
Result<std::string> extract_odf_text(const std::string& path);

// The routine for a lower-cased extension ("docx", "xlsx", "pptx", "odt", "ods",
// "odp"), or nullptr for any other.
using OfficeExtractor = Result<std::string> (*)(const std::string& path);
OfficeExtractor office_extractor_for(std::string_view lower_ext);

// The first bytes of an Office document's text and the length of the whole text.
struct OfficeTextStart {
  std::string text;          // the first min(keep_bytes, full_length) bytes of the text
  uint64_t full_length = 0;  // bytes of the whole text, counted without building it
};
// The routine for `lower_ext` as above on the opened `file` (read through its
// descriptor only), holding no more than `keep_bytes` of its text; the same errors, "Datei
// oeffnen: Is a directory" or "Datei oeffnen: Not a regular file" for what is no
// regular file, and a failed read of the archive as "ZIP lesen: Lesefehler: {}". The
// text may end inside a character when it was cut at keep_bytes. Error "keine
// Office-Endung: {}" for an extension without a routine.
Result<OfficeTextStart> extract_office_text_start(const platform::OpenedFile& file, std::string_view lower_ext,
                                                  size_t keep_bytes);

}  // namespace tarvo::files
