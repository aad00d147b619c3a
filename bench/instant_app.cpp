// An MCP app that answers at once, for apps_start_bench: every request line that holds
// "id" gets its canned reply (tools/list: one tool "echo"), so that timing a start through
// Tarvo measures Tarvo's own share and not the app's. Plain C++ with no library of ours,
// so the process starts as quickly as a program can. Ids are echoed from the request.
#include <cstdio>
#include <string>

int main() {
  char buffer[65536];
  while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
    std::string line(buffer);
    size_t id = line.find("\"id\":");
    if (id == std::string::npos) continue;
    size_t end = line.find_first_of(",}", id);
    std::string id_value = line.substr(id + 5, end - id - 5);
    const char* result =
        line.find("\"tools/list\"") != std::string::npos
            ? R"({"tools":[{"name":"echo","description":"Echo","inputSchema":{"type":"object","properties":{}}}]})"
        : line.find("\"tools/call\"") != std::string::npos
            ? R"({"content":[{"type":"text","text":"echo"}]})"
            : R"({"protocolVersion":"2024-11-05","capabilities":{"tools":{}},"serverInfo":{"name":"instant","version":"1"}})";
    std::printf("{\"jsonrpc\":\"2.0\",\"id\":%s,\"result\":%s}\n", id_value.c_str(), result);
    std::fflush(stdout);
  }
  return 0;
}
