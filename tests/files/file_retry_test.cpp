// Retrying a file operation that another program holds: how many attempts, which failures
// wait, and the texts of the two ways it gives up. The size check of a patched file.
#include "files/file_retry.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/system_error.h"
#include "tests/support/result_matchers.h"

namespace tarvo::files {
namespace {

class FileRetry : public ::testing::Test {
 protected:
  void SetUp() override { retry_pause() = std::chrono::milliseconds(0); }
  void TearDown() override { retry_pause() = std::chrono::milliseconds(200); }
};

// The system's error numbers the cases use (Linux).
constexpr int kNotPermitted = 1, kNoEntry = 2, kAgain = 11, kDenied = 13, kBusy = 16, kIsFolder = 21, kTextBusy = 26;

// An operation that fails with the system's errors of the given numbers in turn (0: an
// error of our own that reads like the system's "Permission denied"), then succeeds.
struct Script {
  std::vector<int> failures;
  int calls = 0;
  Result<int> operator()() {
    ++calls;
    if (calls <= static_cast<int>(failures.size())) {
      const int code = failures[calls - 1];
      return code == 0 ? Error("Permission denied") : platform::system_error(code);
    }
    return 42;
  }
};

TEST_F(FileRetry, RetriesOnlyWhileAnotherProgramMayHoldTheFile) {
  struct Case {
    std::vector<int> failures;
    int calls;
    const char* error;  // nullptr: the value arrives
  };
  const std::string held =
      "Lesen fehlgeschlagen: Die Datei/der Ordner wird von einem anderen Programm verwendet.\nBitte alle Programme "
      "schliessen die auf die Datei zugreifen und erneut versuchen.\nPfad: /d/a.txt\n(OS-Fehler {}, 5 Versuche)";
  const Case cases[] = {
      {{}, 1, nullptr},
      {{kBusy, kTextBusy, kAgain, kDenied}, 5, nullptr},
      {std::vector<int>(5, kDenied), 5, "13"},
      {std::vector<int>(9, kBusy), 5, "16"},
      {{kNotPermitted, kNoEntry}, 2, "Lesen fehlgeschlagen: No such file or directory\nPfad: /d/a.txt"},
      {{kIsFolder}, 1, "Lesen fehlgeschlagen: Is a directory\nPfad: /d/a.txt"},
      // Only the system's number counts: our own text that reads like it ends at once.
      {{0}, 1, "Lesen fehlgeschlagen: Permission denied\nPfad: /d/a.txt"},
  };
  for (const Case& c : cases) {
    Script script{c.failures};
    ::testing::internal::CaptureStderr();
    Result<int> result = retry_file_operation("Lesen", "/d/a.txt", [&] { return script(); });
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(script.calls, c.calls) << c.failures.size();
    if (c.error == nullptr) {
      ASSERT_OK(result);
      EXPECT_EQ(*result, 42);
      continue;
    }
    ASSERT_FALSE(result.ok());
    const std::string want = std::string(c.error).size() <= 2 ? fmt::format(fmt::runtime(held), c.error) : c.error;
    EXPECT_EQ(result.error(), want);
  }
}

TEST_F(FileRetry, ReportsEachRetryOnStandardError) {
  Script script{{kBusy, kDenied}};
  ::testing::internal::CaptureStderr();
  Result<int> result = retry_file_operation("Umbenennen", "/d/a", [&] { return script(); });
  EXPECT_OK(result);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[TARVO] Umbenennen fehlgeschlagen (Versuch 1/5): Device or resource busy \u2014 Retry in 200ms\n"
            "[TARVO] Umbenennen fehlgeschlagen (Versuch 2/5): Permission denied \u2014 Retry in 200ms\n");
}

TEST_F(FileRetry, WorksForOperationsWithoutAValue) {
  int calls = 0;
  Result<void> result = retry_file_operation("Loeschen", "/d/a", [&]() -> Result<void> {
    return ++calls < 3 ? Result<void>(platform::system_error(kTextBusy)) : Result<void>();
  });
  EXPECT_OK(result);
  EXPECT_EQ(calls, 3);
}

TEST(CheckResultSize, RefusesOnlyALargeFileShrunkBelowAThird) {
  struct Case {
    size_t original, result;
    bool refused;
  };
  const Case cases[] = {
      {1000, 0, false},  // small originals may shrink to nothing
      {1001, 332, true},  {1001, 333, false}, {3000, 999, true}, {3000, 1000, false}, {3000, 5000, false},
  };
  for (const Case& c : cases) {
    std::optional<std::string> refusal = check_result_size(c.original, c.result);
    EXPECT_EQ(refusal.has_value(), c.refused) << c.original << " -> " << c.result;
  }
  EXPECT_EQ(*check_result_size(3000, 10),
            "\u26a0 Sicherheitscheck: Ergebnis (10 B) zu klein vs Original (3000 B). Datei NICHT ueberschrieben.");
}

}  // namespace
}  // namespace tarvo::files
