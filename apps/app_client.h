// The MCP client side towards one app over its standard input and output: the pipes and
// the one reader over the app's output (AppChannel), the messages of the handshake, and
// the reply readers of start-up and of the tool probe. Every message is one line of
// compact JSON; a reply is told by its "id" member, whose value is never compared.
//
// The reader keeps its 1 MiB buffer for the channel's whole life, so lines left over from
// one exchange are read by the next. A line may be longer than the buffer, up to the cap
// of a request line on the server's own input (64 MiB): an app's answer passes through
// whole as long as the AI client could have sent it. A longer line is read past without
// being kept, so the reader stays in step, and that exchange fails with "Antwort zu
// gross ({n} Bytes, mehr als 64 MiB)"; since every answer carries one line, the line
// is taken for the answer.
//
// Every read and write obeys app_stream_stop(), which the end of a stdio server raises, so
// no thread stays blocked on an app (or on a process it left holding its pipes) while the
// server joins its threads.
#pragma once

#include <cstddef>
#include <string>

#include "core/json.h"
#include "mcp/stdio_server.h"
#include "platform/child_process.h"
#include "platform/result.h"
#include "platform/streams.h"

namespace tarvo::apps {

inline constexpr size_t kAppLineBytes = 1024 * 1024;  // the reader's buffer
inline constexpr size_t kAppAnswerBytes = mcp::kMaxRequestLineBytes;

// The stop of every app read and write of this process (see the top); raised by end_apps.
platform::StreamStop& app_stream_stop();

// The pipes towards one running app; closing them (destruction) does not end the app.
class AppChannel {
 public:
  AppChannel(platform::PipeEnd input, platform::PipeEnd output)
      : input_(std::move(input)),
        output_(std::move(output)),
        reader_(output_.fd(), kAppLineBytes, kAppAnswerBytes, app_stream_stop().descriptor()) {}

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

// Writes one message and a line end. Error: the system's text ("Operation canceled" once
// app_stream_stop was raised).
Result<void> send_line(AppChannel& channel, const core::Json& message);

// The start-up reader: writes `request`, then reads lines until one is a JSON object with
// "id" and without "method", which is answered. Blank lines, lines that are not JSON, and
// notifications or requests of the app are skipped; every line read counts, and after
// 200 without a reply it gives up. Errors: "Write to child: {}", "Read from child: {}"
// ("Operation canceled" once app_stream_stop was raised), "Read from child: Prozess hat
// stdout geschlossen", "Read from child: Antwort zu gross ({n} Bytes, mehr als 64 MiB)",
// "Parse child response: keine gueltige Antwort".
Result<core::Json> exchange_handshake_request(AppChannel& channel, const core::Json& request);

// The tool probe's reader: the first JSON object with an "id" member is the reply, with
// or without "method"; no line limit. Errors: "Senden: {}", "Lesen: {}", "Lesen: Antwort
// zu gross ({n} Bytes, mehr als 64 MiB)", "App hat sich sofort beendet. Fehlt eine
// Voraussetzung?".
Result<core::Json> exchange_app_request(const core::Json& request, AppChannel& channel);

// The reader of a forwarded tool call: writes `request`, then the reply is the first JSON
// object whose "id" equals the request's and that has no "method" (an app's own request
// that happens to reuse the id is never taken for the answer); other lines are skipped;
// no line limit. Errors: "Write: {}", "Read: {}", "App hat sich beendet", and "Antwort zu
// gross ({n} Bytes, mehr als 64 MiB)", which is_answer_too_large tells apart.
Result<core::Json> exchange_tool_call(AppChannel& channel, const core::Json& request);

// Whether a reader's failure is an answer above the cap (the app worked; its answer is
// only too large to pass on).
bool is_answer_too_large(const Error& failure);

}  // namespace tarvo::apps
