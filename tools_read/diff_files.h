// The diff_files tool: compares two shared files. Identical bytes are reported as such,
// a first file whose type is not text is compared by size, text files of up to 1,000
// lines each get a line diff (a longest-common-subsequence table) printed as hunks with
// context lines and a summary, and larger ones a rough count of the lines found on one
// side only. Both files are reached only through the safe open, like read_file: each must
// lie in an active shared item and not be red, as written and where it really lies, so
// the tool can neither show lines of a file outside the shares nor tell whether some
// other path exists. Nothing is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_read {

// Files with more lines than this get the rough count instead of the line diff.
inline constexpr size_t kDiffLineLimit = 1000;
// An answer longer than this is cut at a character boundary.
inline constexpr size_t kDiffAnswerLimit = 50'000;

// Arguments: "path_a" and "path_b" (texts, percent escapes decoded), "context_lines" (a
// non-negative integer, default 3; anything else counts as absent, no upper bound).
// The answers, checked in this order for A, then for B:
//   error -32602 "Parameter 'path_a' fehlt" / "Parameter 'path_b' fehlt"
//   error -32002 (the snapshot's text)
//   "⚠ Zugriff verweigert (rot) auf Datei A: {path}"     red as written or where it lies
//   "⚠ Datei A nicht in aktivem Tarvo-Ordner: {path}"    outside every active item
//   error -32001 "Datei A nicht gefunden: {path}"         nothing there ("No such file or
//                                                          directory", "Not a directory")
//   error -32004 "Lesefehler A: {}" with the text of files::retry_file_operation
//     for the operation word "read" (a folder: "read fehlgeschlagen: Is a directory\n
//     Pfad: {path}"); files held by another program are tried five times.
// (B the same with "B".) Both are counted first (lines and bytes, a block at a time).
// When both have at most kDiffLineLimit lines, both are read whole and compared by
// diff_contents. Otherwise neither is held: the answers of diff_contents for equal bytes,
// a binary A and files too large are built from block-wise reading, and the rough counts
// from a tally of line hashes that holds at most one line of text (its size grows with
// the distinct lines, up to about a million, then stays fixed); a read failing then is
// -32004 "Lesefehler {A|B}: " with the retry's text.
mcp::ToolOutcome handle_diff_files(const mcp::CallRecord& call);

// The comparison of two contents, named by their paths:
//   equal bytes: "Dateien sind identisch.\n  A: {name} ({n} Bytes)\n  B: {name} ({n} Bytes)";
//   A's type not text (mime_for_path, is_text_mime; B's type is not looked at):
//     "Binaerdateien unterscheiden sich.\n  A: {name} ({n} Bytes)\n  B: {name} ({n} Bytes)\n
//     Groessendifferenz: {|difference|} Bytes";
//   either side over kDiffLineLimit lines: "Dateien zu gross fuer zeilenweisen Diff
//     (Limit: 1000 Zeilen).\n  A: {name} ({n} Zeilen)\n  B: {name} ({n} Zeilen)\n  Nur in
//     A: ~{n} Zeilen\n  Nur in B: ~{n} Zeilen" (per distinct line, the excess of its count
//     on one side over the other, summed);
//   otherwise "--- {name A}\n+++ {name B}\n", each hunk "\n@@ Zeile A:{a} / B:{b} @@\n"
//     with its lines "-{}\n", "+{}\n", " {}\n" (every changed line with `context` unchanged
//     lines around it), and "\nZusammenfassung: {r} Zeile(n) entfernt, {a} Zeile(n)
//     hinzugefuegt"; a text over kDiffAnswerLimit bytes is cut at a character boundary
//     and ends "\n\n[... Diff abgeschnitten (> 50 KB)]".
// Lines: the content as UTF-8 with ill-formed sequences replaced by U+FFFD, cut at "\n",
// a "\r" before it dropped, no empty line after a final "\n"; compared as exact texts.
// Names: the last path component, or the whole path when that is empty. Time and memory
// are linear in the bytes plus the line counts' product, whatever the lines' lengths.
std::string diff_contents(const std::string& path_a, std::string_view a, const std::string& path_b,
                          std::string_view b, uint64_t context);

}  // namespace tarvo::tools_read
