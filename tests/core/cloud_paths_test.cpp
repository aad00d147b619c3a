#include "core/cloud_paths.h"

#include <gtest/gtest.h>

namespace tarvo::core {
namespace {

TEST(CloudPaths, ExactCaseSensitivePrefixes) {
  for (const char* p : {"gdrive://x", "onedrive://", "dropbox://a/b"}) EXPECT_TRUE(is_cloud_path(p)) << p;
  for (const char* p : {"GDRIVE://x", "dropbox:/a", "/home/u/dropbox://x", "", "s3://b"})
    EXPECT_FALSE(is_cloud_path(p)) << p;
}

}  // namespace
}  // namespace tarvo::core
