// Where a page's bridge call enters the shell: the caller check on the view's address, the
// message parsed into its operation, and the operation run (a command for the handler, or
// one of the shell's own: app facts, events, window, opener, dialogs). The answer goes
// back to the page as the {ok, value | error, kind} text bridge.js reads, on the GTK thread.
#include "shell/internal/webview_window.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "platform/opener.h"
#include "shell/grants.h"
#include "shell/task_runtime.h"

namespace tarvo::shell {

namespace {

// The bridge's answer {ok, value | error, kind} as the page reads it, handed to WebKit on the
// GTK thread; the reply and its script context are held until then. The text is built on
// the answering thread, so a large answer costs the GTK thread only WebKit's part.
Reply page_reply(WebKitScriptMessageReply* reply, JSCContext* script) {
  webkit_script_message_reply_ref(reply);
  g_object_ref(script);
  struct Held {
    WebKitScriptMessageReply* reply;
    JSCContext* script;
  };
  // The last holder may be a pool thread; WebKit's objects are let go on the GTK thread.
  auto held = std::shared_ptr<Held>(new Held{reply, script}, [](Held* held) {
    on_gtk_thread([held] {
      webkit_script_message_reply_unref(held->reply);
      g_object_unref(held->script);
      delete held;
    });
  });
  // The page parses the answer from a string: of what a reply carries here, a string is
  // the cheapest (a value built from the JSON costs several times as long, and array
  // buffers do not survive the trip). The string is made from the text's bytes as they
  // are, without measuring them again.
  auto send = [held](std::string text) {
    on_gtk_thread([held, text = std::move(text)] {
      GBytes* bytes = g_bytes_new_static(text.data(), text.size());
      JSCValue* value = jsc_value_new_string_from_bytes(held->script, bytes);
      g_bytes_unref(bytes);
      webkit_script_message_reply_return_value(held->reply, value);
      g_object_unref(value);
    });
  };
  return Reply(
      "bridge",
      [send](Result<Json> answer) {
        if (!answer) return send(core::to_compact_json(failure_answer(answer.failure())));
        Json message = Json::object();
        message["ok"] = true;
        message["value"] = std::move(*answer);
        send(core::to_compact_json(message));
      },
      [send](core::CompactJson answer) {
        static constexpr std::string_view kHead = "{\"ok\":true,\"value\":";
        std::string text;
        text.reserve(kHead.size() + answer.text.size() + 1);
        text += kHead;
        text += answer.text;
        text += '}';
        send(std::move(text));
      });
}

// How long the page waits to hear whether xdg-open found a program. It hands over within
// a moment; one still running after this keeps the program it started in its foreground.
constexpr std::chrono::seconds kOpenerAnswerLimit{10};

// Opens `target` with the system's opener and answers the page once xdg-open has said
// whether a program took it, on the pool for blocking work (the GTK thread never waits).
void open_answered(std::string target, Reply reply) {
  auto held = std::make_shared<Reply>(std::move(reply));
  TaskRuntime::instance().spawn_blocking([target = std::move(target), held] {
    auto opened = platform::open_with_system_answered(target, kOpenerAnswerLimit);
    (*held)(opened ? Result<Json>(Json(nullptr)) : Result<Json>(Error(opened.error())));
  });
}

// One bridge call, already past the caller check.
void run_operation(ShellWindow& w, const std::string& op, const Json& args, Reply reply) {
  if (op == "core.invoke") {
    Call call{core::json_text_or(args, "command"), Json::object(), std::move(reply)};
    if (const Json* command_args = core::json_member(args, "args")) call.args = *command_args;
    if (!w.session->handler(call, *w.session->env)) call.reply(Error(command_not_found(call.name)));
    return;
  }
  if (auto granted = check_operation(op); !granted) return reply(Error(granted.error()));
  const ProductIdentity& product = w.session->context.product;
  if (op == "app.version") return reply(Json(product.version));
  if (op == "app.name") return reply(Json(product.name));
  if (op == "app.identifier") return reply(Json(product.identifier));
  if (op == "app.shell_version") {
    return reply(Json(fmt::format("{}.{}.{}", webkit_get_major_version(), webkit_get_minor_version(),
                                  webkit_get_micro_version())));
  }
  if (op == "event.listen" || op == "event.unlisten") return reply(Json(nullptr));
  if (op == "event.emit" || op == "event.emit_to") {
    const Json* payload = core::json_member(args, "payload");
    emit_on_gtk_thread(core::json_text_or(args, "event"), core::to_compact_json(payload ? *payload : Json(nullptr)));
    return reply(Json(nullptr));
  }
  if (op.rfind("window.", 0) == 0) {
    if (auto done = window_operation(w, std::string_view(op).substr(7), args)) return reply(std::move(*done));
  }
  if (op == "opener.open_url") {
    std::string url = core::json_text_or(args, "url");
    if (auto allowed = check_opener_address(url); !allowed) return reply(Error(allowed.error()));
    return open_answered(std::move(url), std::move(reply));
  }
  if (op == "opener.open_path" || op == "opener.reveal_item_in_dir") {
    std::string path = core::json_text_or(args, "path");
    if (path.empty() || path[0] != '/') return reply(Error(fmt::format("Kein absoluter Pfad: {}", path)));
    if (op == "opener.reveal_item_in_dir") return reveal_in_folder(path, std::move(reply));
    return open_answered(std::move(path), std::move(reply));
  }
  if (op == "dialog.message" || op == "dialog.ask" || op == "dialog.confirm") {
    return message_dialog(w, std::string_view(op).substr(7), args, std::move(reply));
  }
  if (op == "dialog.open" || op == "dialog.save") return file_dialog(w, op == "dialog.save", args, std::move(reply));
  reply(Error(fmt::format("Nicht erlaubt: {}", op)));
}

}  // namespace

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  Reply answer = page_reply(reply, jsc_value_get_context(value));
  // The signal carries no origin: the view's current address is the guard.
  const char* uri = webkit_web_view_get_uri(w->view);
  if (auto caller = check_caller(w->record.label, uri ? uri : ""); !caller) {
    answer(Error(caller.error()));
    return TRUE;
  }
  gchar* text = jsc_value_to_string(value);
  auto message = core::parse_json(text ? text : "");
  g_free(text);
  const std::string* op = message ? core::json_text(*message, "op") : nullptr;
  if (op == nullptr) {
    answer(Error("Ungueltiger Aufruf"));
    return TRUE;
  }
  const Json* args = core::json_member(*message, "args");
  run_operation(*w, *op, args ? *args : Json::object(), std::move(answer));
  return TRUE;
}

}  // namespace tarvo::shell
