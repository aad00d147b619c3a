// Path forms: normal, backslash, decoded argument and "file://" address.
#include "core/path_forms.h"

#include <vector>

#include "core/path_text.h"
#include "core/unicode.h"
#include "platform/utf8.h"

namespace tarvo::core {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// True when normalize_path would give `path` back unchanged: ASCII (already NFC), no
// backslash and no "." or ".." component. Paths a walk builds are nearly always so.
bool is_plainly_normal(std::string_view path) {
  size_t part_start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    const char c = i < path.size() ? path[i] : '/';
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\\') return false;
    if (c != '/') continue;
    const std::string_view part = path.substr(part_start, i - part_start);
    if (part == "." || part == "..") return false;
    part_start = i + 1;
  }
  return true;
}

// The separators and "." and ".." of `text` folded, each name kept as given; "\" read as
// a separator or as a character of a name.
std::string folded(std::string text, bool backslash_separates) {
  if (backslash_separates) {
    for (char& c : text) {
      if (c == '\\') c = '/';
    }
  }

  std::vector<std::string_view> kept;
  std::string_view rest = text;
  while (true) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    if (part == "..") {
      if (!kept.empty() && !kept.back().empty() && kept.back() != ".." &&
          kept.back().find(':') == std::string_view::npos) {
        kept.pop_back();
      }
    } else if (part != ".") {
      kept.push_back(part);
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }

  // Only the root's own empty component is left (e.g. "/a/.."): joined that would be "".
  if (kept.size() == 1 && kept.front().empty() && text.starts_with('/')) return std::string(1, '/');

  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  return out;
}

}  // namespace

std::string normalize_path(std::string_view path) {
  if (is_plainly_normal(path)) return std::string(path);
  return folded(to_nfc(path), true);
}

std::string normalize_path_as_named(std::string_view path) {
  if (is_plainly_normal(path)) return std::string(path);
  return folded(to_nfc(path), false);
}

std::string folded_path(std::string_view path) { return folded(std::string(path), true); }

std::string folded_path_as_named(std::string_view path) { return folded(std::string(path), false); }

std::string normalize_path_here(std::string_view path) {
  return path.starts_with('/') ? normalize_path_as_named(path) : normalize_path(path);
}

std::string folded_path_here(std::string_view path) {
  return path.starts_with('/') ? folded_path_as_named(path) : folded_path(path);
}

std::string to_backslash_path(std::string_view text) {
  std::string out = to_nfc(text);
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out = percent_decode_bytes(text);
  if (!platform::is_valid_utf8(out)) return std::string(text);
  return out;
}

std::string percent_decode_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 3;
        continue;
      }
    }
    out += text[i];
    ++i;
  }
  return out;
}

std::string decode_path_argument(std::string_view text) { return to_nfc(percent_decode(text)); }

namespace {

// Removing only "file://" leaves the "/" that starts the absolute path of "file:///...".
std::string_view without_file_scheme(std::string_view text) {
  constexpr std::string_view kScheme = "file://";
  if (text.starts_with(kScheme)) text.remove_prefix(kScheme.size());
  return text;
}

}  // namespace

std::string uri_to_path(std::string_view text) { return to_nfc(percent_decode(without_file_scheme(text))); }

std::string uri_to_path_as_written(std::string_view text) { return percent_decode_bytes(without_file_scheme(text)); }

std::string recorded_form(std::string_view path) {
  std::string form = normalize_path(path);
  std::string out;
  for (char c : form) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  return out;
}

std::string normalize_excluded_entry(std::string_view entry) {
  std::string out = to_lower(normalize_path(entry));
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

bool path_lies_at_or_below(std::string_view path, std::string_view normal_folder) {
  return is_plainly_normal(path) ? lies_at_or_below(path, normal_folder)
                                 : lies_at_or_below(normalize_path_here(path), normal_folder);
}

bool listed_file_matches(std::string_view path, std::string_view normal_folder, std::string_view name_filter) {
  if (!normal_folder.empty() && !path_lies_at_or_below(path, normal_folder)) return false;
  if (!name_filter.empty() && to_lower(last_name(path)).find(name_filter) == std::string::npos) return false;
  return true;
}

}  // namespace tarvo::core
