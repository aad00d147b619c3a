/*
 * Carries JSON messages to an app and back as single lines, one exchange at a time. Three public
 * exchange functions share one template, which sends the request, reads lines from the channel's
 * reader and returns the first one that the caller's predicate accepts; they differ in predicate,
 * error wording and line limit. Lines that are passed over are lost, so two exchanges must not run
 * on the same channel at once. The message builders only make the JSON, and sending is left to the
 * caller.
 */
#include "apps/app_client.h"

#include <fmt/format.h>

#include <cerrno>

#include "core/product_info.h"
#include "core/unicode.h"

namespace tarvo::apps {
namespace {

using core::Json;

constexpr int kHandshakeLineLimit = 200;
// Marks the failure of an answer above the cap (Error::code), so the caller of a tool
// call can answer it as what it is without reading the text.
constexpr int kTooLargeCode = EMSGSIZE;

// What the readers word differently.
struct ReaderTexts {
  // This and `read` are format strings with one placeholder, filled with the error's text.
  const char* write;
  const char* read;
  // Used as it stands, without formatting, so a placeholder here would reach the user literally.
  const char* closed;
  const char* too_long;  // with the answer's length in bytes
};

constexpr ReaderTexts kHandshakeTexts = {"Write to child: {}", "Read from child: {}",
                                         "Read from child: Prozess hat stdout geschlossen",
                                         "Read from child: Antwort zu gross ({} Bytes, mehr als 64 MiB)"};
constexpr ReaderTexts kCallTexts = {"Write: {}", "Read: {}", "App hat sich beendet",
                                    "Antwort zu gross ({} Bytes, mehr als 64 MiB)"};
constexpr ReaderTexts kProbeTexts = {"Senden: {}", "Lesen: {}",
                                     "App hat sich sofort beendet. Fehlt eine Voraussetzung?",
                                     "Lesen: Antwort zu gross ({} Bytes, mehr als 64 MiB)"};

// Writes the request, then reads until `is_reply` accepts a line's JSON object.
template <class IsReply>
Result<Json> exchange(AppChannel& channel, const Json& request, const ReaderTexts& texts, int line_limit,
                      IsReply is_reply) {
  if (auto sent = send_line(channel, request); !sent) {
    return Error(fmt::format(fmt::runtime(texts.write), sent.error()));
  }
  std::string line;
  for (int read = 0;; ++read) {
    if (line_limit > 0 && read >= line_limit) return Error("Parse child response: keine gueltige Antwort");
    switch (channel.reader().next(line)) {
      case platform::LineReader::Status::kLine: break;
      case platform::LineReader::Status::kTooLong:
        return Error(fmt::format(fmt::runtime(texts.too_long), channel.reader().too_long_bytes()), ErrorKind::kOther,
                     kTooLargeCode);
      case platform::LineReader::Status::kEnd: return Error(texts.closed);
      case platform::LineReader::Status::kError:
        return Error(fmt::format(fmt::runtime(texts.read), channel.reader().error()));
    }
    // A view into `line`, so it must be used up before the next read overwrites the buffer.
    std::string_view text = core::trim_white_space(line);
    if (text.empty()) continue;
    auto value = core::parse_json(text);
    // Only the presence of "id" counts here, so an id of null passes; the predicates may rely on
    // an object that has the member.
    if (!value || !value->is_object() || !value->contains("id")) continue;
    if (is_reply(*value)) return std::move(*value);
  }
}

}  // namespace

platform::StreamStop& app_stream_stop() {
  // Never destroyed: a reader of a one-off child may still wait on it while the process ends.
  static platform::StreamStop& stop = *new platform::StreamStop();
  return stop;
}

bool is_answer_too_large(const Error& failure) { return failure.code == kTooLargeCode; }

Json initialize_request() {
  return Json{{"jsonrpc", "2.0"},
              {"id", 1},
              {"method", "initialize"},
              {"params",
               {{"protocolVersion", "2024-11-05"},
                {"capabilities", Json::object()},
                {"clientInfo", {{"name", "tarvo"}, {"version", core::kBannerVersion}}}}}};
}

Json initialized_notification() { return Json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}; }

Json tools_list_request() {
  return Json{{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/list"}, {"params", Json::object()}};
}

// JSON escapes line breaks inside strings, so the appended one is the sole line end and the
// message stays one line.
Result<void> send_line(AppChannel& channel, const Json& message) {
  return platform::write_to_stream(channel.input(), core::to_compact_json(message) + "\n",
                                   app_stream_stop().descriptor());
}

Result<Json> exchange_handshake_request(AppChannel& channel, const Json& request) {
  return exchange(channel, request, kHandshakeTexts, kHandshakeLineLimit,
                  [](const Json& value) { return !value.contains("method"); });
}

Result<Json> exchange_app_request(const Json& request, AppChannel& channel) {
  return exchange(channel, request, kProbeTexts, 0, [](const Json&) { return true; });
}

Result<Json> exchange_tool_call(AppChannel& channel, const Json& request) {
  // A request without "id" leaves null here, which matches only a reply whose id is null.
  const Json id = core::json_member(request, "id") != nullptr ? request.at("id") : Json();
  return exchange(channel, request, kCallTexts, 0,
                  [&id](const Json& value) { return !value.contains("method") && value.at("id") == id; });
}

}  // namespace tarvo::apps
