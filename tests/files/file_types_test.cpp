// The file-type classifiers: the whole MIME table as the tools must answer it, the
// extension rules (case, dotfiles, trailing dots, folders with dots), the text types,
// the 38 binary extensions and the way read_file answers each kind.
#include "files/file_types.h"

#include <gtest/gtest.h>

namespace tarvo::files {
namespace {

// Feeds made-up path strings and MIME names to the classifiers and compares what comes back; no
// file is created, so each answer has to follow from the name alone. Each test loops over a small
// table with EXPECT checks, so one run reports all wrong rows, and the streamed value names the
// row. The tables overlap on purpose: svg, docx and odt turn up in several tests with answers that
// look contradictory until the order in which the rules win is known, which the last test pins
// down.
TEST(MimeForPath, EveryExtensionOfTheTable) {
  const std::pair<const char*, const char*> table[] = {
      {"txt", "text/plain"}, {"md", "text/plain"}, {"log", "text/plain"}, {"cfg", "text/plain"},
      {"ini", "text/plain"}, {"toml", "text/plain"}, {"yaml", "text/plain"}, {"yml", "text/plain"},
      {"html", "text/html"}, {"htm", "text/html"}, {"css", "text/css"}, {"js", "text/javascript"},
      {"mjs", "text/javascript"}, {"ts", "text/typescript"}, {"tsx", "text/typescript"},
      {"json", "application/json"}, {"xml", "application/xml"}, {"csv", "text/csv"}, {"rs", "text/x-rust"},
      {"py", "text/x-python"}, {"java", "text/x-java"}, {"c", "text/x-c"}, {"h", "text/x-c"},
      {"cpp", "text/x-c++"}, {"hpp", "text/x-c++"}, {"cc", "text/x-c++"}, {"sh", "text/x-shellscript"},
      {"bash", "text/x-shellscript"}, {"sql", "text/x-sql"}, {"pdf", "application/pdf"}, {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"}, {"png", "image/png"}, {"gif", "image/gif"}, {"svg", "image/svg+xml"},
      {"webp", "image/webp"}, {"ico", "image/x-icon"}, {"bmp", "image/bmp"}, {"tiff", "image/tiff"},
      {"tif", "image/tiff"}, {"avif", "image/avif"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"doc", "application/msword"}, {"xls", "application/vnd.ms-excel"}, {"ppt", "application/vnd.ms-powerpoint"},
      {"zip", "application/zip"}, {"tar", "application/x-tar"}, {"gz", "application/gzip"}, {"gzip", "application/gzip"},
      {"7z", "application/x-7z-compressed"}, {"rar", "application/vnd.rar"}, {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"}, {"ogg", "audio/ogg"}, {"mp4", "video/mp4"}, {"webm", "video/webm"},
      {"avi", "video/x-msvideo"}, {"mov", "video/quicktime"}, {"woff", "font/woff"}, {"woff2", "font/woff2"},
      {"ttf", "font/ttf"}, {"otf", "font/otf"},
  };
  // The explicit std::string is needed because two character pointers cannot be added; "txt" gives
  // "/home/u/datei.txt".
  for (const auto& [ext, mime] : table) EXPECT_EQ(mime_for_path(std::string("/home/u/datei.") + ext), mime) << ext;
}

// The extension is what follows the last dot of the last path component, in lower case. Lowering
// goes beyond ASCII, as the Ü row shows. That row's literals are split because a hex escape
// swallows all hex digits after it, and the "b" of "bersicht" or the "B" of "BER" would be taken
// into the escape.
TEST(MimeForPath, ExtensionRules) {
  const struct {
    const char* path;
    // An empty string stands both for a name without an extension and for one that ends in a dot.
    const char* extension;
    const char* mime;
  } cases[] = {
      {"/home/u/REPORT.PNG", "png", "image/png"},
      {"/home/u/Bild.JpEg", "jpeg", "image/jpeg"},
      {"/home/u/notes", "", "application/octet-stream"},
      {"/home/u/.gitignore", "", "application/octet-stream"},     // a dotfile has no extension
      {"/home/u/.config.json", "json", "application/json"},       // unless it holds another dot
      {"/home/u/datei.", "", "application/octet-stream"},         // the empty extension
      {"/home/u/archiv.tar.gz", "gz", "application/gzip"},
      {"/home/u/projekt.d/README", "", "application/octet-stream"},  // a dot in a folder name is no extension
      {"/home/u/ordner.txt/", "txt", "text/plain"},               // trailing separators are ignored
      {"C:\\Daten\\projekt.d\\.gitignore", "", "application/octet-stream"},  // a backslash separates as well
      {"bericht.odt", "odt", "application/octet-stream"},         // OpenDocument is not in the table
      {"programm.exe", "exe", "application/octet-stream"},
      {"/home/u/..", "", "application/octet-stream"},
      {"", "", "application/octet-stream"},
      {"/home/u/a.\xff", "\xef\xbf\xbd", "application/octet-stream"},  // invalid UTF-8 is repaired
      {"/home/u/\xc3\x9c" "bersicht.\xc3\x9c" "BER", "\xc3\xbc" "ber", "application/octet-stream"},
  };
  // Checking both functions on one path tells a wrong extension from a missing table row: for
  // "bericht.odt" the extension is found, and only the MIME lookup falls back to
  // application/octet-stream.
  for (const auto& c : cases) {
    EXPECT_EQ(lower_extension(c.path), c.extension) << c.path;
    EXPECT_EQ(mime_for_path(c.path), c.mime) << c.path;
  }
}

// The "text/" prefix is enough by itself, even with no subtype after it, while the three other
// types must match as a whole.
TEST(IsTextMime, PrefixAndThreeExactTypes) {
  for (const char* mime : {"text/plain", "text/x-c++", "text/", "application/json", "application/xml", "image/svg+xml"})
    EXPECT_TRUE(is_text_mime(mime)) << mime;
  // "Text/plain" fails because the comparison is case-sensitive; json5 and xml-dtd fail because
  // they only begin like an accepted type.
  for (const char* mime : {"application/octet-stream", "application/pdf", "image/png", "Text/plain", "application/json5",
                           "application/xml-dtd", ""})
    EXPECT_FALSE(is_text_mime(mime)) << mime;
}

// This list cannot be derived from the MIME table: exe has no row there, and svg has an image type
// but does not count as binary.
TEST(IsBinaryExtension, TheThirtyEightAndNoOthers) {
  for (const char* ext : {"png", "jpg", "jpeg", "gif", "webp", "bmp", "ico", "tiff", "tif", "avif", "pdf", "doc", "docx",
                          "xls", "xlsx", "ppt", "pptx", "zip", "tar", "gz", "gzip", "7z", "rar", "mp3", "wav", "ogg",
                          "mp4", "webm", "avi", "mov", "woff", "woff2", "ttf", "otf", "exe", "dll", "so", "dylib"})
    EXPECT_TRUE(is_binary_extension(std::string("/d/f.") + ext)) << ext;
  EXPECT_TRUE(is_binary_extension("/d/SETUP.EXE"));
  // These fail for different reasons: svg and the OpenDocument types are not listed, "/d/png" has
  // no dot, "/d/.png" is a dotfile and "/d/f." has an empty extension.
  for (const char* path : {"/d/f.svg", "/d/f.odt", "/d/f.ods", "/d/f.odp", "/d/f.txt", "/d/f.bin", "/d/png", "/d/.png", "/d/f."})
    EXPECT_FALSE(is_binary_extension(path)) << path;
}

// The office and image kinds must win over the binary list, which holds docx and png too. Only
// some image types answer as image: bmp, ico, tiff and avif stay binary although their MIME type
// begins with "image/". A name without an extension is binary, whatever the file may hold.
TEST(ReadKindForPath, HowReadFileAnswers) {
  const std::pair<const char*, ReadKind> cases[] = {
      {"/d/a.txt", ReadKind::text},      {"/d/a.svg", ReadKind::text},     {"/d/a.JSON", ReadKind::text},
      {"/d/a.docx", ReadKind::office},   {"/d/a.XLSX", ReadKind::office},  {"/d/a.pptx", ReadKind::office},
      {"/d/a.odt", ReadKind::office},    {"/d/a.ods", ReadKind::office},   {"/d/a.odp", ReadKind::office},
      {"/d/a.png", ReadKind::image},     {"/d/a.JPG", ReadKind::image},    {"/d/a.gif", ReadKind::image},
      {"/d/a.webp", ReadKind::image},    {"/d/a.bmp", ReadKind::binary},   {"/d/a.ico", ReadKind::binary},
      {"/d/a.tiff", ReadKind::binary},   {"/d/a.avif", ReadKind::binary},  {"/d/a.doc", ReadKind::binary},
      {"/d/a.pdf", ReadKind::binary},    {"/d/notes", ReadKind::binary},   {"/d/.gitignore", ReadKind::binary},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(read_kind_for_path(path), kind) << path;
}

}  // namespace
}  // namespace tarvo::files
