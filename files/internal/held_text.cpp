/*
 * Counts every byte of a text but stores only its start, keeping the white space at both ends in
 * counters as pieces arrive. While blank_ holds, white space counts as leading; the first other
 * character ends that for good. take_trimmed empties everything, so trimmed_length must be asked
 * before it.
 */
#include "files/internal/held_text.h"

#include <cassert>

#include "core/unicode.h"

namespace tarvo::files::internal {
namespace {

// The bytes of White_Space characters at the end of `text` (whole characters).
size_t white_space_suffix(std::string_view text) {
  size_t end = text.size();
  while (end > 0) {
    size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    size_t pos = start;
    char32_t cp = core::next_code_point(text, pos);
    if (pos != end || !core::is_white_space(cp)) break;
    end = start;
  }
  return text.size() - end;
}

}  // namespace

void HeldText::hold(std::string& into, std::string_view bytes) const {
  if (into.size() < keep_) into.append(bytes.substr(0, keep_ - into.size()));
}

void HeldText::add(std::string_view piece) {
  if (piece.empty()) return;
  if (nested_) hold(head_, piece);
  if (blank_) {
    std::string_view rest = core::trim_white_space(piece);
    if (rest.empty()) {
      leading_ += piece.size();
    } else {
      const size_t lead = static_cast<size_t>(rest.data() - piece.data());
      leading_ += lead;
      blank_ = false;
      hold(trimmed_head_, piece.substr(lead));
    }
  } else {
    hold(trimmed_head_, piece);
  }
  length_ += piece.size();
  const size_t suffix = white_space_suffix(piece);
  // An all-blank piece extends the run: "a " then two spaces gives 1 + 2 = 3, and a following "b"
  // resets it to 0.
  trailing_ = suffix == piece.size() ? trailing_ + suffix : suffix;
}

void HeldText::add(const HeldText& other) {
  assert(other.nested_);
  if (other.length_ == 0) return;
  if (nested_) hold(head_, other.head_);
  if (blank_) {
    if (other.blank_) {
      leading_ += other.length_;
    } else {
      leading_ += other.leading_;
      blank_ = false;
      hold(trimmed_head_, other.trimmed_head_);
    }
  } else {
    // Text has already begun here, so the other's leading white space is interior and must be
    // kept.
    hold(trimmed_head_, other.head_);
  }
  length_ += other.length_;
  trailing_ = other.blank_ ? trailing_ + other.length_ : other.trailing_;
}

void HeldText::clear() {
  head_.clear();
  trimmed_head_.clear();
  length_ = leading_ = trailing_ = 0;
  blank_ = true;
}

// In a blank text both counters equal length_, so subtracting them would wrap below zero.
uint64_t HeldText::trimmed_length() const { return blank_ ? 0 : length_ - leading_ - trailing_; }

std::string HeldText::take_trimmed() {
  std::string text = std::move(trimmed_head_);
  // The held start can include trailing white space: " ab  " holds "ab  ", cut to 5 - 1 - 2 = 2
  // bytes.
  if (text.size() > trimmed_length()) text.resize(static_cast<size_t>(trimmed_length()));
  clear();
  return text;
}

}  // namespace tarvo::files::internal
