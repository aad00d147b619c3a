// The kind beside an error's text: the system's error numbers mapped as a table, and the
// kind arriving with the error through the platform calls callers branch on.
#include "platform/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/safe_open.h"
#include "platform/safe_write.h"
#include "tests/support/app_data_fixture.h"
#include "tests/support/result_matchers.h"

namespace tarvo::platform {
namespace {

namespace fs = std::filesystem;

TEST(SystemError, KindsOfTheSystemsNumbers) {
  const struct {
    int code;
    ErrorKind kind;
    const char* text;
  } cases[] = {
      {ENOENT, ErrorKind::kNotFound, "No such file or directory"},
      {ENOTDIR, ErrorKind::kNotFolder, "Not a directory"},
      {EEXIST, ErrorKind::kExists, "File exists"},
      {ENOTEMPTY, ErrorKind::kExists, "Directory not empty"},  // a rename onto a filled folder
      {EACCES, ErrorKind::kAccess, "Permission denied"},
      {EPERM, ErrorKind::kAccess, "Operation not permitted"},
      {EROFS, ErrorKind::kAccess, "Read-only file system"},
      {EBUSY, ErrorKind::kBusy, "Device or resource busy"},
      {ETXTBSY, ErrorKind::kBusy, "Text file busy"},
      {EAGAIN, ErrorKind::kBusy, "Resource temporarily unavailable"},  // a locked region
      {ENOSPC, ErrorKind::kNoSpace, "No space left on device"},
      {EDQUOT, ErrorKind::kNoSpace, "Disk quota exceeded"},
      {EINVAL, ErrorKind::kInvalid, "Invalid argument"},
      {ENAMETOOLONG, ErrorKind::kInvalid, "File name too long"},
      {ELOOP, ErrorKind::kInvalid, "Too many levels of symbolic links"},  // a link where none may be
      {EISDIR, ErrorKind::kOther, "Is a directory"},
      {EIO, ErrorKind::kOther, "Input/output error"},
      {0, ErrorKind::kOther, "Success"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(error_kind_of(c.code), c.kind);
    const Error error = system_error(c.code);
    EXPECT_EQ(error.message, c.text);
    EXPECT_EQ(error.kind, c.kind);
  }
}

class SystemErrorCalls : public testing::AppDataTest {};

TEST_F(SystemErrorCalls, TheKindArrivesWithTheError) {
  const std::string dir = fs::canonical(make_temp_dir("kinds")).string();
  fs::create_directory(dir + "/ordner");
  std::ofstream(dir + "/datei.txt") << "x";
  fs::create_symlink(dir + "/datei.txt", dir + "/link");
  auto folder = open_file(dir, OpenFor::kReading);
  ASSERT_OK(folder);

  const struct {
    const char* name;
    Result<OpenedFile> result;
    ErrorKind kind;
  } cases[] = {
      {"missing", open_file(dir + "/fehlt", OpenFor::kReading), ErrorKind::kNotFound},
      {"below a file", open_file(dir + "/datei.txt/x", OpenFor::kReading), ErrorKind::kNotFolder},
      {"folder exists", create_folder_in(*folder, "ordner"), ErrorKind::kExists},
      {"link refused", open_entry_in(*folder, "link", OpenFor::kReading), ErrorKind::kInvalid},
      {"bad name", open_entry_in(*folder, "..", OpenFor::kReading), ErrorKind::kInvalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.result.ok());
    EXPECT_EQ(c.result.error_kind(), c.kind);
    // Passed on whole, the kind stays with the text.
    const Result<void> passed = c.result.failure();
    EXPECT_EQ(passed.error(), c.result.error());
    EXPECT_EQ(passed.error_kind(), c.kind);
  }
  // An error made from a text alone is of no known kind.
  EXPECT_EQ(Result<void>(Error("simulated I/O failure")).error_kind(), ErrorKind::kOther);
}

}  // namespace
}  // namespace tarvo::platform
