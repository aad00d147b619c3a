#include "core/cloud_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvo::core {
namespace {

TEST(CloudPaths, ExactCaseSensitivePrefixes) {
  for (const char* p : {"gdrive://x", "onedrive://", "dropbox://a/b"}) EXPECT_TRUE(is_cloud_path(p)) << p;
  for (const char* p : {"GDRIVE://x", "dropbox:/a", "/home/u/dropbox://x", "", "s3://b"})
    EXPECT_FALSE(is_cloud_path(p)) << p;
}

// The form levels and shared items meet in: no empty segments and caseless for every
// provider, a backslash separating segments for Dropbox and OneDrive only.
TEST(CloudPaths, MatchKeys) {
  const struct {
    const char* path;
    const char* key;
  } cases[] = {
      {"dropbox://Docs/\xc3\x9c" "bersicht", "dropbox://docs/\xc3\xbc" "bersicht"},
      {"dropbox://Docs/U\xcc\x88" "bersicht", "dropbox://docs/\xc3\xbc" "bersicht"},  // decomposed
      {"onedrive:///DOCS//U\xcc\x88" "BERSICHT/", "onedrive://docs/\xc3\xbc" "bersicht"},
      {"gdrive://Projekte/U\xcc\x88" "bersicht", "gdrive://projekte/\xc3\xbc" "bersicht"},
      {"gdrive:///Projekte//A/", "gdrive://projekte/a"},  // Drive's walk skips empty segments too
      {"dropbox://Docs\\Secret\\", "dropbox://docs/secret"},  // no Dropbox name holds a backslash
      {"onedrive://Docs/\\Secret", "onedrive://docs/secret"},
      {"gdrive://Docs\\Secret", "gdrive://docs\\secret"},  // a Drive name may
      {"gdrive://", "gdrive://"},
      {"dropbox://", "dropbox://"},
      {"/home/u/U\xcc\x88" "bersicht", "/home/u/U\xcc\x88" "bersicht"},  // no cloud path: unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(cloud_path_match_key(c.path), c.key) << c.path;
}

// The exact form: no empty segments, a backslash separating segments for Dropbox and
// OneDrive only, and every name as written: no composition, no case.
TEST(CloudPaths, ExactKeys) {
  const struct {
    const char* path;
    const char* key;
  } cases[] = {
      {"dropbox:///Docs//Stra\xc3\x9f" "e/", "dropbox://Docs/Stra\xc3\x9f" "e"},
      {"onedrive://Docs\\\\GEHEIM\\", "onedrive://Docs/GEHEIM"},
      {"dropbox://Docs/Cafe\xcc\x81", "dropbox://Docs/Cafe\xcc\x81"},  // decomposed stays decomposed
      {"gdrive://Projekte\\Geheim//", "gdrive://Projekte\\Geheim"},    // a Drive name may hold a backslash
      {"onedrive://", "onedrive://"},
      {"/home/u/Docs//x", "/home/u/Docs//x"},  // no cloud path: unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(cloud_path_exact_key(c.path), c.key) << c.path;
  // The widest form is the exact one brought to caseless_key.
  EXPECT_EQ(cloud_path_match_key("dropbox:///Docs//Stra\xc3\x9f" "e/"), "dropbox://docs/strasse");
}

// Each spelling that full case folding or the letter-by-letter upper case takes for the
// stored name gives the stored name's key, for every provider.
TEST(CloudPaths, MatchKeysFoldCaseTheWidestWay) {
  const struct {
    const char* stored;
    std::vector<const char*> written;
  } names[] = {
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3",  // ΟΔΟΣ
       {"\xCE\x9F\xCE\x94\xCE\x9F\xCF\x83", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", "\xCE\x9F\xCE\x94\xCE\x9F\xCF\x82"}},
      {"Secret", {"\xC5\xBF" "ecret", "SECRET", "\xC5\xBF" "ECRET"}},
      {"IRIS", {"\xC4\xB1r\xC4\xB1s", "iris", "\xC4\xB1RIS"}},
      {"\xC2\xB5-Werte", {"\xCE\xBC-Werte", "\xCE\x9C-WERTE"}},
      {"\xCE\xB2-Test", {"\xCF\x90-Test", "\xCE\x92-TEST"}},
      {"Kelvin", {"\xE2\x84\xAA" "elvin"}},
      {"Stra\xC3\x9F" "e", {"STRASSE", "strasse", "STRA\xE1\xBA\x9E" "E"}},
  };
  for (const char* scheme : {"dropbox://", "onedrive://", "gdrive://"}) {
    for (const auto& name : names) {
      const std::string key = cloud_path_match_key(std::string(scheme) + "Akten/" + name.stored + "/x.txt");
      for (const char* written : name.written) {
        EXPECT_EQ(cloud_path_match_key(std::string(scheme) + "Akten/" + written + "/x.txt"), key) << scheme << written;
      }
    }
  }
}

TEST(CloudPaths, DotSegmentsAreFoundWhereverTheyStand) {
  for (const char* p : {
           "dropbox://Akten/a/../Secret/x.txt", "onedrive://Akten/./Secret", "gdrive://./Akten", "dropbox://..",
           "onedrive://.", "dropbox:///..", "gdrive://Akten/Secret/..", "onedrive://Akten/Secret/.",
           "dropbox://Akten/Secret/../", "onedrive://Akten/a//..//Secret", "dropbox://Akten/a\\..\\Secret",
           "gdrive://Akten\\.", "onedrive://Akten/.\\x",
       }) {
    EXPECT_TRUE(cloud_path_has_dot_segment(p)) << p;
  }
  for (const char* p : {
           "dropbox://Akten/a..b", "onedrive://Akten/.hidden", "gdrive://Akten/x.", "dropbox://Akten/...",
           "onedrive://Akten/%2e%2e/Secret", "dropbox://Akten/%2E%2e", "gdrive://Akten/a%2F..%2Fb", "dropbox://",
           "onedrive://Akten//Secret/", "dropbox://Akten/ ../x", "gdrive://Akten/.. /x",
       }) {
    EXPECT_FALSE(cloud_path_has_dot_segment(p)) << p;
  }
  EXPECT_EQ(cloud_dot_segment_refusal("dropbox://a/../b"),
            "Cloud-Pfad mit '.' oder '..' als Pfadteil nicht erlaubt: dropbox://a/../b");
}

}  // namespace
}  // namespace tarvo::core
