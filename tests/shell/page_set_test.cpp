// The embedded page set: lookup by exact path, unpacking, content types.
#include "shell/page_set.h"
#include "tests/support/result_matchers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tarvo::testing {
// Declared by hand rather than through a header, so this signature must stay the same as that of
// the definition the test links.
shell::PageSet shell_test_pages();
}

namespace tarvo::shell {
namespace {

// A file that cannot be opened gives an empty string, not an error, so a wrong TARVO_TEST_PAGES
// shows up as a mismatch with the unpacked bytes.
std::string source_file(const std::string& name) {
  std::ifstream in(std::string(TARVO_TEST_PAGES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PageSet, FindsExactPathsAndUnpacksThemWhole) {
  PageSet pages = testing::shell_test_pages();
  ASSERT_EQ(pages.size(), 3u);
  for (const char* name : {"test.html", "test.css", "test.js"}) {
    const PageFile* page = find_page(pages, std::string("/") + name);
    ASSERT_NE(page, nullptr) << name;
    EXPECT_LT(page->size, page->original_size) << name << " is stored uncompressed";
    auto bytes = unpack_page(*page);
    ASSERT_OK(bytes);
    EXPECT_EQ(*bytes, source_file(name));
  }
  // Near misses, since nothing may be normalised: no leading slash, other case, a trailing or
  // doubled slash, an unresolved "..", and "/" without a default page.
  for (const char* missing : {"test.html", "/TEST.html", "/test.html/", "//test.html", "/../test.html", "/nope", "/"}) {
    EXPECT_EQ(find_page(pages, missing), nullptr) << missing;
  }
  // A damaged stream is an error, never a short page.
  PageFile damaged = *find_page(pages, "/test.js");
  // Only the copy's size is halved, so its stream breaks off midway while original_size still
  // states the full length.
  damaged.size /= 2;
  EXPECT_EQ(unpack_page(damaged).error(), "Seite beschaedigt: /test.js");
}

TEST(PageSet, ContentTypes) {
  struct Case {
    const char* path;
    const char* type;
  };
  // "/main.bundle.js" shows that the last dot decides, "/html" that a name without a dot has no
  // type.
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/styles.css", "text/css"},
      {"/main.bundle.js", "text/javascript"},
      {"/fonts/manrope-latin-400.woff2", "font/woff2"},
      {"/tarvo_logo_titlebar.png", "image/png"},
      {"/x.unknown", "application/octet-stream"},
      {"/html", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(page_content_type(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace tarvo::shell
