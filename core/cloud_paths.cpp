/*
 * Recognises cloud paths by their scheme and reduces them to comparison keys, the match key being
 * built from the exact one. The exact key and the dot check both walk the text after the scheme
 * segment by segment, but only the key picks its separators by provider.
 */
#include "core/cloud_paths.h"

#include <fmt/format.h>

#include <string>

#include "core/unicode.h"

namespace tarvo::core {

bool is_cloud_path(std::string_view path) {
  return path.starts_with("gdrive://") || path.starts_with("onedrive://") || path.starts_with("dropbox://");
}

std::string cloud_path_exact_key(std::string_view path) {
  if (!is_cloud_path(path)) return std::string(path);
  const size_t scheme_end = path.find("://") + 3;
  std::string key(path.substr(0, scheme_end));
  std::string_view rest = path.substr(scheme_end);
  // Dropbox and OneDrive allow no backslash in a name, so one can only be a separator to
  // them; a Drive name may hold one, and Drive's walk splits at "/" alone.
  const char* separators = path.starts_with("gdrive://") ? "/" : "/\\";
  bool first = true;
  size_t start = 0;
  // With start at the very end, the search finds nothing and end + 1 stops the loop, so an empty
  // rest yields the bare scheme.
  while (start <= rest.size()) {
    size_t end = rest.find_first_of(separators, start);
    if (end == std::string_view::npos) end = rest.size();
    if (end > start) {
      // The scheme already ends in a slash, so only later segments get one in front.
      if (!first) key += '/';
      key += rest.substr(start, end - start);
      first = false;
    }
    start = end + 1;
  }
  return key;
}

std::string cloud_path_match_key(std::string_view path) {
  if (!is_cloud_path(path)) return std::string(path);
  return caseless_key(cloud_path_exact_key(path));
}

bool cloud_path_has_dot_segment(std::string_view path) {
  const size_t scheme_end = path.find("://");
  // Text without a scheme is scanned from its first character.
  std::string_view rest = scheme_end == std::string_view::npos ? path : path.substr(scheme_end + 3);
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view segment = rest.substr(start, end - start);
    if (segment == "." || segment == "..") return true;
    start = end + 1;
  }
  return false;
}

std::string cloud_dot_segment_refusal(std::string_view path) {
  return fmt::format("Cloud-Pfad mit '.' oder '..' als Pfadteil nicht erlaubt: {}", path);
}

}  // namespace tarvo::core
