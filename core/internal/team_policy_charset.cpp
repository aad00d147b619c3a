/*
 * Picks an encoding for a body and converts the body to UTF-8. decode_http_body looks at the
 * leading bytes first; without a mark, charset_parameter cuts the label out of Content-Type,
 * encoding_for_label turns it into a name from kLabels, and decode_as chooses the decoder by that
 * name. Three names are decoded without ICU, the others go through decode_with_icu, whose failure
 * leads back to UTF-8. A missing or unknown label is an ordinary outcome, passed on as an empty
 * optional. Each ICU conversion opens and closes its own converter, so calls share no converter
 * state.
 */
#include "core/internal/team_policy_charset.h"

#include <memory>
#include <utility>

#include "core/icu_library.h"
#include "platform/plain_text.h"
#include "platform/utf8.h"

namespace tarvo::core::internal {
namespace {

// One row of the label table. Labels stand in lower case because encoding_for_label compares its
// lower-cased key exactly; a row with a capital letter in `label` would never match. Encoding
// names keep their own case, and decode_as compares them exactly too.
struct Label {
  std::string_view label;
  std::string_view encoding;
};

// Every label of the standard, by encoding.
constexpr Label kLabels[] = {
    {"unicode-1-1-utf-8", "UTF-8"}, {"unicode11utf8", "UTF-8"}, {"unicode20utf8", "UTF-8"},
    {"utf-8", "UTF-8"}, {"utf8", "UTF-8"}, {"x-unicode20utf8", "UTF-8"},
    {"866", "IBM866"}, {"cp866", "IBM866"}, {"csibm866", "IBM866"}, {"ibm866", "IBM866"},
    {"csisolatin2", "ISO-8859-2"}, {"iso-8859-2", "ISO-8859-2"}, {"iso-ir-101", "ISO-8859-2"},
    {"iso8859-2", "ISO-8859-2"}, {"iso88592", "ISO-8859-2"}, {"iso_8859-2", "ISO-8859-2"},
    {"iso_8859-2:1987", "ISO-8859-2"}, {"l2", "ISO-8859-2"}, {"latin2", "ISO-8859-2"},
    {"csisolatin3", "ISO-8859-3"}, {"iso-8859-3", "ISO-8859-3"}, {"iso-ir-109", "ISO-8859-3"},
    {"iso8859-3", "ISO-8859-3"}, {"iso88593", "ISO-8859-3"}, {"iso_8859-3", "ISO-8859-3"},
    {"iso_8859-3:1988", "ISO-8859-3"}, {"l3", "ISO-8859-3"}, {"latin3", "ISO-8859-3"},
    {"csisolatin4", "ISO-8859-4"}, {"iso-8859-4", "ISO-8859-4"}, {"iso-ir-110", "ISO-8859-4"},
    {"iso8859-4", "ISO-8859-4"}, {"iso88594", "ISO-8859-4"}, {"iso_8859-4", "ISO-8859-4"},
    {"iso_8859-4:1988", "ISO-8859-4"}, {"l4", "ISO-8859-4"}, {"latin4", "ISO-8859-4"},
    {"csisolatincyrillic", "ISO-8859-5"}, {"cyrillic", "ISO-8859-5"}, {"iso-8859-5", "ISO-8859-5"},
    {"iso-ir-144", "ISO-8859-5"}, {"iso8859-5", "ISO-8859-5"}, {"iso88595", "ISO-8859-5"},
    {"iso_8859-5", "ISO-8859-5"}, {"iso_8859-5:1988", "ISO-8859-5"},
    {"arabic", "ISO-8859-6"}, {"asmo-708", "ISO-8859-6"}, {"csiso88596e", "ISO-8859-6"},
    {"csiso88596i", "ISO-8859-6"}, {"csisolatinarabic", "ISO-8859-6"}, {"ecma-114", "ISO-8859-6"},
    {"iso-8859-6", "ISO-8859-6"}, {"iso-8859-6-e", "ISO-8859-6"}, {"iso-8859-6-i", "ISO-8859-6"},
    {"iso-ir-127", "ISO-8859-6"}, {"iso8859-6", "ISO-8859-6"}, {"iso88596", "ISO-8859-6"},
    {"iso_8859-6", "ISO-8859-6"}, {"iso_8859-6:1987", "ISO-8859-6"},
    {"csisolatingreek", "ISO-8859-7"}, {"ecma-118", "ISO-8859-7"}, {"elot_928", "ISO-8859-7"},
    {"greek", "ISO-8859-7"}, {"greek8", "ISO-8859-7"}, {"iso-8859-7", "ISO-8859-7"},
    {"iso-ir-126", "ISO-8859-7"}, {"iso8859-7", "ISO-8859-7"}, {"iso88597", "ISO-8859-7"},
    {"iso_8859-7", "ISO-8859-7"}, {"iso_8859-7:1987", "ISO-8859-7"}, {"sun_eu_greek", "ISO-8859-7"},
    {"csiso88598e", "ISO-8859-8"}, {"csisolatinhebrew", "ISO-8859-8"}, {"hebrew", "ISO-8859-8"},
    {"iso-8859-8", "ISO-8859-8"}, {"iso-8859-8-e", "ISO-8859-8"}, {"iso-ir-138", "ISO-8859-8"},
    {"iso8859-8", "ISO-8859-8"}, {"iso88598", "ISO-8859-8"}, {"iso_8859-8", "ISO-8859-8"},
    {"iso_8859-8:1988", "ISO-8859-8"}, {"visual", "ISO-8859-8"},
    {"csiso88598i", "ISO-8859-8-I"}, {"iso-8859-8-i", "ISO-8859-8-I"}, {"logical", "ISO-8859-8-I"},
    {"csisolatin6", "ISO-8859-10"}, {"iso-8859-10", "ISO-8859-10"}, {"iso-ir-157", "ISO-8859-10"},
    {"iso8859-10", "ISO-8859-10"}, {"iso885910", "ISO-8859-10"}, {"l6", "ISO-8859-10"},
    {"latin6", "ISO-8859-10"},
    {"iso-8859-13", "ISO-8859-13"}, {"iso8859-13", "ISO-8859-13"}, {"iso885913", "ISO-8859-13"},
    {"iso-8859-14", "ISO-8859-14"}, {"iso8859-14", "ISO-8859-14"}, {"iso885914", "ISO-8859-14"},
    {"csisolatin9", "ISO-8859-15"}, {"iso-8859-15", "ISO-8859-15"}, {"iso8859-15", "ISO-8859-15"},
    {"iso885915", "ISO-8859-15"}, {"iso_8859-15", "ISO-8859-15"}, {"l9", "ISO-8859-15"},
    {"iso-8859-16", "ISO-8859-16"},
    {"cskoi8r", "KOI8-R"}, {"koi", "KOI8-R"}, {"koi8", "KOI8-R"}, {"koi8-r", "KOI8-R"}, {"koi8_r", "KOI8-R"},
    {"koi8-ru", "KOI8-U"}, {"koi8-u", "KOI8-U"},
    {"csmacintosh", "macintosh"}, {"mac", "macintosh"}, {"macintosh", "macintosh"}, {"x-mac-roman", "macintosh"},
    {"dos-874", "windows-874"}, {"iso-8859-11", "windows-874"}, {"iso8859-11", "windows-874"},
    {"iso885911", "windows-874"}, {"tis-620", "windows-874"}, {"windows-874", "windows-874"},
    {"cp1250", "windows-1250"}, {"windows-1250", "windows-1250"}, {"x-cp1250", "windows-1250"},
    {"cp1251", "windows-1251"}, {"windows-1251", "windows-1251"}, {"x-cp1251", "windows-1251"},
    {"ansi_x3.4-1968", "windows-1252"}, {"ascii", "windows-1252"}, {"cp1252", "windows-1252"},
    {"cp819", "windows-1252"}, {"csisolatin1", "windows-1252"}, {"ibm819", "windows-1252"},
    {"iso-8859-1", "windows-1252"}, {"iso-ir-100", "windows-1252"}, {"iso8859-1", "windows-1252"},
    {"iso88591", "windows-1252"}, {"iso_8859-1", "windows-1252"}, {"iso_8859-1:1987", "windows-1252"},
    {"l1", "windows-1252"}, {"latin1", "windows-1252"}, {"us-ascii", "windows-1252"},
    {"windows-1252", "windows-1252"}, {"x-cp1252", "windows-1252"},
    {"cp1253", "windows-1253"}, {"windows-1253", "windows-1253"}, {"x-cp1253", "windows-1253"},
    {"cp1254", "windows-1254"}, {"csisolatin5", "windows-1254"}, {"iso-8859-9", "windows-1254"},
    {"iso-ir-148", "windows-1254"}, {"iso8859-9", "windows-1254"}, {"iso88599", "windows-1254"},
    {"iso_8859-9", "windows-1254"}, {"iso_8859-9:1989", "windows-1254"}, {"l5", "windows-1254"},
    {"latin5", "windows-1254"}, {"windows-1254", "windows-1254"}, {"x-cp1254", "windows-1254"},
    {"cp1255", "windows-1255"}, {"windows-1255", "windows-1255"}, {"x-cp1255", "windows-1255"},
    {"cp1256", "windows-1256"}, {"windows-1256", "windows-1256"}, {"x-cp1256", "windows-1256"},
    {"cp1257", "windows-1257"}, {"windows-1257", "windows-1257"}, {"x-cp1257", "windows-1257"},
    {"cp1258", "windows-1258"}, {"windows-1258", "windows-1258"}, {"x-cp1258", "windows-1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic"}, {"x-mac-ukrainian", "x-mac-cyrillic"},
    {"chinese", "GBK"}, {"csgb2312", "GBK"}, {"csiso58gb231280", "GBK"}, {"gb2312", "GBK"},
    {"gb_2312", "GBK"}, {"gb_2312-80", "GBK"}, {"gbk", "GBK"}, {"iso-ir-58", "GBK"}, {"x-gbk", "GBK"},
    {"gb18030", "gb18030"},
    {"big5", "Big5"}, {"big5-hkscs", "Big5"}, {"cn-big5", "Big5"}, {"csbig5", "Big5"}, {"x-x-big5", "Big5"},
    {"cseucpkdfmtjapanese", "EUC-JP"}, {"euc-jp", "EUC-JP"}, {"x-euc-jp", "EUC-JP"},
    {"csiso2022jp", "ISO-2022-JP"}, {"iso-2022-jp", "ISO-2022-JP"},
    {"csshiftjis", "Shift_JIS"}, {"ms932", "Shift_JIS"}, {"ms_kanji", "Shift_JIS"},
    {"shift-jis", "Shift_JIS"}, {"shift_jis", "Shift_JIS"}, {"sjis", "Shift_JIS"},
    {"windows-31j", "Shift_JIS"}, {"x-sjis", "Shift_JIS"},
    {"cseuckr", "EUC-KR"}, {"csksc56011987", "EUC-KR"}, {"euc-kr", "EUC-KR"}, {"iso-ir-149", "EUC-KR"},
    {"korean", "EUC-KR"}, {"ks_c_5601-1987", "EUC-KR"}, {"ks_c_5601-1989", "EUC-KR"},
    {"ksc5601", "EUC-KR"}, {"ksc_5601", "EUC-KR"}, {"windows-949", "EUC-KR"},
    {"csiso2022kr", "replacement"}, {"hz-gb-2312", "replacement"}, {"iso-2022-cn", "replacement"},
    {"iso-2022-cn-ext", "replacement"}, {"iso-2022-kr", "replacement"}, {"replacement", "replacement"},
    {"unicodefffe", "UTF-16BE"}, {"utf-16be", "UTF-16BE"},
    {"csunicode", "UTF-16LE"}, {"iso-10646-ucs-2", "UTF-16LE"}, {"ucs-2", "UTF-16LE"},
    {"unicode", "UTF-16LE"}, {"unicode-1-1", "UTF-16LE"}, {"unicodefeff", "UTF-16LE"},
    {"utf-16", "UTF-16LE"}, {"utf-16le", "UTF-16LE"},
    {"x-user-defined", "x-user-defined"},
};

// The ICU converter for each encoding whose ICU name differs from the standard's. The
// standard's GBK decoder is its gb18030 decoder, its Big5 is Big5-HKSCS, its Shift_JIS
// is Microsoft's, and its EUC-KR is Windows' extension of it.
constexpr std::pair<std::string_view, const char*> kIcuNames[] = {
    {"ISO-8859-8-I", "ISO-8859-8"}, {"GBK", "gb18030"},         {"Big5", "Big5-HKSCS"},
    {"Shift_JIS", "windows-31j"},  {"EUC-KR", "windows-949"},
};

// U+FFFD as UTF-8 bytes, for decode_as; the ICU callback writes the same character as a UTF-16
// unit.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// This set and the next differ in the form feed: it is trimmed from around a label, but inside a
// Content-Type value it stays part of the text.
bool is_ascii_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool is_http_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The result is a view into the caller's bytes, so it lives no longer than they do; a text of
// nothing but white space gives an empty view.
std::string_view trim(std::string_view text, bool (*white)(char)) {
  while (!text.empty() && white(text.front())) text.remove_prefix(1);
  while (!text.empty() && white(text.back())) text.remove_suffix(1);
  return text;
}

// The token code points of HTTP: what type, subtype and parameter names consist of.
bool is_token(std::string_view text) {
  // The separators '/', ';', '=', the double quote and the space are not in the set, nor is a byte
  // above ASCII, so "text /html" fails at its type.
  constexpr std::string_view kExtra = "!#$%&'*+-.^_`|~";
  if (text.empty()) return false;
  for (char c : text) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum && kExtra.find(c) == std::string_view::npos) return false;
  }
  return true;
}

// Handles code points up to U+FFFF only, in at most three bytes. That is enough for its one
// caller, which passes U+F780 to U+F7FF; U+F780, for example, gives EF 9E 80.
std::string encode_utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// ICU's own substitution gives U+001A for some single-byte converters; the standard
// always gives U+FFFD.
void substitute_replacement_character(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                      UConverterCallbackReason reason, UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
  static const UChar kReplacement = 0xFFFD;
  *error = U_ZERO_ERROR;
  // ICU enters the callback with the error already set, and clearing it first is what lets the
  // conversion go on after the bad bytes. The write reports through the same variable, so a full
  // target buffer still reaches the caller, which the measuring pass in decode_with_icu relies on.
  icu_library().ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, error);
}

// Lets unique_ptr close the converter on each early return of decode_with_icu; it is not called
// for a null pointer.
struct ConverterCloser {
  void operator()(UConverter* converter) const { icu_library().ucnv_close(converter); }
};

// Converts in two stages, bytes to UTF-16 and UTF-16 to UTF-8, and runs each stage twice: once
// without a buffer to learn the length, once into a buffer of just that size. The byte E9 in
// windows-1252 gives one UTF-16 unit, then the two bytes C3 A9. An empty result means that ICU
// reported a failure, not that the input was malformed, since the callback replaces malformed
// input.
std::optional<std::string> decode_with_icu(std::string_view bytes, const char* icu_name) {
  UErrorCode error = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(icu_library().ucnv_open(icu_name, &error));
  // ICU's warnings are negative and do not count as failures, so a converter opened with a warning
  // is still used.
  if (U_FAILURE(error) || !converter) return std::nullopt;
  icu_library().ucnv_setToUCallBack(converter.get(), substitute_replacement_character, nullptr, nullptr, nullptr, &error);
  if (U_FAILURE(error)) return std::nullopt;

  // Preflight for the length, then convert; ucnv_toUChars resets and flushes each time.
  const int32_t size = static_cast<int32_t>(bytes.size());
  // With no target, ICU returns the needed length and reports U_BUFFER_OVERFLOW_ERROR. Here that
  // is the expected outcome, so the next line lets it through although U_FAILURE is true for it.
  int32_t length = icu_library().ucnv_toUChars(converter.get(), nullptr, 0, bytes.data(), size, &error);
  if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error)) return std::nullopt;
  std::u16string units(static_cast<size_t>(length), u'\0');
  // ICU functions return at once when they are given a failed error code, so the overflow from
  // measuring must be cleared before the real pass.
  error = U_ZERO_ERROR;
  // The capacity is exactly the length, which leaves no room for ICU's terminating NUL; it reports
  // that as a warning, and the string keeps its own terminator.
  icu_library().ucnv_toUChars(converter.get(), units.data(), length, bytes.data(), size, &error);
  if (U_FAILURE(error) && error != U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;

  error = U_ZERO_ERROR;
  int32_t utf8_length = 0;
  // The variant with a substitute turns an unpaired surrogate into U+FFFD, where plain u_strToUTF8
  // would fail the whole text. The length comes back through utf8_length and counts bytes, not
  // UTF-16 units.
  icu_library().u_strToUTF8WithSub(nullptr, 0, &utf8_length, units.data(), length, 0xFFFD, nullptr, &error);
  if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error)) return std::nullopt;
  std::string out(static_cast<size_t>(utf8_length), '\0');
  error = U_ZERO_ERROR;
  icu_library().u_strToUTF8WithSub(out.data(), utf8_length, nullptr, units.data(), length, 0xFFFD, nullptr, &error);
  if (U_FAILURE(error) && error != U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;
  return out;
}

// Expects an encoding name as kLabels spells it, not a label: "utf8" would miss the first test and
// go to ICU. It does not look for a byte-order mark; decode_http_body has removed one by then.
std::string decode_as(std::string_view bytes, std::string_view encoding) {
  if (encoding == "UTF-8") return platform::to_valid_utf8(bytes);
  // However long the body is, none of its content is passed on; a body labelled "hz-gb-2312"
  // becomes a single U+FFFD.
  if (encoding == "replacement") return bytes.empty() ? std::string() : std::string(kReplacementCharacter);
  if (encoding == "x-user-defined") {
    std::string out;
    // Bytes 80 to FF map in order to U+F780 to U+F7FF. The loop variable must be unsigned, or on
    // platforms with signed char the high bytes would be negative and pass the ASCII test.
    for (unsigned char b : bytes) out += b < 0x80 ? std::string(1, static_cast<char>(b)) : encode_utf8(0xF780 + b - 0x80);
    return out;
  }
  // Names without a row in kIcuNames go to ICU unchanged. The copy also supplies the terminating
  // NUL that ucnv_open needs and a string_view does not promise.
  std::string icu_name(encoding);
  for (const auto& [name, icu] : kIcuNames) {
    if (name == encoding) icu_name = icu;
  }
  if (auto decoded = decode_with_icu(bytes, icu_name.c_str())) return std::move(*decoded);
  // This ICU build lacks the converter (ISO-8859-16, for one): UTF-8 is the standard's
  // own fallback for what it cannot name.
  return platform::to_valid_utf8(bytes);
}

}  // namespace

// Only the ends are trimmed, so "utf 8" finds nothing. The returned view points into the constant
// table and stays valid after `label` is gone.
std::optional<std::string_view> encoding_for_label(std::string_view label) {
  const std::string key = platform::ascii_lower(std::string(trim(label, is_ascii_white_space)));
  for (const Label& entry : kLabels) {
    if (entry.label == key) return entry.encoding;
  }
  return std::nullopt;
}

// Consumes the value from the front through `rest`: type, subtype, then one parameter per round.
// For text/html; charset="utf-8" the rounds start at ";", read the name up to "=", and return
// utf-8 without its quotes.
std::optional<std::string> charset_parameter(std::string_view content_type) {
  std::string_view rest = trim(content_type, is_http_white_space);
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos || !is_token(rest.substr(0, slash))) return std::nullopt;
  rest.remove_prefix(slash + 1);
  size_t semicolon = rest.find(';');
  // Without a semicolon the count is npos and the subtype runs to the end; it is checked before
  // the missing parameters are noticed, though both give nothing.
  std::string_view subtype = trim(rest.substr(0, semicolon), is_http_white_space);
  if (!is_token(subtype)) return std::nullopt;
  if (semicolon == std::string_view::npos) return std::nullopt;
  // The semicolon itself stays in front: each round of the loop below starts with `rest` at a ';'
  // and removes it first. Every path that goes round again must leave `rest` there or empty.
  rest.remove_prefix(semicolon);

  while (!rest.empty()) {
    rest.remove_prefix(1);  // ';'
    while (!rest.empty() && is_http_white_space(rest.front())) rest.remove_prefix(1);
    size_t end = rest.find_first_of(";=");
    // The name is not trimmed before the '=', so "charset =utf-8" yields the name "charset " with
    // a space, which does not match.
    std::string name = platform::ascii_lower(std::string(rest.substr(0, end)));
    // The text ended inside a name, so there is no value and nothing further to read.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
    // A name without '=' is skipped; `rest` already stands at the next ';', as the loop needs.
    if (rest.front() == ';') continue;
    rest.remove_prefix(1);  // '='

    std::string value;
    // Quotes allow a ';' inside the value: "a;b" in quotes is one value, while unquoted it would
    // end at the semicolon.
    if (!rest.empty() && rest.front() == '"') {
      rest.remove_prefix(1);
      while (!rest.empty() && rest.front() != '"') {
        // Drops the backslash and keeps the character after it, even a quote, which then does not
        // end the value. A backslash that is the very last character stands for itself. Without a
        // closing quote the value runs to the end of the text.
        if (rest.front() == '\\' && rest.size() > 1) rest.remove_prefix(1);
        value += rest.front();
        rest.remove_prefix(1);
      }
      // The search starts at the closing quote, so whatever stands between it and the next ';' is
      // ignored.
      size_t next = rest.find(';');
      rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
    } else {
      size_t next = rest.find(';');
      value = trim(rest.substr(0, next), is_http_white_space);
      rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
      // An empty unquoted value does not count as the first one: "charset=;charset=latin1" after
      // the type gives latin1. An empty quoted value does count and is returned as an empty
      // string.
      if (value.empty()) continue;
    }
    // The first parameter of a name counts; later ones are ignored.
    if (name == "charset") return value;
  }
  return std::nullopt;
}

// The mark wins even when Content-Type names another charset. For FF FE 41 00 the first two bytes
// are cut off and 41 00 is decoded as UTF-16LE, giving "A".
std::string decode_http_body(std::string_view body, std::string_view content_type) {
  if (body.starts_with("\xEF\xBB\xBF")) return decode_as(body.substr(3), "UTF-8");
  if (body.starts_with("\xFF\xFE")) return decode_as(body.substr(2), "UTF-16LE");
  if (body.starts_with("\xFE\xFF")) return decode_as(body.substr(2), "UTF-16BE");
  std::string_view encoding = "UTF-8";
  if (auto charset = charset_parameter(content_type)) {
    // An unknown label leaves UTF-8 in place; a later charset parameter is not tried, since
    // charset_parameter has already settled on the first.
    if (auto known = encoding_for_label(*charset)) encoding = *known;
  }
  return decode_as(body, encoding);
}

}  // namespace tarvo::core::internal
