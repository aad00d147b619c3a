#include "core/cloud_paths.h"

#include <gtest/gtest.h>

namespace tarvo::core {
namespace {

TEST(CloudPaths, ExactCaseSensitivePrefixes) {
  for (const char* p : {"gdrive://x", "onedrive://", "dropbox://a/b"}) EXPECT_TRUE(is_cloud_path(p)) << p;
  for (const char* p : {"GDRIVE://x", "dropbox:/a", "/home/u/dropbox://x", "", "s3://b"})
    EXPECT_FALSE(is_cloud_path(p)) << p;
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
