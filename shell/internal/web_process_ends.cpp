// A window whose page lost its web process (a crash, WebKit's memory limit): without this
// the view stays grey for good and takes no click. The page is loaded again at once; after
// repeated ends within a minute the person is asked instead, in the page language, whether
// to load it again or to quit. The rule, the stderr line and the texts are
// shell/web_process_ends.h.
#include "shell/internal/webview_window.h"

#include "core/ui_language.h"
#include "platform/log_line.h"

namespace tarvo::shell {
namespace {

constexpr int kAnswerReload = 1;
constexpr int kAnswerQuit = 2;

WebProcessEnd end_of(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return WebProcessEnd::kMemoryLimit;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return WebProcessEnd::kByProgram;
    default:
      return WebProcessEnd::kCrashed;
  }
}

// The address the window was opened with, not the view's reload: the page starts afresh
// and takes its state back from the backend and its session storage.
void load_again(ShellWindow* w) { webkit_web_view_load_uri(w->view, w->page_uri.c_str()); }

// Every answer but "quit" (the reload button, Escape, closing the question) loads the page
// again: a grey window is never what a person chose. The question goes with its window
// (the window's destroy handler), so `w` is alive while the question is.
void on_answer(GtkDialog* dialog, gint response, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  w->end_question = nullptr;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (w->window == nullptr) return;
  if (response != kAnswerQuit) return load_again(w);
  if (w->session->quit) return w->session->quit();
  gtk_widget_destroy(w->window);
}

void ask(ShellWindow* w) {
  WebProcessEndTexts texts = web_process_end_texts(core::ui_language_code());
  // Over its window when that is on the screen; a hidden window's question stands alone.
  GtkWindow* parent = gtk_widget_get_visible(w->window) ? GTK_WINDOW(w->window) : nullptr;
  GtkWidget* dialog = gtk_message_dialog_new(parent, parent != nullptr ? GTK_DIALOG_MODAL : GtkDialogFlags{},
                                             GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", texts.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), w->record.title.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), texts.quit.c_str(), kAnswerQuit);
  gtk_dialog_add_button(GTK_DIALOG(dialog), texts.reload.c_str(), kAnswerReload);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), kAnswerReload);
  w->end_question = dialog;
  g_signal_connect(dialog, "response", G_CALLBACK(on_answer), w);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

// One line on stderr for each end that was not the program's own doing, then the page
// loaded again, or the question after repeated ends. While the question is open no page
// runs, so no further end can come.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  if (w->view == nullptr || w->end_question != nullptr) return;
  const WebProcessEnd end = end_of(reason);
  const WebProcessStep step = w->web_process_ends.note(end);
  if (step == WebProcessStep::kNothing) return;
  platform::write_log_line(web_process_end_line(w->record.label, end, step));
  if (step == WebProcessStep::kReload) return load_again(w);
  ask(w);
}

}  // namespace tarvo::shell
