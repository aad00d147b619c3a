// What a full-text query of the knowledge store costs: query_knowledge_entries with one
// search word over 10,000 entries (limit 50, the desktop's default), for a word in about
// half the entries, one in about 1% and one in none. The entries are inserted once per
// run, in one transaction, into knowledge.db in a temporary app-data folder. Run with
// --benchmark_repetitions=5 and compare the medians.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/knowledge_store.h"

namespace {

using tarvo::core::KnowledgeEntry;

constexpr int kEntries = 10000;
constexpr int64_t kLimit = 50;

// Words for the generated notes; a few are planted at fixed rates below so the hit
// counts are known.
const std::vector<std::string>& vocabulary() {
  static const std::vector<std::string> words = [] {
    const char* stems[] = {"angebot", "rechnung", "kunde", "projekt", "termin", "bericht", "budget", "lieferung",
                           "planung", "freigabe", "entwurf", "prüfung", "änderung", "vorlage", "abnahme", "konzept",
                           "meeting", "protokoll", "aufgabe", "status", "ordner", "datei", "version", "übersicht"};
    std::vector<std::string> out;
    for (const char* stem : stems) {
      for (int i = 0; i < 20; ++i) out.push_back(fmt::format("{}{}", stem, i == 0 ? "" : fmt::format("{}", i)));
    }
    return out;
  }();
  return words;
}

// A small deterministic generator, so every run holds the same notes.
struct Lcg {
  uint64_t state = 0x2545F4914F6CDD1DULL;
  size_t next(size_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<size_t>(state >> 33) % n;
  }
};

std::string words(Lcg& rng, int count) {
  const auto& vocab = vocabulary();
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    out += vocab[rng.next(vocab.size())];
  }
  return out;
}

struct Store {
  tarvo::bench::TempAppData app_data{"knowledge-bench"};
  tarvo::core::KnowledgeConnection db{nullptr, sqlite3_close};

  Store() {
    auto opened = tarvo::core::open_knowledge_db(app_data.app_dir() + "/knowledge.db");
    if (!opened) std::abort();
    db = std::move(*opened);
    // One transaction: the benchmark is about the query, not 10,000 syncs to disk.
    sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr);
    Lcg rng;
    const char* categories[] = {"kunden", "projekte", "notizen", "vorlagen"};
    for (int i = 0; i < kEntries; ++i) {
      KnowledgeEntry entry;
      entry.category = categories[i % 4];
      entry.title = words(rng, 4);
      entry.content = words(rng, 60);
      if (i % 2 == 0) entry.content += " vertrag";
      if (i % 100 == 0) entry.content += " jahresabschluss";
      entry.tags = words(rng, 3);
      if (i % 3 == 0) entry.source_file = fmt::format("/home/user/Documents/Clients/notes-{:05}.md", i);
      if (!tarvo::core::insert_knowledge_entry(db.get(), entry)) std::abort();
    }
    sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr);
  }
};

Store& store() {
  static Store instance;
  return instance;
}

void BM_KnowledgeQuery10k(benchmark::State& state, const std::string& word) {
  sqlite3* db = store().db.get();
  size_t hits = 0;
  for (auto _ : state) {
    auto rows = tarvo::core::query_knowledge_entries(db, word, std::nullopt, kLimit);
    if (!rows) {
      state.SkipWithError(rows.error().c_str());
      break;
    }
    hits = rows->size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(hits);
}
// "vertrag": in 5,000 entries (all ranked, 50 returned); "jahresabschluss": in 100;
// "steuerbescheid": in none.
BENCHMARK_CAPTURE(BM_KnowledgeQuery10k, common_word, std::string("vertrag"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_KnowledgeQuery10k, rare_word, std::string("jahresabschluss"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_KnowledgeQuery10k, absent_word, std::string("steuerbescheid"))->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
