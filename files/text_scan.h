// Reading a text file through its opened descriptor in blocks, so that the tools that
// show part of a large text (a range of lines, a line count, the first 50,000 bytes)
// need memory for that part only. The whole file is still checked as strict UTF-8, so
// the answers are those of reading it whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/safe_open.h"

namespace tarvo::files {

// Lines end at "\n", and a "\r" right before it belongs to the line end; a last line
// without "\n" counts, a final "\n" starts no further line; an empty file has none.
struct LineScan {
  uint64_t line_count = 0;
  std::vector<std::string> lines;  // the lines with 0-based index in [first, last)
};

// Errors: "stream did not contain valid UTF-8" when any byte of the file is not part of
// well-formed UTF-8; the read's error text ("Is a directory", "Not a regular file", …).
Result<LineScan> scan_text_lines(const platform::OpenedFile& file, uint64_t first, uint64_t last);

struct TextHead {
  std::string head;    // the text itself when it has at most max_bytes bytes, else its
                       // longest prefix of at most max_bytes ending on a character boundary
  uint64_t total = 0;  // the text's length in bytes
};

// Errors as scan_text_lines.
Result<TextHead> read_text_head(const platform::OpenedFile& file, size_t max_bytes);

}  // namespace tarvo::files
