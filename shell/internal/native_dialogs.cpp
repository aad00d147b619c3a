// The system's own dialogs for the bridge: message, ask and confirm as a modal GTK
// message box, open and save through GtkFileChooserNative (a portal where one runs), and
// "show in folder" through the file manager's D-Bus interface. Each answers its Reply
// once, when the person has answered the dialog.
#include "shell/internal/webview_window.h"

#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/path_text.h"
#include "platform/opener.h"

namespace tarvo::shell {

namespace {

// The folder that holds a path, with its closing "/": "/" for a name right below the root
// and for a bare name (which names no folder; the chooser is given none for it).
std::string folder_of(std::string_view path) { return std::string(core::text_before_last_slash(path)) + '/'; }

std::string option_text(const Json& options, std::string_view key, std::string_view fallback = {}) {
  return core::json_text_or(options, key, fallback);
}

// Only a JSON true counts; a missing key, null, 1 or the text "true" all read as false.
bool option_flag(const Json& options, std::string_view key) {
  const Json* value = core::json_member(options, key);
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

}  // namespace

// Message, ask and confirm: a modal message box over the page's window.
void message_dialog(ShellWindow& w, std::string_view kind, const Json& args, Reply reply) {
  const Json* options_member = core::json_member(args, "options");
  // Without options an empty object stands in, so the lookups below all reach their fallbacks.
  Json options = options_member ? *options_member : Json::object();
  std::string level = option_text(options, "kind", "info");
  GtkMessageType type = level == "warning" ? GTK_MESSAGE_WARNING : level == "error" ? GTK_MESSAGE_ERROR
                                                                                   : GTK_MESSAGE_INFO;
  // Ask and confirm swap the plain info icon for the question mark, while "warning" and "error"
  // keep theirs. An unknown level such as "note" became GTK_MESSAGE_INFO above and stays so, since
  // only the exact text "info" is swapped.
  if (kind != "message") type = level == "info" ? GTK_MESSAGE_QUESTION : type;
  // The text goes in as an argument of "%s", so a percent sign in it is shown and not read as a
  // format.
  GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(w.window), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             type, GTK_BUTTONS_NONE, "%s", core::json_text_or(args, "text").c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), option_text(options, "title", w.record.title).c_str());
  std::string ok = option_text(options, "okLabel", kind == "ask" ? "Ja" : "OK");
  std::string cancel = option_text(options, "cancelLabel", kind == "ask" ? "Nein" : "Abbrechen");
  // Added before the OK button, since GTK lays the buttons out in the order they are added. A
  // message has nothing to refuse and gets OK alone.
  if (kind != "message") gtk_dialog_add_button(GTK_DIALOG(dialog), cancel.c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), ok.c_str(), GTK_RESPONSE_OK);
  bool answers_flag = kind != "message";
  auto* held = new Reply(std::move(reply));
  // The dialog owns the reply from here on and deletes it when it goes away itself, so the handler
  // must not delete it.
  g_object_set_data_full(G_OBJECT(dialog), "tarvo-reply", held, [](gpointer data) { delete static_cast<Reply*>(data); });
  g_object_set_data(G_OBJECT(dialog), "tarvo-flag", GINT_TO_POINTER(answers_flag ? 1 : 0));
  // The handler captures nothing because it has to convert to a plain C callback; what it needs
  // travels as data on the dialog. Closing the box without a button arrives as another response
  // than GTK_RESPONSE_OK and so answers false for ask and confirm. A message answers null however
  // it is closed.
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer) {
                     auto* held = static_cast<Reply*>(g_object_get_data(G_OBJECT(dialog), "tarvo-reply"));
                     bool flag = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(dialog), "tarvo-flag")) != 0;
                     (*held)(flag ? Json(response == GTK_RESPONSE_OK) : Json(nullptr));
                     // Comes after the reply has been called, because destroying the dialog can
                     // free it.
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                   }),
                   nullptr);
  gtk_widget_show(dialog);
}

// Open and save: the system's file chooser (a portal where one runs).
void file_dialog(ShellWindow& w, bool save, const Json& args, Reply reply) {
  const Json* options_member = core::json_member(args, "options");
  Json options = options_member ? *options_member : Json::object();
  bool directory = option_flag(options, "directory");
  bool multiple = option_flag(options, "multiple");
  // Saving wins over "directory": with both set, the chooser still asks for a file name to save
  // under.
  GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                     : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(option_text(options, "title").c_str(),
                                                              GTK_WINDOW(w.window), action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // GTK knows multiple selection only for opening and for folders, so a save request drops the
  // option.
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple && !save);
  std::string start = option_text(options, "defaultPath");
  if (!start.empty()) {
    if (save) {
      gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), std::string(core::last_name(start)).c_str());
    }
    // A bare name is left out because folder_of would make "/" of it. "/srv/a.txt" starts the
    // chooser in "/srv/"; when opening, "/srv/data" also starts in "/srv/", whereas "/srv/data/"
    // with its closing slash starts inside data.
    if (start.find('/') != std::string::npos) {
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder_of(start).c_str());
    }
  }
  auto* held = new Reply(std::move(reply));
  // As with the message box, the reply lives and dies with the chooser.
  g_object_set_data_full(G_OBJECT(chooser), "tarvo-reply", held, [](gpointer data) { delete static_cast<Reply*>(data); });
  g_object_set_data(G_OBJECT(chooser), "tarvo-multiple", GINT_TO_POINTER(multiple && !save ? 1 : 0));
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* chooser, gint response, gpointer) {
                     auto* held = static_cast<Reply*>(g_object_get_data(G_OBJECT(chooser), "tarvo-reply"));
                     bool multiple = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(chooser), "tarvo-multiple")) != 0;
                     // Stays null when the person cancels.
                     Json answer(nullptr);
                     if (response == GTK_RESPONSE_ACCEPT) {
                       GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
                       Json paths = Json::array();
                       for (GSList* it = files; it != nullptr; it = it->next) paths.push_back(static_cast<char*>(it->data));
                       g_slist_free_full(files, g_free);
                       // With "multiple" the answer is an array even for a single file; otherwise
                       // it is the bare path as text. The page can thus rely on the shape it asked
                       // for.
                       if (multiple) {
                         answer = std::move(paths);
                       } else if (!paths.empty()) {
                         answer = paths[0];
                       }
                     }
                     (*held)(std::move(answer));
                     // Gives back the reference from gtk_file_chooser_native_new, and the reply
                     // goes with it, so this stays the last step.
                     g_object_unref(chooser);
                   }),
                   nullptr);
  // Returns at once; the answer comes later from the main loop.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// Shows a file selected in its folder through the file manager's D-Bus interface; when no
// file manager offers it, opens the folder instead.
void reveal_in_folder(const std::string& path, Reply reply) {
  GError* failure = nullptr;
  // Fails for a path that is not absolute, such as "a.txt"; the reply then gets the error at once
  // and D-Bus is never asked.
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &failure);
  if (uri == nullptr) {
    std::string text = failure ? failure->message : "ungueltiger Pfad";
    g_clear_error(&failure);
    return reply(Error(fmt::format("Oeffnen fehlgeschlagen: {}", text)));
  }
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  // The builder copies the text, so the URI can be freed right after.
  g_variant_builder_add(&items, "s", uri);
  g_free(uri);
  // Outlives this function, since the D-Bus answer arrives later. Each way out replies once and
  // then deletes it.
  struct Pending {
    std::string path;
    Reply reply;
  };
  auto* pending = new Pending{path, std::move(reply)};
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // Opens the folder that holds the file, for "/srv/a.txt" that is "/srv/", and passes on the
  // opener's success or error.
  auto fall_back = [](Pending* pending) {
    auto opened = platform::open_with_system(folder_of(pending->path));
    pending->reply(opened ? Result<Json>(Json(nullptr)) : Result<Json>(Error(opened.error())));
    delete pending;
  };
  if (bus == nullptr) {
    // Only g_variant_new below empties the builder, so this way out has to release its contents
    // itself.
    g_variant_builder_clear(&items);
    return fall_back(pending);
  }
  // The format "(ass)" is an array of strings followed by one string. The call takes over the new
  // variant, so nothing is released here. It waits at most 5000 ms without blocking the GTK
  // thread; a timeout ends in the callback as a failed call.
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
      g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        // Null for every failure alike, be it no such service, an error from it or the timeout,
        // and each leads to opening the folder.
        GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (answer != nullptr) {
          g_variant_unref(answer);
          pending->reply(Json(nullptr));
          delete pending;
          return;
        }
        auto opened = platform::open_with_system(folder_of(pending->path));
        pending->reply(opened ? Result<Json>(Json(nullptr)) : Result<Json>(Error(opened.error())));
        delete pending;
      },
      pending);
  // The running call keeps its own reference to the connection, so this one can go before the
  // answer is there.
  g_object_unref(bus);
}

}  // namespace tarvo::shell
