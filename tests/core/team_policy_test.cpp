// Reading the team policy document: every strictness rule as a row of bad documents, the
// meaning of missing and null keys, and the browser-style decoding of fetched bodies.
#include "core/team_policy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/internal/team_policy_charset.h"
#include "tests/support/result_matchers.h"

namespace tarvo::core {
namespace {

using ::testing::HasSubstr;

// Each text goes alone through parse_team_policy, which must return an error containing the row's
// reason. Matching a fragment pins the key and the kind of mismatch while leaving the rest of the
// message free to change.
TEST(TeamPolicyTest, UnreadableDocuments) {
  struct Case {
    const char* name;
    std::string text;
    const char* reason;  // a part of the error
  };
  // Repeats are judged per object: in the app row, the name "a" of the first app does not clash
  // with "b" in the second, only the second app's own two names do. Numbers are judged by spelling
  // as well as value, so 10.0 is refused for a whole number. The two oversized numbers are 2^32
  // and 2^64, each one above the largest value that MissingAndNullKeys accepts.
  const Case cases[] = {
      {"key twice", R"({"team_name": "a", "team_name": "b"})", "duplicate field `team_name`"},
      {"unknown key twice", R"({"comment": 1, "comment": 2})", "duplicate field `comment`"},
      // The same name spelled with an escape is the same key.
      {"key twice, once escaped", R"({"allow_write": true, "allow\u005fwrite": false})",
       "duplicate field `allow_write`"},
      {"app key twice", R"({"apps": [{"name": "a"}, {"name": "b", "command": "x", "name": "c"}]})",
       "duplicate field `name`"},
      {"null policy_version", R"({"policy_version": null})", "`policy_version`: invalid type: null"},
      {"null team_name", R"({"team_name": null})", "`team_name`: invalid type: null"},
      {"null allowed_extensions", R"({"allowed_extensions": null})", "invalid type: null"},
      {"null blocked_paths", R"({"blocked_paths": null})", "invalid type: null"},
      {"null apps", R"({"apps": null})", "invalid type: null"},
      {"null admins", R"({"admins": null})", "invalid type: null"},
      {"null app name", R"({"apps": [{"name": null}]})", "`name`: invalid type: null"},
      {"null app command", R"({"apps": [{"command": null}]})", "`command`: invalid type: null"},
      {"null app args", R"({"apps": [{"args": null}]})", "`args`: invalid type: null"},
      {"null app env", R"({"apps": [{"env": null}]})", "`env`: invalid type: null"},
      {"fraction for a whole number", R"({"max_file_size_mb": 10.0})", "floating point"},
      {"exponent for a whole number", R"({"policy_version": 1e3})", "floating point"},
      {"negative whole number", R"({"max_file_size_mb": -1})", "invalid value: integer `-1`"},
      {"policy_version beyond 32 bits", R"({"policy_version": 4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"size beyond 64 bits", R"({"max_file_size_mb": 18446744073709551616})", "expected u64"},
      {"flag as text", R"({"allow_write": "true"})", "`allow_write`: invalid type: string \"true\""},
      {"number in a list of texts", R"({"blocked_paths": ["a", 1]})", "`blocked_paths`: invalid type: integer `1`"},
      {"allowed_ki not a list", R"({"allowed_ki": "claude"})", "expected a sequence"},
      {"number as env value", R"({"apps": [{"env": {"A": 1}}]})", "`env`: invalid type: integer `1`"},
      {"app that is no object", R"({"apps": ["x"]})", "expected struct ManagedApp"},
      {"description as number", R"({"apps": [{"description": 5}]})", "`description`"},
      {"activity_log_lang as number", R"({"activity_log_lang": 1})", "`activity_log_lang`"},
      // Syntax errors carry the JSON reader's own wording, which is not this file's.
      {"trailing text", R"({} x)", ""},
      {"second document", R"({}{})", ""},
      {"array", "[]", "expected struct TeamPolicy"},
      {"null document", "null", "expected struct TeamPolicy"},
      {"empty text", "", ""},
      // A file that begins with the UTF-8 mark is not JSON; only the HTTP body drops it.
      {"byte-order mark", "\xEF\xBB\xBF{}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto policy = parse_team_policy(c.text);
    // ASSERT leaves the whole test at the first document that parses, because error() is read next
    // and needs a failed result. Rows after it are then not run.
    ASSERT_FALSE(policy.ok());
    EXPECT_THAT(policy.error(), HasSubstr(c.reason));
  }
}

// The whole struct is compared, so a key that disturbed some unrelated field would fail its row
// too.
TEST(TeamPolicyTest, MissingAndNullKeys) {
  struct Case {
    const char* name;
    const char* text;
    TeamPolicy expected;
  };
  // Left untouched, so the rows that expect it follow whatever initial values TeamPolicy declares;
  // a changed default needs no edit here.
  TeamPolicy defaults;
  TeamPolicy empty_ki;
  // The vector type is spelled out because assigning a bare {} to a std::optional would empty it,
  // and the row is about a list that is present with no entries.
  empty_ki.allowed_ki = std::vector<std::string>{};
  TeamPolicy largest;
  // 2^32 - 1, the last value that fits; UnreadableDocuments refuses the next one.
  largest.policy_version = 4294967295u;
  // 2^64 - 1. The u suffix is needed, since the number is too large for a signed 64-bit literal.
  largest.max_file_size_mb = 18446744073709551615u;
  TeamPolicy zero_size;
  zero_size.max_file_size_mb = 0;
  TeamPolicy last_env;  // inside env and app_permissions the last of two equal names counts
  // From "A": "1" followed by "A": "2" only "2" remains. This differs from the keys of the policy
  // and of an app, where a repeat makes the document unreadable. The app names nothing but env, so
  // its other fields are expected empty.
  last_env.apps.push_back(ManagedApp{"", "", {}, {{"A", "2"}}, std::nullopt});
  last_env.app_permissions = parse_json(R"({"Mail": {"send": false}})").value();

  // A key the policy does not know is skipped here even with nested content, yet the same unknown
  // key written twice is an error in UnreadableDocuments.
  const Case cases[] = {
      {"empty object", "{}", defaults},
      {"white space around", " \r\n\t{}\n\t ", defaults},
      {"nulls where they mean none",
       R"({"max_file_size_mb": null, "allow_app_proxy": null, "allow_write": null, "allow_delete": null,
           "user_can_add_folders": null, "user_can_change_permissions": null, "allowed_ki": null,
           "force_activity_log": null, "activity_log_lang": null, "app_permissions": null})",
       defaults},
      {"unknown keys ignored", R"({"comment": "hallo", "extra": {"x": [1, 2]}})", defaults},
      {"empty allowed_ki is present", R"({"allowed_ki": []})", empty_ki},
      {"largest whole numbers", R"({"policy_version": 4294967295, "max_file_size_mb": 18446744073709551615})", largest},
      {"zero size limit", R"({"max_file_size_mb": 0})", zero_size},
      {"repeated names inside env and app_permissions",
       R"({"apps": [{"env": {"A": "1", "A": "2"}}], "app_permissions": {"Mail": {"send": true}, "Mail": {"send": false}}})",
       last_env},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto policy = parse_team_policy(c.text);
    // The result is dereferenced below, which needs a parsed policy.
    ASSERT_OK(policy);
    EXPECT_EQ(*policy, c.expected);
  }
}

// The first app carries a null description and an unknown key, the second leaves out command, args
// and env, so one document covers both full and sparse apps.
TEST(TeamPolicyTest, EveryKeyRead) {
  auto policy = parse_team_policy(R"({
    "policy_version": 7, "team_name": "Müller GmbH", "allowed_extensions": ["PDF", ".docx"],
    "blocked_paths": ["C:\\Geheim"], "max_file_size_mb": 10, "allow_app_proxy": false,
    "allow_write": true, "allow_delete": false, "user_can_add_folders": false,
    "user_can_change_permissions": true,
    "apps": [{"name": "Mail", "command": "node", "args": ["m.js", "--x"], "env": {"TOKEN": "t"},
              "description": null, "ignored": 1},
             {"name": "Kal", "description": "Kalender"}],
    "allowed_ki": ["claude", "cursor"], "admins": ["it@firma.de"], "force_activity_log": true,
    "activity_log_lang": "en", "app_permissions": {"Mail": {"send": false}}})");
  ASSERT_OK(policy);
  TeamPolicy expected;
  expected.policy_version = 7;
  expected.team_name = "Müller GmbH";
  // Reading keeps the entries as written: "PDF" is neither lower-cased nor given a dot, and
  // ".docx" keeps its dot. Code that compares extensions has to allow for both forms.
  expected.allowed_extensions = {"PDF", ".docx"};
  // The raw string hands the JSON reader two backslashes, which it turns into one; the C++ literal
  // here does the same, so both sides hold a single backslash.
  expected.blocked_paths = {"C:\\Geheim"};
  expected.max_file_size_mb = 10;
  expected.allow_app_proxy = false;
  expected.allow_write = true;
  expected.allow_delete = false;
  expected.user_can_add_folders = false;
  expected.user_can_change_permissions = true;
  // A null description and a missing one both end as no value, and the key "ignored" leaves no
  // trace.
  expected.apps = {ManagedApp{"Mail", "node", {"m.js", "--x"}, {{"TOKEN", "t"}}, std::nullopt},
                   ManagedApp{"Kal", "", {}, {}, "Kalender"}};
  expected.allowed_ki = std::vector<std::string>{"claude", "cursor"};
  expected.admins = {"it@firma.de"};
  expected.force_activity_log = true;
  expected.activity_log_lang = "en";
  expected.app_permissions = parse_json(R"({"Mail": {"send": false}})").value();
  EXPECT_EQ(*policy, expected);
}

// The rows fix an order of precedence: a byte-order mark decides first, then a known charset
// label, and UTF-8 serves when neither is there. Bad bytes never make decoding fail; they turn
// into U+FFFD in the text.
TEST(TeamPolicyCharsetTest, DecodesBodiesLikeABrowser) {
  struct Case {
    const char* name;
    // A std::string with an explicit length, because the UTF-16 rows contain zero bytes at which a
    // plain C string would end. The length 6 counts the two mark bytes and two bytes for each
    // brace, without the literal's terminator.
    std::string body;
    const char* content_type;
    std::string expected;
  };
  // The byte 0x80 tells the two Latin tables apart: windows-1252 has the euro sign there (E2 82 AC
  // in UTF-8), ISO-8859-1 a control character. Literals such as "a\xFF" "b" are split because b is
  // a hex digit and would otherwise join the escape. With the replacement encoding the entire body
  // collapses into one U+FFFD, so the two bytes "{}" do not yield two marks.
  const Case cases[] = {
      {"no Content-Type: UTF-8", "{\"a\":\"\xC3\xBC\"}", "", "{\"a\":\"\xC3\xBC\"}"},
      {"ISO-8859-1 is read as windows-1252", "M\xFC\x80", "application/json; charset=ISO-8859-1",
       "M\xC3\xBC\xE2\x82\xAC"},
      {"label case and white space", "\xFC", "application/json;charset= LATIN1 ", "\xC3\xBC"},
      {"quoted label", "\xFC", "text/plain; charset=\"windows-1252\"", "\xC3\xBC"},
      {"first charset counts", "\xFC", "text/plain; charset=latin1; charset=utf-8", "\xC3\xBC"},
      {"unknown label: UTF-8", "\xC3\xBC", "application/json; charset=klingon", "\xC3\xBC"},
      {"no MIME type: no charset", "\xC3\xBC", "json; charset=latin1", "\xC3\xBC"},
      {"UTF-8 mark wins over the label and goes", "\xEF\xBB\xBF{}", "application/json; charset=latin1", "{}"},
      {"UTF-16LE mark", std::string("\xFF\xFE{\0}\0", 6), "", "{}"},
      {"UTF-16BE mark", std::string("\xFE\xFF\0{\0}", 6), "application/json; charset=utf-8", "{}"},
      {"utf-16 label is little-endian", std::string("{\0}\0", 4), "application/json; charset=utf-16", "{}"},
      {"ill-formed UTF-8 becomes U+FFFD", "a\xFF" "b", "", "a\xEF\xBF\xBD" "b"},
      {"Shift_JIS through ICU", "\x93\xFA\x96\x7B", "text/plain; charset=sjis", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"undefined byte becomes U+FFFD, not U+001A", "\xFF\xFF", "text/plain; charset=shift_jis",
       "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"replacement encoding", "{}", "text/plain; charset=iso-2022-kr", "\xEF\xBF\xBD"},
      {"x-user-defined", "a\x80", "text/plain; charset=x-user-defined", "a\xEF\x9E\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(internal::decode_http_body(c.body, c.content_type), c.expected);
  }
}

TEST(TeamPolicyCharsetTest, LabelsAndParameters) {
  // Surrounding white space and letter case do not matter, and the answer is the encoding's name
  // rather than the label asked for.
  EXPECT_EQ(internal::encoding_for_label("  Latin1\t"), "windows-1252");
  EXPECT_EQ(internal::encoding_for_label("UTF8"), "UTF-8");
  EXPECT_EQ(internal::encoding_for_label("gb2312"), "GBK");
  EXPECT_EQ(internal::encoding_for_label("utf-16"), "UTF-16LE");
  // Apart from case and outer white space a label must match exactly: "latin1" is known, "latin-1"
  // is not. decode_http_body reads a body with an unknown label as UTF-8, as its "klingon" row
  // shows.
  EXPECT_EQ(internal::encoding_for_label("latin-1"), std::nullopt);
  // The parameter name is found in any letter case and after other parameters. Quotes are taken
  // off and \" inside them becomes a plain quote, so the value is a"b; it is returned even though
  // it names no encoding.
  EXPECT_EQ(internal::charset_parameter("text/html; q=1; CHARSET=\"a\\\"b\""), "a\"b");
  EXPECT_EQ(internal::charset_parameter("text/html"), std::nullopt);
  // With nothing before the slash the type is malformed, and its charset is disregarded, like that
  // of "json; charset=latin1" above.
  EXPECT_EQ(internal::charset_parameter("/html; charset=x"), std::nullopt);
}

}  // namespace
}  // namespace tarvo::core
