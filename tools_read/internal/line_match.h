// The line matching of search_in_files: which lines of a text contain the search text
// once both are lower-cased with the full Unicode mapping, and the snippet shown for such
// a line. Lower-casing every line through ICU is what a search would spend its time on,
// so the matcher lower-cases ASCII bytes itself and calls ICU only where a line's
// non-ASCII characters could change the answer; the lines it reports are exactly those
// the plain rule gives (a test compares both on generated texts).
//
// Why the shortcut is exact: an ASCII character lower-cases to its ASCII lower case, and
// the only non-ASCII characters whose lower case holds ASCII bytes are U+0130 (to
// "i\u0307") and U+212A KELVIN SIGN (to "k"). So an ASCII search text is found in the
// lower case of a line exactly where it is found in the line with only its ASCII letters
// lowered, unless the line holds one of those two characters and the search text an "i"
// or a "k".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarvo::tools_read::internal {

// Lines end at "\n"; a "\r" right before it belongs to the line end; a final "\n" starts
// no further line, and an empty text has none. Numbers count from 1.
class LineMatcher {
 public:
  // `needle` is the search text, already lower-cased (core::to_lower).
  explicit LineMatcher(std::string needle);

  const std::string& needle() const { return needle_; }

  // Calls on_hit(number, line) for each line of `text` (well-formed UTF-8) whose lower
  // case contains the needle, in order, until on_hit returns false. An empty needle is in
  // every line; one holding "\n" in none.
  void scan(std::string_view text, const std::function<bool(uint64_t number, std::string_view line)>& on_hit);

 private:
  void scan_lowered(std::string_view text, const std::function<bool(uint64_t, std::string_view)>& on_hit);
  void scan_by_line(std::string_view text, const std::function<bool(uint64_t, std::string_view)>& on_hit);

  // The first occurrence of the needle in lowered_[from, end), or npos.
  size_t find_lowered(size_t from, size_t end) const;

  std::string needle_;
  size_t rare_ = 0;  // where the needle's least common byte stands
  bool needle_ascii_ = true;
  bool needle_has_i_or_k_ = false;
  std::string lowered_;  // the text with its ASCII letters lowered (ASCII needles); kept for the next file
};

// The snippet of a matching line: the line without Unicode white space at both ends when
// that has at most 200 bytes; otherwise a window from 80 bytes before the first
// occurrence of the needle in the trimmed line's lower case to 80 bytes after its end,
// widened to character boundaries, with "..." before it when the occurrence starts at
// byte 81 or later and after it when the occurrence's end plus 80 lies before the line's
// end. When the needle is not in the trimmed line's lower case, or lower-casing changed
// the line's byte length, the trimmed line cut to 200 bytes at a character boundary
// followed by "...".
std::string hit_snippet(std::string_view line, std::string_view needle);

}  // namespace tarvo::tools_read::internal
