/*
 * Turns a pick request into a native GTK chooser and its outcome back into a callback. The
 * installed function may be called off the GTK thread: it only queues the work there, where the
 * chooser is shown without waiting for the person. The response handler later delivers the paths
 * and releases both the chooser and the held callback, which nothing else owns in between.
 */
#include "shell/internal/gtk_file_pickers.h"

#include <gtk/gtk.h>

#include <functional>

#include "shell/file_pickers.h"
#include "shell/internal/webview_shell.h"

namespace tarvo::shell::internal {
namespace {

struct PendingPick {
  std::function<void(PickAnswer)> done;
};

void on_response(GtkNativeDialog* chooser, gint response, gpointer data) {
  auto* pending = static_cast<PendingPick*>(data);
  // Stays without a value unless the person accepts, so a cancelled pick differs from a list of
  // paths.
  PickAnswer answer;
  if (response == GTK_RESPONSE_ACCEPT) {
    answer.emplace();
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
    for (GSList* it = files; it != nullptr; it = it->next) answer->emplace_back(static_cast<char*>(it->data));
    g_slist_free_full(files, g_free);
  }
  pending->done(std::move(answer));
  delete pending;
  g_object_unref(chooser);
}

// Runs on the GTK thread.
void show_picker(ShellSession* session, PickKind kind, std::function<void(PickAnswer)> done) {
  const bool folder = kind == PickKind::kFolder;
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      nullptr, shell_window(session, "main"),
      folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), !folder);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), new PendingPick{std::move(done)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

void install_gtk_file_pickers(ShellSession* session) {
  install_file_picker([session](PickKind kind, std::function<void(PickAnswer)> done) {
    // The lambda is mutable so that the callback can be moved on out of its capture.
    on_gtk_thread([session, kind, done = std::move(done)]() mutable { show_picker(session, kind, std::move(done)); });
  });
}

}  // namespace tarvo::shell::internal
