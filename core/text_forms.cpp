// Texts for people and logs: cut, size, local date and time, bearer masking.
#include "core/text_forms.h"

#include <cstdio>
#include <ctime>

#include <fmt/format.h>

#include "core/unicode.h"

namespace tarvo::core {

std::string cut_at_char_boundary(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  size_t end = max_bytes;
  // A UTF-8 continuation byte (10xxxxxx) never starts a character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

std::string format_size(uint64_t bytes) {
  if (bytes == 0) return "--";
  if (bytes < 1024) return fmt::format("{} B", bytes);
  // snprintf, because its fixed-point rounding (exact binary value, halves to even) is the
  // rounding these texts have always shown.
  const char* format;
  double value = static_cast<double>(bytes);
  if (bytes < 1024ULL * 1024) {
    format = "%.0f KB";
    value *= 1.0 / 1024;
  } else if (bytes < 1024ULL * 1024 * 1024) {
    format = "%.1f MB";
    value *= 1.0 / (1024.0 * 1024);
  } else {
    format = "%.1f GB";
    value *= 1.0 / (1024.0 * 1024 * 1024);
  }
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, format, value);
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string format_local_datetime(std::chrono::system_clock::time_point time) {
  // floor, not a cast: half a second before 1970 still lies in 1969.
  return format_local_datetime(std::chrono::floor<std::chrono::seconds>(time));
}

std::string format_local_datetime(std::chrono::sys_seconds time) {
  std::time_t seconds = static_cast<std::time_t>(time.time_since_epoch().count());
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return "";
  return fmt::format("{:02}.{:02}.{:04} {:02}:{:02}", local.tm_mday, local.tm_mon + 1,
                     static_cast<int64_t>(local.tm_year) + 1900, local.tm_hour, local.tm_min);
}

std::string format_log_timestamp(std::chrono::sys_seconds time) {
  std::time_t seconds = static_cast<std::time_t>(time.time_since_epoch().count());
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return "";
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<int64_t>(local.tm_year) + 1900,
                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

namespace {

// "bearer " compared without regard to ASCII letter case; no other character has a
// lower-case form among these letters, so full Unicode case mapping would find the same.
bool is_bearer_at(std::string_view text, size_t pos) {
  constexpr std::string_view kWord = "bearer ";
  if (text.size() - pos < kWord.size()) return false;
  for (size_t i = 0; i < kWord.size(); ++i) {
    char c = text[pos + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kWord[i]) return false;
  }
  return true;
}

bool ends_token(char32_t cp) {
  switch (cp) {
    case ',': case ';': case '"': case '\'': case '\\': case ')': case ']': case '}':
      return true;
    default:
      return is_white_space(cp);
  }
}

}  // namespace

std::string redact_secrets(std::string_view text) {
  constexpr size_t kWordLength = 7;  // "bearer "
  constexpr size_t kShortestSecret = 8;
  std::string out;
  size_t copied = 0;  // text before this position is already in `out`
  size_t pos = 0;
  while (pos < text.size()) {
    if (!is_bearer_at(text, pos)) {
      ++pos;
      continue;
    }
    size_t start = pos + kWordLength;
    size_t end = start;
    while (end < text.size()) {
      size_t next = end;
      if (ends_token(next_code_point(text, next))) break;
      end = next;
    }
    if (end - start >= kShortestSecret) {
      out.append(text.substr(copied, start - copied));
      out += "[REDACTED_BEARER]";
      copied = end;
      pos = end;
    } else {
      // A short token may itself be the word of a following "bearer <secret>".
      pos = start;
    }
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace tarvo::core
