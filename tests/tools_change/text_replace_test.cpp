// Replacing text in plain files and in XML character data: what is counted, what is never
// touched (markup, attribute values, half a reference), and how a replacement is made fit
// for XML.
#include "tools_change/internal/text_replace.h"

#include <gtest/gtest.h>

namespace tarvo::tools_change::internal {
namespace {

TEST(TextReplace, ReplacesEveryOccurrenceOnceFromTheStart) {
  struct Case {
    const char* text;
    const char* search;
    const char* replacement;
    const char* expected;
    size_t count;
  };
  const Case cases[] = {
      {"a-b-a-b-a", "a", "xy", "xy-b-xy-b-xy", 3},
      {"aaaa", "aa", "a", "aa", 2},         // non-overlapping, the result is not searched again
      {"abab", "ab", "abab", "abababab", 2},  // a replacement holding the search text is not searched
      {"Rechnung", "Rechnung", "", "", 1},
      {"nichts", "x", "y", "nichts", 0},
      {"abc", "", "x", "abc", 0},           // an empty search matches nothing
      {"a\r\nb", "\n", "X", "a\rXb", 1},   // bytes, no line-ending magic here
  };
  for (const Case& c : cases) {
    Replaced r = replace_all(c.text, c.search, c.replacement);
    EXPECT_EQ(r.text, c.expected) << c.text << " / " << c.search;
    EXPECT_EQ(r.count, c.count) << c.text << " / " << c.search;
  }
}

TEST(TextReplace, MatchesOnlyWholeCharacterData) {
  struct Case {
    const char* name;
    const char* xml;
    const char* search;
    const char* expected;
    size_t count;
  };
  const Case cases[] = {
      {"text between tags", "<a>Rechnung</a><b>Rechnung</b>", "Rechnung", "<a>X</a><b>X</b>", 2},
      {"element name", "<Rechnung>z</Rechnung>", "Rechnung", "<Rechnung>z</Rechnung>", 0},
      {"attribute value, with > inside", "<a t=\"x>Rechnung\">Rechnung</a>", "Rechnung",
       "<a t=\"x>Rechnung\">X</a>", 1},
      {"comment", "<!-- Rechnung --><a>Rechnung</a>", "Rechnung", "<!-- Rechnung --><a>X</a>", 1},
      {"processing instruction", "<?pi Rechnung?><a/>", "Rechnung", "<?pi Rechnung?><a/>", 0},
      {"CDATA section", "<a><![CDATA[Rechnung]]></a>", "Rechnung", "<a><![CDATA[Rechnung]]></a>", 0},
      {"across a tag", "<a>Rech</a><a>nung</a>", "Rechnung", "<a>Rech</a><a>nung</a>", 0},
      {"search holding markup", "<a>x</a>", "x</a>", "<a>x</a>", 0},
      {"inside a reference", "<a>A &amp; B</a>", "amp", "<a>A &amp; B</a>", 0},
      {"ending inside a reference", "<a>A &amp; B</a>", "A &am", "<a>A &amp; B</a>", 0},
      {"a whole reference", "<a>A &amp; B</a>", "&amp;", "<a>A X B</a>", 1},
      {"the same text beside a reference", "<a>amp &amp; amp</a>", "amp", "<a>X &amp; X</a>", 2},
      {"raw ampersand never matches the stored entity", "<a>A &amp; B</a>", "A & B", "<a>A &amp; B</a>", 0},
      {"open markup at the end", "<a>Rechnung</a><b", "Rechnung", "<a>X</a><b", 1},
  };
  for (const Case& c : cases) {
    Replaced r = replace_in_character_data(c.xml, c.search, "X");
    EXPECT_EQ(r.text, c.expected) << c.name;
    EXPECT_EQ(r.count, c.count) << c.name;
  }
}

TEST(TextReplace, EscapesForCharacterDataButKeepsCompleteReferences) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"<&>", "&lt;&amp;&gt;"},
      {"\"Zitat\" und 'so'", "&quot;Zitat&quot; und &apos;so&apos;"},
      {"AT&amp;T", "AT&amp;T"},  // as the reading tools show it
      {"&lt;b&gt; &#228; &#xE4; &#XE4;", "&lt;b&gt; &#228; &#xE4; &amp;#XE4;"},
      {"&nbsp; &#0; &#xD800; &#; &amp", "&amp;nbsp; &amp;#0; &amp;#xD800; &amp;#; &amp;amp"},  // none XML allows
      {"Grüße", "Grüße"},
  };
  for (const Case& c : cases) EXPECT_EQ(escape_xml_text(c.text), c.expected) << c.text;
}

TEST(TextReplace, TellsTextThatXmlCannotHold) {
  EXPECT_TRUE(is_xml_text("Tab\tZeile\r\nGrüße \U0001F600"));
  EXPECT_FALSE(is_xml_text(std::string("a\0b", 3)));
  EXPECT_FALSE(is_xml_text("Glocke\x07"));
  EXPECT_FALSE(is_xml_text("\xEF\xBF\xBE"));  // U+FFFE
  EXPECT_FALSE(is_xml_text("\xC3"));          // not UTF-8
}

TEST(TextReplace, TellsBalancedFragments) {
  struct Case {
    const char* fragment;
    bool balanced;
  };
  const Case cases[] = {
      {"plain text", true},
      {"a<text:s/>b<text:tab/>", true},
      {"<x a=\"/>\">y</x>", true},
      {"<!-- <open> --><?pi <x>?>", true},
      {"<text:span b>x", false},  // a nested run: its end belongs to the outer one
      {"x</w:r><w:r>", false},
      {"<a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_balanced_fragment(c.fragment), c.balanced) << c.fragment;
}

}  // namespace
}  // namespace tarvo::tools_change::internal
