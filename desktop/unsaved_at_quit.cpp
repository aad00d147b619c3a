#include "desktop/unsaved_at_quit.h"

#include <fmt/format.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include "core/activity_log.h"
#include "desktop/desktop_hooks.h"
#include "desktop/state_merge.h"
#include "platform/log_line.h"

namespace tarvo::desktop {
namespace {

using core::Json;

// The parts as the notice names them in German, by the window's names.
struct PartName {
  std::string_view part;
  std::string_view german;
};
constexpr PartName kPartNames[] = {
    {"levels", "KI-Zugriff"},   {"shares", "Ordner im Tarvo"},      {"projects", "Projekte"},
    {"ki", "verbundene KI-Apps"}, {"settings", "Einstellungen"},
};

// The levels as the window's level menu names them in German.
constexpr std::pair<std::string_view, std::string_view> kLevelNames[] = {
    {"red", "Gesperrt"}, {"yellow", "Nur lesen"}, {"orange", "Kopie bearbeiten"}, {"teal", "Backup"},
    {"green", "Bearbeiten"},
};

// The notice's sentences for a cause it names by its kind, in German.
constexpr std::pair<std::string_view, std::string_view> kReasonsByKind[] = {
    {"busy", "Ein anderer Tarvo-Prozess hält die Datei gesperrt (tarvo-state.lock), etwa ein KI-Server, der hängt. "
             "Deshalb wurde nichts geschrieben."},
    {"no_space", "Auf dem Datenträger ist kein Platz mehr frei (oder dein Speicherkontingent ist aufgebraucht). "
                 "Deshalb wurde nichts geschrieben."},
    {"given_up", "Das Zeitlimit wurde überschritten."},
};

// The window's report and whether it was asked and has not answered, and whether it said
// it heard. One mutex: the window's calls and the tray's "quit" may come on different
// threads (the test shim serves each call on a thread of its own).
std::mutex g_mutex;
std::optional<UnsavedChange> g_unsaved;
bool g_asked = false;
bool g_heard = false;

// Takes the owed change out (it is recorded once) and forgets the question.
std::optional<UnsavedChange> take_unsaved() {
  std::lock_guard lock(g_mutex);
  g_asked = false;
  g_heard = false;
  return std::exchange(g_unsaved, std::nullopt);
}

std::string level_name(const Json& level) {
  if (!level.is_string()) return "?";
  for (const auto& [value, name] : kLevelNames) {
    if (value == level.get_ref<const std::string&>()) return std::string(name);
  }
  return level.get<std::string>();
}

// The texts of `list` (the rest passed over).
std::set<std::string> texts_of(const Json& list) {
  std::set<std::string> texts;
  if (!list.is_array()) return texts;
  for (const Json& entry : list) {
    if (entry.is_string()) texts.insert(entry.get<std::string>());
  }
  return texts;
}

// The paths of the shares in "items" (projects and entries without a path passed over).
std::set<std::string> share_paths(const Json& items) {
  std::set<std::string> paths;
  if (!items.is_array()) return paths;
  for (const Json& item : items) {
    if (!item.is_object() || item.value("type", "") == "project") continue;
    auto path = item.find("path");
    if (path != item.end() && path->is_string() && !path->get_ref<const std::string&>().empty()) {
      paths.insert(path->get<std::string>());
    }
  }
  return paths;
}

// `path` on one line: a control character (a line feed in a name) as %XX, so that the
// record's line names no other file.
std::string one_line(std::string_view path) {
  std::string out;
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      out += fmt::format("%{:02X}", byte);
    } else {
      out += c;
    }
  }
  return out;
}

// Each path of `now` that `before` lacks, followed by `added`, then each path of `before` that
// `now` lacks, followed by `gone`.
void name_differences(const std::set<std::string>& now, const std::set<std::string>& before, std::string_view added,
                      std::string_view gone, std::vector<std::string>& named) {
  for (const std::string& path : now) {
    if (!before.contains(path)) named.push_back(one_line(path) + std::string(added));
  }
  for (const std::string& path : before) {
    if (!now.contains(path)) named.push_back(one_line(path) + std::string(gone));
  }
}

// What the page changed against what it held of the file, one phrase a place.
std::vector<std::string> level_changes(const Json& page, const Json& held) {
  std::vector<std::string> named;
  const Json none = Json::object();
  const Json& mine = page.contains("permissions") && page["permissions"].is_object() ? page["permissions"] : none;
  const Json& before = held.contains("permissions") && held["permissions"].is_object() ? held["permissions"] : none;
  for (const auto& [path, level] : mine.items()) {
    if (!before.contains(path) || before[path] != level) named.push_back(fmt::format("{}: {}", one_line(path), level_name(level)));
  }
  for (const auto& [path, level] : before.items()) {
    if (!mine.contains(path)) named.push_back(fmt::format("{}: eigene Stufe entfernt", one_line(path)));
  }
  name_differences(texts_of(page.value("excluded", Json())), texts_of(held.value("excluded", Json())),
                   ": ausgeschlossen", ": nicht mehr ausgeschlossen", named);
  return named;
}

std::vector<std::string> share_changes(const Json& page, const Json& held) {
  std::vector<std::string> named;
  name_differences(share_paths(page.value("items", Json())), share_paths(held.value("items", Json())), " hinzugefügt",
                   " entfernt", named);
  return named;
}

// " (a; b; … und n weitere)", or "" for none.
std::string named_places(const std::vector<std::string>& places) {
  if (places.empty()) return "";
  std::string text;
  for (std::size_t i = 0; i < places.size() && i < kNamedPlaces; ++i) text += (i == 0 ? "" : "; ") + places[i];
  if (places.size() > kNamedPlaces) text += fmt::format(" und {} weitere", places.size() - kNamedPlaces);
  return " (" + text + ")";
}

std::string reason_text(const UnsavedChange& change) {
  for (const auto& [kind, sentence] : kReasonsByKind) {
    if (kind == change.kind) return std::string(sentence);
  }
  return change.reason.empty() ? "unbekannt" : change.reason;
}

std::string_view kind_word(ErrorKind kind) {
  if (kind == ErrorKind::kBusy) return "busy";
  if (kind == ErrorKind::kNoSpace) return "no_space";
  return "";
}

// The save's outcome, shared by the one who waits and the thread that saves: the thread
// may outlive the wait (a save waiting for the state lock), and the process ends then.
struct LastTry {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<Result<SaveOutcome>> result;
};

}  // namespace

void report_unsaved(bool owed, UnsavedChange change) {
  std::lock_guard lock(g_mutex);
  if (!owed) {
    g_unsaved.reset();
    return;
  }
  g_unsaved = std::move(change);
}

std::optional<UnsavedChange> unsaved_change() {
  std::lock_guard lock(g_mutex);
  return g_unsaved;
}

Json owed_save_answer() {
  auto owed = unsaved_change();
  if (!owed) return Json(nullptr);
  return Json{{"parts", owed->parts}, {"reason", owed->reason}, {"kind", owed->kind}, {"stateJson", owed->state_json}};
}

bool ask_window_before_quit(std::chrono::milliseconds bound) {
  {
    std::lock_guard lock(g_mutex);
    if (!g_unsaved) return false;
    if (!g_asked) {
      g_asked = true;
      g_heard = false;
      return true;
    }
  }
  save_or_record_at_quit(bound);
  return false;
}

void window_heard_quit() {
  std::lock_guard lock(g_mutex);
  if (g_asked) g_heard = true;
}

void end_unheard_quit(std::chrono::milliseconds bound) {
  {
    std::lock_guard lock(g_mutex);
    if (!g_asked || g_heard) return;
  }
  save_or_record_at_quit(bound);
  quit_desktop_app();
}

void end_on_signal(std::chrono::milliseconds bound) {
  save_or_record_at_quit(bound);
  quit_desktop_app();
}

bool save_or_record_at_quit(std::chrono::milliseconds bound) {
  std::optional<UnsavedChange> lost = take_unsaved();
  if (!lost) return true;
  if (!lost->state_json.empty()) {
    auto last = std::make_shared<LastTry>();
    std::thread([last, state = lost->state_json] {
      auto saved = save_state(state);
      std::lock_guard lock(last->mutex);
      last->result.emplace(std::move(saved));
      last->done.notify_all();
    }).detach();
    std::unique_lock lock(last->mutex);
    if (last->done.wait_for(lock, bound, [&] { return last->result.has_value(); })) {
      const Result<SaveOutcome>& saved = *last->result;
      if (saved || saved.error().find("[POLICY]") != std::string::npos) return true;
      lost->reason = saved.error();
      lost->kind = kind_word(saved.error_kind());
    }
  }
  record_unsaved_at_quit(*lost);
  return false;
}

void answer_quit(bool quit, bool unsaved) {
  if (!quit) {
    std::lock_guard lock(g_mutex);
    g_asked = false;
    g_heard = false;
    return;
  }
  auto lost = take_unsaved();
  if (lost && unsaved) record_unsaved_at_quit(*lost);
  quit_desktop_app();
}

std::string unsaved_at_quit_text(const UnsavedChange& change) {
  Json page = Json::object(), held;
  if (auto parsed = core::parse_json(change.state_json); parsed && parsed->is_object()) page = std::move(*parsed);
  if (auto read = page.find("lastRead"); read != page.end() && read->is_object()) {
    if (auto found = read->find("held"); found != read->end() && found->is_object()) held = *found;
  }
  std::string parts;
  for (const std::string& part : change.parts) {
    for (const PartName& name : kPartNames) {
      if (name.part != part) continue;
      if (!parts.empty()) parts += ", ";
      parts += name.german;
      if (held.is_null()) continue;
      if (part == "levels") parts += named_places(level_changes(page, held));
      if (part == "shares") parts += named_places(share_changes(page, held));
    }
  }
  if (parts.empty()) parts = "die letzte Änderung";
  return fmt::format("Beim Beenden nicht gespeichert: {}. KI-Apps sehen den vorigen Stand. Grund: {}", parts,
                     reason_text(change));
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
