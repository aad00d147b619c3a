#include "core/internal/team_policy_members.h"

#include <set>

#include "core/json.h"

namespace tarvo::core::internal {
namespace {

// A cursor over text the JSON reader has accepted. Every step still checks what it
// expects and gives up (false) on a surprise, so a text the reader would refuse never
// makes the scanner read out of bounds.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  std::optional<std::string> top_level(std::string_view record_array) {
    skip_white_space();
    if (peek() != '{') return std::nullopt;
    std::optional<std::string> repeated;
    walk_object(
        [&](const std::string& name) -> bool {
          if (name == record_array && peek() == '[') return walk_records(repeated);
          return skip_value();
        },
        repeated);
    return repeated;
  }

 private:
  // Calls `on_value` with the cursor on each member's value; `on_value` must step over
  // it. Stops with the first repeated name in `repeated`.
  template <class OnValue>
  bool walk_object(const OnValue& on_value, std::optional<std::string>& repeated) {
    ++pos_;  // '{'
    std::set<std::string> names;
    skip_white_space();
    if (peek() == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      skip_white_space();
      std::string name;
      if (!read_name(name)) return false;
      if (!names.insert(name).second) {
        repeated = std::move(name);
        return false;
      }
      skip_white_space();
      if (peek() != ':') return false;
      ++pos_;
      skip_white_space();
      if (!on_value(name) || repeated) return false;
      skip_white_space();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() != '}') return false;
      ++pos_;
      return true;
    }
  }

  // The array of records: each object element is watched for repeated names itself.
  bool walk_records(std::optional<std::string>& repeated) {
    ++pos_;  // '['
    skip_white_space();
    if (peek() == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      skip_white_space();
      if (peek() == '{') {
        if (!walk_object([&](const std::string&) { return skip_value(); }, repeated)) return false;
      } else if (!skip_value()) {
        return false;
      }
      skip_white_space();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() != ']') return false;
      ++pos_;
      return true;
    }
  }

  // A member name with its escapes resolved, so "a" and "\u0061" are the same name.
  bool read_name(std::string& out) {
    size_t start = pos_;
    bool escaped = false;
    if (!skip_string(escaped)) return false;
    std::string_view token = text_.substr(start, pos_ - start);
    if (!escaped) {
      out.assign(token.substr(1, token.size() - 2));
      return true;
    }
    auto decoded = parse_json(token);
    if (!decoded || !decoded->is_string()) return false;
    out = decoded->get<std::string>();
    return true;
  }

  bool skip_string(bool& escaped) {
    if (peek() != '"') return false;
    ++pos_;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return true;
      if (c == '\\') {
        escaped = true;
        ++pos_;
      }
    }
    return false;
  }

  bool skip_value() {
    char c = peek();
    if (c == '"') {
      bool escaped = false;
      return skip_string(escaped);
    }
    if (c == '{' || c == '[') {
      int depth = 0;
      while (pos_ < text_.size()) {
        char d = text_[pos_];
        if (d == '"') {
          bool escaped = false;
          if (!skip_string(escaped)) return false;
          continue;
        }
        ++pos_;
        if (d == '{' || d == '[') ++depth;
        if (d == '}' || d == ']') {
          if (--depth == 0) return true;
        }
      }
      return false;
    }
    // A number or a literal: up to the next structural character or white space.
    size_t start = pos_;
    while (pos_ < text_.size() && text_.find_first_of(",]} \t\r\n", pos_) != pos_) ++pos_;
    return pos_ > start;
  }

  void skip_white_space() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return;
      ++pos_;
    }
  }

  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<std::string> repeated_record_member(std::string_view text, std::string_view record_array) {
  return Scanner(text).top_level(record_array);
}

}  // namespace tarvo::core::internal
