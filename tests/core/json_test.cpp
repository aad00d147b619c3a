// The JSON layer: the reader's error texts and positions (the exact texts clients see),
// the kinds of numbers it produces, nesting and byte-order-mark limits, the record
// reader under the JSON-RPC and policy readers, the writer's escaping, float form
// and pretty layout, and the member readers' rule that a wrong kind counts as absent.
#include "core/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/json_reader.h"
#include "tests/support/result_matchers.h"

namespace tarvo::core {
namespace {

// An input and the full error text it must give, shared by the tests of the plain parser and of
// the record reader.
struct ErrorCase {
  std::string input;
  std::string error;
};

// Positions are the line and byte column of the last character read; errors about the
// next character point at it.
TEST(ParseJsonTest, ErrorTextsAndPositions) {
  // Columns count bytes from 1, and column 0 means that nothing of the line was read. In "[1,]"
  // the error points at the bracket in column 4, the next character. In "1e99999999999" the nines
  // start at column 3; nine of them still fit 32 bits, the tenth in column 12 does not. A
  // byte-order mark is not skipped, neither before nor after the value.
  const std::vector<ErrorCase> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"True", "expected value at line 1 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,2}", "key must be a string at line 1 column 8"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      // A \u escape counts its four characters as read before judging them.
      {"\"a\\u12x4\"", "invalid escape at line 1 column 8"},
      {"\"a\\u12\"", "EOF while parsing a string at line 1 column 7"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\x\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      // A line feed inside a string is read, so the position is on the next line.
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1ex", "invalid number at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      // An exponent beyond 32 bits fails at the digit that overflows.
      {"1e99999999999", "number out of range at line 1 column 12"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"[1,\n2,\n]", "trailing comma at line 3 column 1"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{}\xEF\xBB\xBF", "trailing characters at line 1 column 3"},
      {"\"a\xFF\"", "invalid UTF-8 at line 1 column 3"},
      {"[\n\"\xC3\"]", "invalid UTF-8 at line 2 column 2"},
      {"\"\xED\xA0\x80\"", "invalid UTF-8 at line 1 column 2"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_json(c.input);
    ASSERT_FALSE(parsed.ok()) << c.input;
    EXPECT_EQ(parsed.error(), c.error) << c.input;
  }
}

// The kind is compared on its own because the written text does not tell a signed 5 from an
// unsigned one.
struct ValueCase {
  std::string input;
  std::string compact;
  Json::value_t kind;
};

TEST(ParseJsonTest, ValuesAndNumberKinds) {
  using K = Json::value_t;
  // The rows around the 64-bit limits show where the kind changes: 18446744073709551615 stays
  // unsigned, one more becomes a double and loses digits. A number too small for a double becomes
  // zero with its sign kept, while one too large is an error. With a zero in front even a huge
  // exponent is no error. The two escapes D83D and DE00 join to the one character U+1F600. Byte
  // order puts "Z" before "z", and the accented letter, whose first byte is C3, after both.
  const std::vector<ValueCase> cases = {
      {" \t\r\n null \n", "null", K::null},
      {"5", "5", K::number_unsigned},
      {"18446744073709551615", "18446744073709551615", K::number_unsigned},
      {"-5", "-5", K::number_integer},
      {"-9223372036854775808", "-9223372036854775808", K::number_integer},
      // Beyond 64 bits, and minus zero, integers become doubles.
      {"18446744073709551616", "1.8446744073709552e19", K::number_float},
      {"-9223372036854775809", "-9.223372036854776e18", K::number_float},
      {"-0", "-0.0", K::number_float},
      {"5.0", "5.0", K::number_float},
      {"1E2", "100.0", K::number_float},
      {"0.1", "0.1", K::number_float},
      {"1e-400", "0.0", K::number_float},
      {"-1e-400", "-0.0", K::number_float},
      {"0e99999999999", "0.0", K::number_float},
      {"1.7976931348623157e308", "1.7976931348623157e308", K::number_float},
      {"123456789012345678901234567890", "1.2345678901234568e29", K::number_float},
      {R"("\/\b\f\n\r\t\"\\\u00e9")", "\"/\\b\\f\\n\\r\\t\\\"\\\\\xC3\xA9\"", K::string},
      {R"("\uD83D\uDE00")", "\"\xF0\x9F\x98\x80\"", K::string},
      // A byte-order mark inside a string is just a character.
      {"\"\xEF\xBB\xBFx\"", "\"\xEF\xBB\xBFx\"", K::string},
      // A repeated member keeps its last value; members come out in byte order.
      {R"({"b":1,"a":{"x":[]},"b":2})", R"({"a":{"x":[]},"b":2})", K::object},
      {R"({"\u00e9":1,"z":2,"Z":3})", "{\"Z\":3,\"z\":2,\"\xC3\xA9\":1}", K::object},
  };
  for (const auto& c : cases) {
    auto parsed = parse_json(c.input);
    ASSERT_OK(parsed) << c.input;
    EXPECT_EQ(parsed->type(), c.kind) << c.input;
    EXPECT_EQ(to_compact_json(*parsed), c.compact) << c.input;
  }
}

// Only arrays and objects use up a level, so 127 objects around a plain 1 are accepted and an
// empty object in its place is refused.
TEST(ParseJsonTest, NestingStopsAtTheHundredTwentyEighthLevel) {
  auto nested = [](int depth, char open, char close) {
    return std::string(static_cast<size_t>(depth), open) + std::string(static_cast<size_t>(depth), close);
  };
  EXPECT_OK(parse_json(nested(127, '[', ']')));
  auto too_deep = parse_json(nested(128, '[', ']'));
  ASSERT_FALSE(too_deep.ok());
  EXPECT_EQ(too_deep.error(), "recursion limit exceeded at line 1 column 128");

  std::string objects;
  for (int i = 0; i < 127; ++i) objects += "{\"a\":";
  EXPECT_OK(parse_json(objects + "1" + std::string(127, '}')));
  auto objects_too_deep = parse_json(objects + "{}" + std::string(127, '}'));
  ASSERT_FALSE(objects_too_deep.ok());
  // Each opening part is five bytes long, so 127 of them fill 635 columns and the brace that goes
  // too deep stands in column 636.
  EXPECT_EQ(objects_too_deep.error(), "recursion limit exceeded at line 1 column 636");
}

TEST(ParseJsonTest, ReadsMultiMegabyteStrings) {
  std::string big(3 * 1024 * 1024, 'x');
  big[1234567] = '"';
  // The character at index 1234567 is replaced by a two-byte escape that decodes to one, so the
  // decoded length equals big.size() again. The escape stands between two long runs of plain text,
  // which have to be joined without loss.
  std::string text = "[\"" + big.substr(0, 1234567) + "\\n" + big.substr(1234568) + "\"]";
  auto parsed = parse_json(text);
  ASSERT_OK(parsed);
  EXPECT_EQ((*parsed)[0].get_ref<const std::string&>().size(), big.size());
}

// ---------------------------------------------------------------------------------
// Records.

struct Sample {
  // The members stand in another order than the field table in read_sample. The table decides the
  // numbering and the array form, not this struct.
  std::string name;
  Json size;
  std::optional<Json> tag;
};

// Reads one Sample as a caller of the record reader would. The number given to the callback is the
// position in kFields, so the cases of the switch must follow that table: 1 is the tag, 2 the
// size. A size that is missing leaves the member at its initial null.
Result<Sample> read_sample(std::string_view text) {
  static constexpr RecordField kFields[] = {
      {"name", FieldPresence::kRequired}, {"tag", FieldPresence::kOptional}, {"size", FieldPresence::kDefaulted}};
  JsonReader reader(text);
  Sample s;
  bool ok = reader.read_record("Sample", kFields, [&](size_t field) {
    switch (field) {
      case 0: return reader.read_string(s.name);
      case 1: return reader.read_optional_value(s.tag);
      default: return reader.read_value(s.size);
    }
  });
  // finish() refuses text after the record and is called only if the record was read, so the first
  // error is the one returned.
  if (!ok || !reader.finish()) return Error(reader.error().text());
  return s;
}

// Every text value read is reported with its place in the text, the member it is the
// value of and the container that holds it, so a caller can change it there and keep the
// other bytes, and tell texts side by side from texts apart; names are no values.
TEST(JsonTextValuesTest, PlacesAndMembersOfTheTexts) {
  const std::string text =
      R"( {"a": "x", "b": {"c": ["y", 2, {"d": "z\u0041"}, "v"], "e": 1}, "f": "w", "g": [["u"]]})";
  struct Met {
    std::string quoted, member, value;
    size_t container = 0;
    size_t place = 0;
  };
  std::vector<Met> met;
  JsonReader reader(text);
  // The callback has to be set before the read starts. place counts the values of a container from
  // 0, those that are no texts included: in "c" the number and the object take 1 and 2, so "v" has
  // place 3. Array elements have an empty member name.
  reader.on_text_values([&](const JsonTextValue& value) {
    met.push_back(Met{text.substr(value.begin, value.end - value.begin), std::string(value.member),
                      std::string(value.text), value.container, value.place});
  });
  Json tree;
  ASSERT_TRUE(reader.read_value(tree) && reader.finish());
  // Containers are numbered as they open: the root 1, "b" 2, "c" 3, the object in "c" 4,
  // "g" 5 and the array in it 6. A text after a nested container is still its own
  // container's ("v", "w").
  const std::vector<Met> expected = {{R"("x")", "a", "x", 1, 0},        {R"("y")", "", "y", 3, 0},
                                     {R"("z\u0041")", "d", "zA", 4, 0}, {R"("v")", "", "v", 3, 3},
                                     {R"("w")", "f", "w", 1, 2},        {R"("u")", "", "u", 6, 0}};
  ASSERT_EQ(met.size(), expected.size());
  for (size_t i = 0; i < met.size(); ++i) {
    EXPECT_EQ(met[i].quoted, expected[i].quoted) << i;
    EXPECT_EQ(met[i].member, expected[i].member) << i;
    EXPECT_EQ(met[i].value, expected[i].value) << i;
    EXPECT_EQ(met[i].container, expected[i].container) << i;
    EXPECT_EQ(met[i].place, expected[i].place) << i;
  }
  EXPECT_EQ(tree, parse_json(text).value());  // the tree is read as without the calls
}

// An unknown member such as "other" is skipped with all it holds. A null for the optional tag
// counts as no tag. In the array form values go to the fields in table order, so the 7 becomes the
// tag, not the size, and the defaulted size may be left out at the end.
TEST(JsonRecordTest, ObjectAndArrayForms) {
  auto full = read_sample(R"({"size":3,"other":[{"deep":[1,{}]}],"tag":"t","name":"n"})");
  ASSERT_OK(full);
  EXPECT_EQ(full->name, "n");
  EXPECT_EQ(full->size, 3);
  EXPECT_EQ(full->tag, Json("t"));

  auto defaults = read_sample(R"({"name":"n","tag":null})");
  ASSERT_OK(defaults);
  EXPECT_TRUE(defaults->size.is_null());
  EXPECT_FALSE(defaults->tag.has_value());

  auto array = read_sample(R"(["n", 7])");
  ASSERT_OK(array);
  EXPECT_EQ(array->tag, Json(7));
  EXPECT_TRUE(array->size.is_null());
}

TEST(JsonRecordTest, FieldErrors) {
  // A repeated name is reported at its closing quotation mark, column 18 in the first row. The
  // optional tag may be missing in an object but not in an array, so ["n"] is too short. Skipped
  // members have texts and positions of their own: [1,] gives "expected value" instead of
  // "trailing comma", and the control character in column 19 is reported at column 18, the last
  // character before it.
  const std::vector<ErrorCase> cases = {
      {R"({"name":"a","name":"b"})", "duplicate field `name` at line 1 column 18"},
      // The check comes before the colon; white space after the name is read first.
      {"{\"name\":\"a\",\"name\"  :1}", "duplicate field `name` at line 1 column 20"},
      {R"({"tag":1})", "missing field `name` at line 1 column 9"},
      {R"({"name":1})", "invalid type: integer `1`, expected a string at line 1 column 9"},
      {R"({"name":"\uD800"})", "unexpected end of hex escape at line 1 column 16"},
      // Skipped members are checked for syntax only, without a depth limit.
      {R"({"name":"a","x":[1,]})", "expected value at line 1 column 20"},
      {R"({"name":"a","x":{"y":1,}})", "key must be a string at line 1 column 24"},
      {R"({"name":"a","x":"b)" "\t" R"("})", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 18"},
      {R"(["n"])", "invalid length 1, expected struct Sample with 3 elements at line 1 column 5"},
      {R"(["n",null,1,2])", "trailing characters at line 1 column 13"},
      {R"(["n",null,1,])", "trailing comma at line 1 column 13"},
      {R"("n")", "invalid type: string \"n\", expected struct Sample at line 1 column 3"},
      {"\"a\\\"\\u0007\\u200b\"", "invalid type: string \"a\\\"\\u{7}\\u{200b}\", expected struct Sample at line 1 column 17"},
      {"1.5e3", "invalid type: floating point `1500.0`, expected struct Sample at line 1 column 5"},
      {"null", "invalid type: null, expected struct Sample at line 1 column 4"},
      {"{\"name\":\"a\"} x", "trailing characters at line 1 column 14"},
  };
  for (const auto& c : cases) {
    auto read = read_sample(c.input);
    ASSERT_FALSE(read.ok()) << c.input;
    EXPECT_EQ(read.error(), c.error) << c.input;
  }

  // 300 levels are far beyond the limit for values that are kept, but member "x" is unknown and
  // merely skipped.
  std::string deep = R"({"name":"a","x":)" + std::string(300, '[') + std::string(300, ']') + "}";
  EXPECT_OK(read_sample(deep));
}

// ---------------------------------------------------------------------------------
// Writer.

TEST(JsonWriterTest, EscapesOnlyQuotesBackslashesAndControlCharacters) {
  // Built character by character because the first one is a zero byte, at which a string made from
  // a plain literal would end.
  std::string all_controls;
  for (int c = 0; c < 0x20; ++c) all_controls += static_cast<char>(c);
  EXPECT_EQ(to_compact_json(all_controls),
            "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f"
            "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d"
            "\\u001e\\u001f\"");
  // The slash, the delete character, the accented letter and the line separator U+2028 pass
  // through as they are; just the quotation mark and the backslash are escaped.
  EXPECT_EQ(to_compact_json("a/b\"c\\d\x7F\xC3\xA9\xE2\x80\xA8"), "\"a/b\\\"c\\\\d\x7F\xC3\xA9\xE2\x80\xA8\"");
  // Ill-formed UTF-8 cannot be written as JSON text; it becomes U+FFFD.
  EXPECT_EQ(to_compact_json("a\xFF" "b\xC3"), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"");
  // Member names go through the same escaping as values.
  EXPECT_EQ(to_compact_json(Json{{"k\n", "v"}}), "{\"k\\n\":\"v\"}");
}

TEST(JsonWriterTest, FloatsInShortestRoundTripForm) {
  // The rows mark where the form changes: 1e15 is written out in full and 1e16 with an exponent,
  // 0.00001234 in full and 1e-6 with an exponent. Whole numbers without an exponent keep ".0", or
  // they would read back as integers. JSON has no form for infinity and not-a-number, so they
  // become null.
  const std::vector<std::pair<double, std::string>> cases = {
      {1.0, "1.0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {100.0, "100.0"},
      {123456.789, "123456.789"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {1e20, "1e20"},
      {0.0001, "0.0001"},
      {0.00001234, "0.00001234"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(to_compact_json(value), text) << text;
  // The smallest 64-bit value is written as a subtraction because the minus sign is not part of a
  // C++ literal and 9223372036854775808 alone does not fit a signed type. Both ends of the integer
  // range must be printed exactly, not by way of a double.
  EXPECT_EQ(to_compact_json(Json::array({int64_t{-9223372036854775807LL - 1}, uint64_t{18446744073709551615ULL}, 7})),
            "[-9223372036854775808,18446744073709551615,7]");

  // Whatever the writer prints reads back as the same double and kind.
  std::mt19937_64 random(42);
  // Random bit patterns reach very large, very small and negative numbers alike, which random
  // values from a range would hardly do. The generator has a fixed seed, so a failure comes back
  // on the next run. About one pattern in 2048 is infinite or not a number and is left out, as it
  // would be written as null.
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    auto back = parse_json(to_compact_json(value));
    ASSERT_OK(back) << to_compact_json(value);
    // Checked apart from the value, because an integer of the same size would pass the comparison
    // that follows.
    ASSERT_TRUE(back->is_number_float()) << to_compact_json(value);
    ASSERT_EQ(back->get<double>(), value) << to_compact_json(value);
  }
}

TEST(JsonWriterTest, PrettyFormAndMemberOrder) {
  // The members are added as b, a, c and must come out sorted. Empty arrays and objects stay on
  // one line in the pretty form too, at the top level as well as inside.
  Json value = Json::object();
  value["b"] = Json::array({1, 2.5, Json::object(), Json::array()});
  value["a"] = Json{{"y", nullptr}, {"x", true}};
  value["c"] = Json::object();
  EXPECT_EQ(to_compact_json(value), R"({"a":{"x":true,"y":null},"b":[1,2.5,{},[]],"c":{}})");
  EXPECT_EQ(to_pretty_json(value),
            "{\n"
            "  \"a\": {\n"
            "    \"x\": true,\n"
            "    \"y\": null\n"
            "  },\n"
            "  \"b\": [\n"
            "    1,\n"
            "    2.5,\n"
            "    {},\n"
            "    []\n"
            "  ],\n"
            "  \"c\": {}\n"
            "}");
  EXPECT_EQ(to_pretty_json(Json::array()), "[]");
  EXPECT_EQ(to_pretty_json("x"), "\"x\"");
  auto back = parse_json(to_pretty_json(value));
  ASSERT_OK(back);
  EXPECT_EQ(*back, value);
}

TEST(JsonMemberTest, WrongKindCountsAsAbsent) {
  // Holds one member of each kind, plus an empty text and a null, the two values most easily
  // mistaken for a missing member.
  const Json object = *parse_json(R"({"t":"x","e":"","b":false,"n":1,"nul":null,
      "a":["p",2,"q",null],"o":{"k":"v","n":3,"m":"w"}})");
  // The flags say which of the readers must find the key. The outer value is held by reference, so
  // object and not_an_object have to outlive the table.
  struct Case {
    const char* name;
    const Json& object;
    const char* key;
    bool member, array, object_kind, text, boolean;
  };
  // The array contains the text "t", so looking up the key "t" must not find an element of that
  // name.
  const Json not_an_object = Json::array({"t"});
  const Case cases[] = {
      {"text", object, "t", true, false, false, true, false},
      {"empty text is present", object, "e", true, false, false, true, false},
      {"boolean", object, "b", true, false, false, false, true},
      {"number", object, "n", true, false, false, false, false},
      {"null is a member of its own kind", object, "nul", true, false, false, false, false},
      {"array", object, "a", true, true, false, false, false},
      {"object", object, "o", true, false, true, false, false},
      {"missing", object, "zz", false, false, false, false, false},
      {"outer value not an object", not_an_object, "t", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(json_member(c.object, c.key) != nullptr, c.member);
    EXPECT_EQ(json_array(c.object, c.key) != nullptr, c.array);
    EXPECT_EQ(json_object(c.object, c.key) != nullptr, c.object_kind);
    EXPECT_EQ(json_text(c.object, c.key) != nullptr, c.text);
    EXPECT_EQ(json_bool(c.object, c.key).has_value(), c.boolean);
    // The fallback is expected exactly where json_text finds nothing. The empty text is left out
    // of this check because it is present and must be returned as it is, which is tested below.
    if (!c.text) {
      EXPECT_EQ(json_text_or(c.object, c.key, "?"), "?");
    }
  }
  EXPECT_EQ(*json_text(object, "t"), "x");
  EXPECT_EQ(json_text_or(object, "e", "?"), "");
  // Without a given fallback a missing text reads as empty.
  EXPECT_EQ(json_text_or(object, "n"), "");
  // Compares with a present false. An absent member would give an empty optional, which is not
  // equal to false.
  EXPECT_EQ(json_bool(object, "b"), false);
  // Elements of another kind are passed over and the rest keep their order: of "p", 2, "q" and
  // null two texts remain. The text map treats members the same way and drops the number "n". A
  // container of the wrong kind gives an empty result in both.
  EXPECT_EQ(json_text_elements(object, "a"), (std::vector<std::string>{"p", "q"}));
  EXPECT_TRUE(json_text_elements(object, "o").empty());
  EXPECT_EQ(json_text_map(object, "o"), (std::map<std::string, std::string>{{"k", "v"}, {"m", "w"}}));
  EXPECT_TRUE(json_text_map(object, "a").empty());

  // Works on a copy so that object stays unchanged. For a writable value the readers return
  // pointers into the tree itself, so the assignment and the push_back change writable: four
  // elements become five. A wrong kind gives null here as well, so the pointer needs a check
  // unless the kind is known.
  Json writable = object;
  *json_member(writable, "n") = 2;
  EXPECT_EQ(writable["n"], 2);
  json_array(writable, "a")->push_back("r");
  EXPECT_EQ(writable["a"].size(), 5u);
  EXPECT_EQ(json_array(writable, "o"), nullptr);
}

}  // namespace
}  // namespace tarvo::core
