/*
 * Cuts, joins, compares and prints paths as plain text. The cutting functions return views into
 * the caller's text, so a result lives no longer than that text, while join_below and shown_path
 * build new strings. shown_path copies the plain start of a path in one piece, then walks the rest
 * by code point and asks two small tests which bytes to escape.
 */
#include "core/path_text.h"

#include <fmt/format.h>

#include "core/unicode.h"

namespace tarvo::core {
namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// True for what would end or break a line of an answer, or show as nothing there.
bool breaks_a_line(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

// `at` must lie inside the text. The length is tested before the digits are read: a "%4" that ends
// the text has one character after the "%" and is no escape.
bool starts_an_escape(std::string_view text, size_t at) {
  return text[at] == '%' && at + 2 < text.size() && is_hex_digit(text[at + 1]) && is_hex_digit(text[at + 2]);
}

}  // namespace

std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

std::string_view last_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view text_before_last_slash(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::optional<std::string_view> parent_folder(std::string_view path) {
  const size_t slash = path.rfind('/');
  // "/" needs its own test: its slash stands at 0 as in "/a", and it would otherwise come out as
  // its own parent.
  if (slash == std::string_view::npos || path == "/") return std::nullopt;
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string join_below(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

bool lies_at_or_below(std::string_view path, std::string_view folder) {
  if (folder.empty() || !path.starts_with(folder)) return false;
  // The lengths are compared first, so that path[folder.size()] is read only when the path is
  // longer than the folder.
  return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

std::string shown_path(std::string_view path) {
  // Nearly every path is printable ASCII without "%"; it is shown as it is.
  size_t first = 0;
  while (first < path.size()) {
    const unsigned char c = static_cast<unsigned char>(path[first]);
    if (c < 0x20 || c >= 0x7F || c == '%') break;
    ++first;
  }
  if (first == path.size()) return std::string(path);

  std::string out(path.substr(0, first));
  auto escaped = [&out](std::string_view bytes) {
    for (unsigned char c : bytes) fmt::format_to(std::back_inserter(out), "%{:02X}", c);
  };
  for (size_t at = first; at < path.size();) {
    if (starts_an_escape(path, at)) {
      // Only the "%" is replaced; the two digits are copied by the next turns, so "a%41.txt" comes
      // out as "a%2541.txt".
      out += "%25";
      ++at;
      continue;
    }
    size_t next = at;
    const char32_t cp = next_code_point(path, next);
    const std::string_view bytes = path.substr(at, next - at);
    // An ill-formed byte is read as U+FFFD too; only the three bytes of U+FFFD are one.
    const bool ill_formed = cp == 0xFFFD && bytes != "\xEF\xBF\xBD";
    if (ill_formed || breaks_a_line(cp)) {
      escaped(bytes);
    } else {
      out += bytes;
    }
    at = next;
  }
  return out;
}

}  // namespace tarvo::core
