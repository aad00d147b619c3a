// The module's one entry point: the table of functions the executable and the test hosts
// call. GTK starts here, never in the executable, so the server modes stay without it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "desktop/desktop_hooks.h"
#include "core/knowledge_store.h"
#include "shell/app_context.h"
#include "shell/command_table.h"
#include "shell/desktop_start.h"
#include "shell/internal/desktop_app.h"
#include "shell/internal/popup_app.h"
#include "shell/file_pickers.h"
#include "shell/internal/gtk_file_pickers.h"
#include "shell/internal/webview_shell.h"
#include "shell/module_api.h"

namespace tarvo::shell {
namespace {

// The commands' state for a session that a test host opens, like the desktop app's own.
CommandEnv& desktop_env() {
  static core::KnowledgeDb knowledge;
  static CommandEnv env = [] {
    if (auto path = core::knowledge_db_path()) open_knowledge_silently(knowledge, *path);
    return CommandEnv{&knowledge};
  }();
  return env;
}

// Events that core raises (the on/off switch) reach every page.
void install_event_hook() {
  desktop::DesktopShellHooks hooks;
  hooks.emit_event = [](const std::string& event, const Json& payload) { emit_to_pages(event, payload); };
  desktop::install_desktop_shell_hooks(std::move(hooks));
}

ShellSession* open_session(const ShellSessionOptions& options, std::string& error) {
  if (!gtk_init_check(nullptr, nullptr)) {
    error = "GTK konnte nicht starten (keine Anzeige?)";
    return nullptr;
  }
  install_event_hook();
  AppContext context = generate_app_context(options.pages.empty() ? embedded_pages() : options.pages);
  auto session = open_shell(context, options.website_data_dir, options.start_page, &desktop_env());
  if (!session) {
    error = session.error();
    return nullptr;
  }
  internal::install_gtk_file_pickers(*session);
  return *session;
}

// The pickers hold the session: they go first.
void close_session(ShellSession* session) {
  install_file_picker(nullptr);
  close_shell(session);
}

void emit_event(const char* event, const char* payload_json) {
  auto payload = core::parse_json(payload_json ? payload_json : "null");
  emit_to_pages(event ? event : "", payload ? *payload : Json(nullptr));
}

const ShellModule kModule = {
    kShellModuleAbi,
    run_desktop_app,
    run_delete_popup,
    open_session,
    [](ShellSession* session, const char* label) -> void* { return shell_window(session, label); },
    [](ShellSession* session, const char* label) -> void* { return shell_view(session, label); },
    emit_event,
    close_session,
};

}  // namespace
}  // namespace tarvo::shell

extern "C" __attribute__((visibility("default"))) const tarvo::shell::ShellModule* tarvo_shell_module() {
  return &tarvo::shell::kModule;
}
