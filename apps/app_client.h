// The MCP client side towards one app over its standard input and output: the pipes and
// the one reader over the app's output (AppChannel), the messages of the handshake, and
// the reply readers of start-up and of the tool probe. Every message is one line of
// compact JSON; a reply is told by its "id" member, whose value is never compared.
//
// The reader keeps its 1 MiB buffer for the channel's whole life, so lines left over from
// one exchange are read by the next. A line longer than 1 MiB is a protocol failure of
// this app (the exchange fails), never a reason to grow without bound.
#pragma once

#include <cstddef>
#include <string>

#include "core/json.h"
#include "platform/child_process.h"
#include "platform/result.h"
#include "platform/streams.h"

namespace tarvo::apps {

inline constexpr size_t kAppLineBytes = 1024 * 1024;

// The pipes towards one running app; closing them (destruction) does not end the app.
class AppChannel {
 public:
  AppChannel(platform::PipeEnd input, platform::PipeEnd output)
      : input_(std::move(input)), output_(std::move(output)), reader_(output_.fd(), kAppLineBytes, kAppLineBytes) {}

  int input() const { return input_.fd(); }
  platform::LineReader& reader() { return reader_; }

 private:
  platform::PipeEnd input_;
  platform::PipeEnd output_;
  platform::LineReader reader_;
};

// The messages of the handshake: initialize (id 1, protocolVersion "2024-11-05", empty
// capabilities, clientInfo {"name": "tarvo", "version": "1.4.0"}), the initialized
// notification, tools/list (id 2, empty params).
core::Json initialize_request();
core::Json initialized_notification();
core::Json tools_list_request();

// Writes one message and a line end. Error: the system's text.
Result<void> send_line(AppChannel& channel, const core::Json& message);

// The start-up reader: writes `request`, then reads lines until one is a JSON object with
// "id" and without "method", which is answered. Blank lines, lines that are not JSON, and
// notifications or requests of the app are skipped; every line read counts, and after
// 200 without a reply it gives up. Errors: "Write to child: {}", "Read from child: {}",
// "Read from child: Prozess hat stdout geschlossen", "Read from child: Zeile laenger als
// 1 MiB", "Parse child response: keine gueltige Antwort".
Result<core::Json> exchange_handshake_request(AppChannel& channel, const core::Json& request);

// The tool probe's reader: the first JSON object with an "id" member is the reply, with
// or without "method"; no line limit. Errors: "Senden: {}", "Lesen: {}", "Lesen: Zeile
// laenger als 1 MiB", "App hat sich sofort beendet. Fehlt eine Voraussetzung?".
Result<core::Json> exchange_app_request(const core::Json& request, AppChannel& channel);

// The reader of a forwarded tool call: writes `request`, then the reply is the first JSON
// object whose "id" equals the request's and that has no "method" (an app's own request
// that happens to reuse the id is never taken for the answer); other lines are skipped;
// no line limit. Errors: "Write: {}", "Read: {}", "Read: Zeile laenger als 1 MiB", "App
// hat sich beendet".
Result<core::Json> exchange_tool_call(AppChannel& channel, const core::Json& request);

}  // namespace tarvo::apps
