// Files dragged from the file manager onto a window: the shell's handlers on the web view
// take a drag of file addresses before WebKit sees it and send the page the "over",
// "leave" and drop events (webview_shell.h names them and says what they carry). Drags the
// page starts itself stay with WebKit.
#include "shell/internal/webview_window.h"

#include <string>

#include "platform/log_line.h"

namespace tarvo::shell {

namespace {

// A drag that offers file addresses and that the web view did not start itself belongs to
// the page's file-drop events; the handlers below run before WebKit's own and keep such a
// drag from it. Drags the page starts (a selection, an image) stay with WebKit.
bool is_file_drag(GtkWidget* view, GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) == view) return false;
  GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  for (GList* it = gdk_drag_context_list_targets(context); it != nullptr; it = it->next) {
    if (GDK_POINTER_TO_ATOM(it->data) == uri_list) return true;
  }
  return false;
}

}  // namespace

gboolean on_drag_motion(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  if (!is_file_drag(view, context)) return FALSE;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  if (!w->file_drag) {
    w->file_drag = true;
    emit_on_gtk_thread(std::string(kFileDropOverEvent), "null");
  }
  return TRUE;
}

// GTK also sends this right before a drop.
void on_drag_leave(GtkWidget* view, GdkDragContext*, guint, gpointer data) {
  auto* w = static_cast<ShellWindow*>(data);
  if (!w->file_drag) return;
  w->file_drag = false;
  g_signal_stop_emission_by_name(view, "drag-leave");
  emit_on_gtk_thread(std::string(kFileDropLeaveEvent), "null");
}

gboolean on_drag_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!is_file_drag(view, context)) return FALSE;
  gtk_drag_get_data(view, context, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

void on_drag_data_received(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                           guint time, gpointer) {
  if (!is_file_drag(view, context)) return;
  g_signal_stop_emission_by_name(view, "drag-data-received");
  gchar** uris = gtk_selection_data_get_uris(selection);
  Json paths = dropped_paths(uris);
  g_strfreev(uris);
  gtk_drag_finish(context, TRUE, FALSE, time);
  emit_on_gtk_thread(std::string(kFileDropEvent), core::to_compact_json(paths));
}

Json dropped_paths(char** uris) {
  Json paths = Json::array();
  for (char** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
    gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
    // A name that is not UTF-8 cannot travel as JSON text; the drop goes on without it.
    if (path != nullptr && g_utf8_validate(path, -1, nullptr)) {
      paths.push_back(path);
    } else if (path != nullptr) {
      platform::write_log_line("[TARVO] Abgelegter Pfad ist kein UTF-8 und wird uebergangen\n");
    }
    g_free(path);
  }
  return paths;
}

}  // namespace tarvo::shell
