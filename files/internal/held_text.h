// A text that is built piece by piece but held only as far as a reader of Office text
// needs it: its first bytes after leading White_Space and its length once trimmed of
// White_Space at both ends. A whole document's text, or one text element whose end is
// not yet known, then costs its start in memory and its length in a counter, however
// large the XML behind it. A held text can itself be added to another one, exactly as
// if its pieces had been added there one by one.
//
// Pieces must be whole characters (callers cut XML at ASCII patterns and between
// characters), so that White_Space at a piece's edge is judged on whole code points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvo::files::internal {

class HeldText {
 public:
  // Holds at most `keep` bytes of the start. `nested`: also holds the start as it
  // stands, leading White_Space included, which is needed to add this text to another
  // one that already has a start of its own.
  explicit HeldText(size_t keep, bool nested = true) : keep_(keep), nested_(nested) {}

  void add(std::string_view piece);
  void add(char c) { add(std::string_view(&c, 1)); }
  // Adds a nested held text as if its pieces came here one by one.
  void add(const HeldText& other);
  void clear();

  // Bytes added so far, White_Space included.
  uint64_t size() const { return length_; }
  // Bytes of the text trimmed of White_Space at both ends.
  uint64_t trimmed_length() const;
  // The first min(keep, trimmed_length()) bytes of the trimmed text; may end inside a
  // character when the cut fell there. Leaves the held text empty.
  std::string take_trimmed();

 private:
  void hold(std::string& into, std::string_view bytes) const;

  size_t keep_;
  bool nested_;
  std::string head_;           // the first bytes as added (only when nested)
  std::string trimmed_head_;   // the first bytes from the first non-White_Space on
  uint64_t length_ = 0;
  uint64_t leading_ = 0;       // White_Space bytes before the first other character
  uint64_t trailing_ = 0;      // White_Space bytes at the end
  bool blank_ = true;          // nothing but White_Space so far
};

}  // namespace tarvo::files::internal
