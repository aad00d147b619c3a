// Retrying a file operation that another program holds: how many attempts, which failures
// wait, and the texts of the two ways it gives up. The size check of a patched file.
#include "files/file_retry.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvo::files {
namespace {

class FileRetry : public ::testing::Test {
 protected:
  void SetUp() override { retry_pause() = std::chrono::milliseconds(0); }
  void TearDown() override { retry_pause() = std::chrono::milliseconds(200); }
};

// An operation that fails with the given texts in turn, then succeeds.
struct Script {
  std::vector<std::string> failures;
  int calls = 0;
  Result<int> operator()() {
    ++calls;
    if (calls <= static_cast<int>(failures.size())) return Error(failures[calls - 1]);
    return 42;
  }
};

TEST_F(FileRetry, RetriesOnlyWhileAnotherProgramMayHoldTheFile) {
  struct Case {
    std::vector<std::string> failures;
    int calls;
    const char* error;  // nullptr: the value arrives
  };
  const std::string held =
      "Lesen fehlgeschlagen: Die Datei/der Ordner wird von einem anderen Programm verwendet.\nBitte alle Programme "
      "schliessen die auf die Datei zugreifen und erneut versuchen.\nPfad: /d/a.txt\n(OS-Fehler {}, 5 Versuche)";
  const Case cases[] = {
      {{}, 1, nullptr},
      {{"Device or resource busy", "Text file busy", "Resource temporarily unavailable", "Permission denied"}, 5,
       nullptr},
      {std::vector<std::string>(5, "Permission denied"), 5, "13"},
      {std::vector<std::string>(9, "Device or resource busy"), 5, "16"},
      {{"Operation not permitted", "No such file or directory"}, 2,
       "Lesen fehlgeschlagen: No such file or directory\nPfad: /d/a.txt"},
      {{"Is a directory"}, 1, "Lesen fehlgeschlagen: Is a directory\nPfad: /d/a.txt"},
  };
  for (const Case& c : cases) {
    Script script{c.failures};
    testing::internal::CaptureStderr();
    Result<int> result = retry_file_operation("Lesen", "/d/a.txt", [&] { return script(); });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(script.calls, c.calls) << c.failures.size();
    if (c.error == nullptr) {
      ASSERT_TRUE(result.ok());
      EXPECT_EQ(*result, 42);
      continue;
    }
    ASSERT_FALSE(result.ok());
    const std::string want = std::string(c.error).size() <= 2 ? fmt::format(fmt::runtime(held), c.error) : c.error;
    EXPECT_EQ(result.error(), want);
  }
}

TEST_F(FileRetry, ReportsEachRetryOnStandardError) {
  Script script{{"Device or resource busy", "Permission denied"}};
  testing::internal::CaptureStderr();
  Result<int> result = retry_file_operation("Umbenennen", "/d/a", [&] { return script(); });
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[TARVO] Umbenennen fehlgeschlagen (Versuch 1/5): Device or resource busy \u2014 Retry in 200ms\n"
            "[TARVO] Umbenennen fehlgeschlagen (Versuch 2/5): Permission denied \u2014 Retry in 200ms\n");
}

TEST_F(FileRetry, WorksForOperationsWithoutAValue) {
  int calls = 0;
  Result<void> result = retry_file_operation("Loeschen", "/d/a", [&]() -> Result<void> {
    return ++calls < 3 ? Result<void>(Error("Text file busy")) : Result<void>();
  });
  EXPECT_TRUE(result.ok());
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
