/*
 * Replaces text in plain strings and in the character data of XML, and checks or escapes text that
 * is to be put into XML. replace_in_character_data walks the input as alternating stretches of
 * data and markup: end_of_markup finds where each piece of markup stops, so it is copied through
 * untouched, and only the data between goes to replace_in_stretch. There the spans in References
 * rule out matches that would cut a reference in two. The functions keep no state between calls.
 */
#include "tools_change/internal/text_replace.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

#include "core/unicode.h"
#include "platform/utf8.h"

namespace tarvo::tools_change::internal {
namespace {

bool is_xml_char(char32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0x10FFFF);
}

// The length of the reference that begins with "&" at `at` when it is one XML accepts
// without a document type, else 0.
size_t reference_length(std::string_view text, size_t at) {
  const size_t semicolon = text.find(';', at);
  if (semicolon == std::string_view::npos) return 0;
  const std::string_view body = text.substr(at + 1, semicolon - at - 1);
  constexpr std::array<std::string_view, 5> kNamed = {"amp", "lt", "gt", "quot", "apos"};
  for (std::string_view name : kNamed) {
    if (body == name) return semicolon - at + 1;
  }
  if (body.size() < 2 || body[0] != '#') return 0;
  const bool hex = body[1] == 'x';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  // Eight digits keep the sum within 32 bits: the largest hexadecimal value is 0xFFFFFFFF and the
  // largest decimal one 99999999, so `value` cannot wrap round into a valid character.
  if (digits.empty() || digits.size() > 8) return 0;
  uint32_t value = 0;
  for (char c : digits) {
    uint32_t d;
    if (c >= '0' && c <= '9') {
      d = static_cast<uint32_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      d = static_cast<uint32_t>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      d = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return 0;
    }
    value = value * (hex ? 16 : 10) + d;
  }
  // A well-written number can still name a character XML forbids: "&#0;" gives 0 here, while
  // "&#x41;" gives a length of 6, counting both "&" and ";".
  return is_xml_char(value) ? semicolon - at + 1 : 0;
}

// The references of one stretch of character data, as [start, end) spans in order: each
// "&" up to its ";" (to the stretch's end when none follows).
struct References {
  explicit References(std::string_view data) {
    for (size_t amp = data.find('&'); amp != std::string_view::npos; amp = data.find('&', amp + 1)) {
      const size_t semicolon = data.find(';', amp);
      const size_t end = semicolon == std::string_view::npos ? data.size() : semicolon + 1;
      spans.push_back({amp, end});
      // The search goes on after this span, so a second "&" before the same ";" opens no span of
      // its own. The spans stay sorted and apart, which the binary search in splits relies on.
      amp = end - 1;
    }
  }
  // True when `x` lies strictly inside a reference: after its "&" and not after its ";".
  bool splits(size_t x) const {
    // Finds the last span that starts before `x`. In "a&amp;b" the span is [1, 6): positions 2 to
    // 5 split it, while 1 and 6 are its edges and may begin or end a match.
    auto after = std::upper_bound(spans.begin(), spans.end(), x,
                                  [](size_t value, const Span& span) { return value <= span.start; });
    return after != spans.begin() && x < std::prev(after)->end;
  }
  struct Span {
    size_t start;
    size_t end;
  };
  std::vector<Span> spans;
};

// Appends `data` (one stretch of character data) with the acceptable matches replaced.
size_t replace_in_stretch(std::string_view data, std::string_view search, std::string_view replacement,
                          std::string& out) {
  if (data.find(search) == std::string_view::npos) {
    out.append(data);
    return 0;
  }
  size_t count = 0;
  size_t copied = 0;
  size_t from = 0;
  const References references(data);
  while (from + search.size() <= data.size()) {
    const size_t at = data.find(search, from);
    if (at == std::string_view::npos) break;
    // Both ends are tested, so a match may hold a whole reference but not part of one. Searching
    // "a" in "a&amp;a" replaces the first and last letter and skips the one at 2. After a skip the
    // search moves on by one byte only, as an acceptable match may overlap the rejected one;
    // `copied` stays, so the skipped text is still written out later.
    if (references.splits(at) || references.splits(at + search.size())) {
      from = at + 1;
      continue;
    }
    out.append(data.substr(copied, at - copied));
    out.append(replacement);
    copied = from = at + search.size();
    ++count;
  }
  out.append(data.substr(copied));
  return count;
}

// Callers pass a `from` just after the opening mark, so that its own characters cannot count
// towards the closing one, as the dashes of a comment's start otherwise could.
size_t find_end(std::string_view xml, size_t from, std::string_view close) {
  const size_t at = xml.find(close, from);
  return at == std::string_view::npos ? std::string_view::npos : at + close.size();
}

}  // namespace

Replaced replace_all(std::string_view text, std::string_view search, std::string_view replacement) {
  Replaced result;
  // The empty search must leave here: it would be found at every position without moving `copied`
  // on, and the loop below would not end.
  if (search.empty() || text.find(search) == std::string_view::npos) {
    result.text = std::string(text);
    return result;
  }
  result.text.reserve(text.size());
  size_t copied = 0;
  // Resuming at `copied` keeps matches apart: "aa" replaced by "b" in "aaa" gives "ba" with a
  // count of 1.
  for (size_t at = text.find(search); at != std::string_view::npos; at = text.find(search, copied)) {
    result.text.append(text.substr(copied, at - copied));
    result.text.append(replacement);
    copied = at + search.size();
    ++result.count;
  }
  result.text.append(text.substr(copied));
  return result;
}

size_t end_of_markup(std::string_view xml, size_t at) {
  const std::string_view rest = xml.substr(at);
  if (rest.starts_with("<!--")) return find_end(xml, at + 4, "-->");
  if (rest.starts_with("<![CDATA[")) return find_end(xml, at + 9, "]]>");
  if (rest.starts_with("<?")) return find_end(xml, at + 2, "?>");
  // A tag, or a declaration whose internal subset in brackets may hold ">".
  char quote = 0;
  int brackets = 0;
  // A ">" ends the markup only outside quotes and brackets, so one in an attribute value or
  // between the brackets of a document type declaration is passed over. Inside quotes, brackets
  // and the other kind of quote are plain characters.
  for (size_t i = at + 1; i < xml.size(); ++i) {
    const char c = xml[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// Each stretch is searched by itself, so a text broken up by a tag is not found: "ab" does not
// match where a tag stands between "a" and "b".
Replaced replace_in_character_data(std::string_view xml, std::string_view search, std::string_view replacement) {
  Replaced result;
  // Most members do not hold the text at all: no copy then.
  if (search.empty() || xml.find(search) == std::string_view::npos) {
    result.text = std::string(xml);
    return result;
  }
  result.text.reserve(xml.size());
  size_t pos = 0;
  while (pos < xml.size()) {
    const size_t lt = xml.find('<', pos);
    const size_t data_end = lt == std::string_view::npos ? xml.size() : lt;
    result.count += replace_in_stretch(xml.substr(pos, data_end - pos), search, replacement, result.text);
    if (lt == std::string_view::npos) break;
    const size_t markup_end = end_of_markup(xml, lt);
    // Markup that never closes leaves no way to tell where data would begin again, so the rest is
    // copied unchanged; replacements made before it stay counted.
    if (markup_end == std::string_view::npos) {
      result.text.append(xml.substr(lt));
      break;
    }
    result.text.append(xml.substr(lt, markup_end - lt));
    pos = markup_end;
  }
  return result;
}

std::string escape_xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    switch (const char c = text[i]) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case '&': {
        const size_t length = reference_length(text, i);
        if (length == 0) {
          out += "&amp;";
        } else {
          out.append(text.substr(i, length));
          // The loop adds the last step itself. "&amp; & x" becomes "&amp; &amp; x": the first
          // reference is copied whole, the lone "&" is escaped.
          i += length - 1;
        }
        break;
      }
      default: out += c;
    }
  }
  return out;
}

bool is_xml_text(std::string_view text) {
  // This comes first so that the loop below decodes only valid sequences.
  if (!platform::is_valid_utf8(text)) return false;
  size_t pos = 0;
  while (pos < text.size()) {
    if (!is_xml_char(core::next_code_point(text, pos))) return false;
  }
  return true;
}

bool is_balanced_fragment(std::string_view fragment) {
  int depth = 0;
  for (size_t lt = fragment.find('<'); lt != std::string_view::npos; lt = fragment.find('<', lt)) {
    const size_t end = end_of_markup(fragment, lt);
    if (end == std::string_view::npos) return false;
    const std::string_view markup = fragment.substr(lt, end - lt);
    if (markup.starts_with("</")) {
      // The depth is tested at each end tag, not just at the end: an end tag followed by a start
      // tag would come back to 0 although the first closes something outside the fragment.
      if (--depth < 0) return false;
    } else if (!markup.starts_with("<!") && !markup.starts_with("<?") && !markup.ends_with("/>")) {
      ++depth;
    }
    lt = end;
  }
  return depth == 0;
}

}  // namespace tarvo::tools_change::internal
