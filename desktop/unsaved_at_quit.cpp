#include "desktop/unsaved_at_quit.h"

#include <fmt/format.h>

#include <mutex>
#include <string_view>
#include <utility>

#include "core/activity_log.h"
#include "desktop/desktop_hooks.h"
#include "platform/log_line.h"

namespace tarvo::desktop {
namespace {

// The parts as the notice names them in German, by the window's names.
struct PartName {
  std::string_view part;
  std::string_view german;
};
constexpr PartName kPartNames[] = {
    {"levels", "KI-Zugriff"},   {"shares", "Ordner im Tarvo"},      {"projects", "Projekte"},
    {"ki", "verbundene KI-Apps"}, {"settings", "Einstellungen"},
};

// The window's report and whether it was asked and has not answered. One mutex: the
// window's calls and the tray's "quit" may come on different threads (the test shim
// serves each call on a thread of its own).
std::mutex g_mutex;
std::optional<UnsavedChange> g_unsaved;
bool g_asked = false;

// Takes the owed change out (it is recorded once) and forgets the question.
std::optional<UnsavedChange> take_unsaved() {
  std::lock_guard lock(g_mutex);
  g_asked = false;
  return std::exchange(g_unsaved, std::nullopt);
}

}  // namespace

void report_unsaved(bool owed, std::vector<std::string> parts, std::string reason) {
  std::lock_guard lock(g_mutex);
  if (!owed) {
    g_unsaved.reset();
    return;
  }
  g_unsaved = UnsavedChange{std::move(parts), std::move(reason)};
}

std::optional<UnsavedChange> unsaved_change() {
  std::lock_guard lock(g_mutex);
  return g_unsaved;
}

bool ask_window_before_quit() {
  {
    std::lock_guard lock(g_mutex);
    if (!g_unsaved) return false;
    if (!g_asked) {
      g_asked = true;
      return true;
    }
  }
  if (auto lost = take_unsaved()) record_unsaved_at_quit(*lost);
  return false;
}

void answer_quit(bool quit, bool unsaved) {
  if (!quit) {
    std::lock_guard lock(g_mutex);
    g_asked = false;
    return;
  }
  auto lost = take_unsaved();
  if (lost && unsaved) record_unsaved_at_quit(*lost);
  quit_desktop_app();
}

std::string unsaved_at_quit_text(const UnsavedChange& change) {
  std::string parts;
  for (const std::string& part : change.parts) {
    for (const PartName& name : kPartNames) {
      if (name.part != part) continue;
      if (!parts.empty()) parts += ", ";
      parts += name.german;
    }
  }
  if (parts.empty()) parts = "die letzte Änderung";
  return fmt::format("Beim Beenden nicht gespeichert: {}. KI-Apps sehen den vorigen Stand. Grund: {}", parts,
                     change.reason.empty() ? "unbekannt" : change.reason);
}

void record_unsaved_at_quit(const UnsavedChange& change) {
  const std::string text = unsaved_at_quit_text(change);
  platform::write_log_line("[TARVO SAVE] " + text + "\n");
  // The log of what happened to the shared files, which the window shows: a change of the
  // AI's access that never reached the file belongs there beside the AI's calls. It is
  // kept as the user (or the team policy) keeps the log.
  core::log_own_entry({{"ki", "Tarvo"},
                       {"tool", "-"},
                       {"art", "nicht-gespeichert"},
                       {"path", ""},
                       {"level", "-"},
                       {"status", "fehler"},
                       {"detail", text},
                       {core::kEndMember, core::kEndFailed}});
}

}  // namespace tarvo::desktop
