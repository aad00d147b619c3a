// The JSON-RPC reader and writer on the sizes a stdio server meets when an AI sends or
// receives a whole file in one message: a request line and a result of about 1 MB, once
// as one long text (a file's content) and once as many small members (a listing).
#include <benchmark/benchmark.h>

#include <string>

#include "mcp/jsonrpc.h"

namespace {

using tarvo::core::Json;

constexpr size_t kTarget = 1 << 20;

// Prose with line feeds, quotation marks, a tab and non-ASCII letters, as source files
// and documents have them.
std::string document_text() {
  const std::string paragraph =
      "Die Datei \"bericht.md\" enthält Änderungen:\n\t- Größe geprüft, Pfad C:/Daten/ok\n"
      "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.\n";
  std::string text;
  while (text.size() < kTarget) text += paragraph;
  text.resize(kTarget - 1000);
  while ((static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  if (static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
  return text;
}

Json listing() {
  Json entries = Json::array();
  for (int i = 0; tarvo::core::to_compact_json(entries).size() < kTarget;) {
    for (int k = 0; k < 200; ++k, ++i) {
      entries.push_back({{"name", "datei-" + std::to_string(i) + ".txt"},
                         {"path", "/home/nutzer/Projekte/tarvo/daten/datei-" + std::to_string(i) + ".txt"},
                         {"size", 1000 + i},
                         {"modified", 1.7e9 + i * 0.25},
                         {"level", "yellow"},
                         {"isDir", false}});
    }
  }
  return entries;
}

std::string request_line(const Json& params) {
  std::string line = R"({"jsonrpc":"2.0","id":42,"method":"tools/call","params":)";
  tarvo::core::append_compact_json(line, params);
  line += '}';
  return line;
}

void parse(benchmark::State& state, const std::string& line) {
  for (auto _ : state) {
    auto request = tarvo::mcp::parse_jsonrpc_request(line);
    if (!request) state.SkipWithError(request.error().c_str());
    benchmark::DoNotOptimize(request);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
  state.counters["line_bytes"] = static_cast<double>(line.size());
}

void serialize(benchmark::State& state, const Json& result) {
  tarvo::mcp::JsonRpcResponse response = tarvo::mcp::result_response(Json(42), result);
  size_t size = 0;
  for (auto _ : state) {
    auto text = tarvo::mcp::serialize_jsonrpc_response(response);
    size = text->size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["line_bytes"] = static_cast<double>(size);
}

void BM_ParseRequest_1MB_FileContent(benchmark::State& state) {
  static const std::string line = request_line(
      {{"name", "tarvo_write_file"}, {"arguments", {{"path", "/home/nutzer/bericht.md"}, {"content", document_text()}}}});
  parse(state, line);
}
BENCHMARK(BM_ParseRequest_1MB_FileContent)->Unit(benchmark::kMicrosecond);

void BM_ParseRequest_1MB_ManyMembers(benchmark::State& state) {
  static const std::string line = request_line({{"name", "tarvo_import"}, {"arguments", {{"entries", listing()}}}});
  parse(state, line);
}
BENCHMARK(BM_ParseRequest_1MB_ManyMembers)->Unit(benchmark::kMicrosecond);

void BM_SerializeResult_1MB_FileContent(benchmark::State& state) {
  static const Json result = {{"content", Json::array({{{"type", "text"}, {"text", document_text()}}})}};
  serialize(state, result);
}
BENCHMARK(BM_SerializeResult_1MB_FileContent)->Unit(benchmark::kMicrosecond);

void BM_SerializeResult_1MB_ManyMembers(benchmark::State& state) {
  static const Json result = {{"entries", listing()}};
  serialize(state, result);
}
BENCHMARK(BM_SerializeResult_1MB_ManyMembers)->Unit(benchmark::kMicrosecond);

}  // namespace
