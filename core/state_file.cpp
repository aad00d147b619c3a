#include "core/state_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "core/app_paths.h"
#include "core/level.h"
#include "core/state_snapshot.h"
#include "platform/files.h"
#include "platform/log_line.h"
#include "platform/utf8.h"

namespace tarvo::core {
namespace {

constexpr const char* kNotUtf8 = "kein gültiges UTF-8";
constexpr const char* kNotAnObject = "oberste Ebene ist kein JSON-Objekt";
constexpr std::chrono::milliseconds kStateLockWait{10000};

std::atomic<int64_t> g_lock_wait_ms{kStateLockWait.count()};

// The lock files this thread holds through an outer hold: a nested hold takes only the
// mutex, since a second descriptor of the same process would wait for the first.
thread_local std::vector<std::string> t_held_locks;

std::recursive_mutex& process_writes() {
  static std::recursive_mutex writes;
  return writes;
}

std::string folder_part(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_part(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Error with(const std::string& format, const std::string& detail) {
  return Error(fmt::format(fmt::runtime(format), detail));
}

// The file as UTF-8 text; the error is the bare reason for the caller's own wording.
Result<std::string> read_text(const std::string& path) {
  auto bytes = platform::read_file(path);
  if (!bytes) return Error(bytes.error());
  if (!platform::is_valid_utf8(*bytes)) return Error(kNotUtf8);
  return bytes;
}

}  // namespace

std::string state_file_bytes(const Json& tree) { return to_pretty_json(tree); }

StateWriteHold::StateWriteHold(StateWriteHold&& other) noexcept
    : process_(std::move(other.process_)), file_(std::move(other.file_)), lock_path_(std::move(other.lock_path_)) {
  other.file_.reset();
}

StateWriteHold::~StateWriteHold() { unlock(); }

void StateWriteHold::unlock() {
  if (file_) {
    if (auto held = std::find(t_held_locks.begin(), t_held_locks.end(), lock_path_); held != t_held_locks.end()) {
      t_held_locks.erase(held);
    }
    file_.reset();
  }
  if (process_.owns_lock()) process_.unlock();
}

Result<StateWriteHold> hold_state_writes(const std::string& state_path) {
  StateWriteHold hold{std::unique_lock(process_writes())};
  std::string folder = folder_part(state_path);
  std::string lock_path = (folder == "/" ? "" : folder) + "/" + kStateLockFile;
  if (std::find(t_held_locks.begin(), t_held_locks.end(), lock_path) != t_held_locks.end()) return hold;
  const std::chrono::milliseconds wait{g_lock_wait_ms.load()};
  auto lock = platform::ExclusiveFileLock::acquire_within(lock_path, wait);
  if (!lock) {
    const std::string file = name_part(state_path);
    if (lock.error_kind() == ErrorKind::kBusy) {
      return Error(fmt::format("Konnte {} nicht sperren: ein anderer Tarvo-Prozess hält {} seit {} ms; nichts "
                               "wurde geschrieben",
                               file, kStateLockFile, wait.count()),
                   ErrorKind::kBusy);
    }
    return Error(fmt::format("Konnte {} nicht sperren: {}", file, lock.error()), lock.error_kind());
  }
  hold.file_.emplace(std::move(*lock));
  hold.lock_path_ = lock_path;
  t_held_locks.push_back(std::move(lock_path));
  return hold;
}

void set_state_lock_wait_for_testing(std::optional<std::chrono::milliseconds> limit) {
  g_lock_wait_ms = limit.value_or(kStateLockWait).count();
}

Result<void> write_state_file(const std::string& path, const Json& tree) {
  auto held = hold_state_writes(path);
  if (!held) return held.failure();
  if (auto written = platform::replace_file_atomically(path, state_file_bytes(tree)); !written) {
    return written;
  }
  invalidate_state_cache();
  remember_whole_state(path, platform::file_stamp(path), tree);
  return {};
}

namespace {

Result<StateWriteHold> hold_for_edit(const std::string& path, const StateEditTexts& texts) {
  auto held = hold_state_writes(path);
  if (!held) {
    // No folder for the lock file: no state file either.
    if (texts.missing && held.error_kind() == ErrorKind::kNotFound && !platform::path_exists(path)) {
      return Error(*texts.missing);
    }
    return with(texts.write, held.error());
  }
  return held;
}

// The whole tree an edit starts from, read under the caller's hold; its top level is an
// object.
Result<Json> read_for_edit(const std::string& path, const StateEditTexts& texts) {
  std::string text = "{}";
  std::optional<platform::FileStamp> read_at;
  if (platform::path_exists(path)) {
    read_at = platform::file_stamp(path);
    auto read = read_text(path);
    if (!read) return with(texts.read, read.error());
    text = std::move(*read);
  } else if (texts.missing) {
    return Error(*texts.missing);
  }
  auto tree = parse_json(text);
  if (!tree) return with(texts.parse, tree.error());
  remember_whole_state(path, read_at, *tree);
  Json& state = *tree;
  if (state.is_null()) state = Json::object();
  // Setting a member on an array or a number would throw; such a file is left alone.
  if (!state.is_object()) return with(texts.parse, kNotAnObject);
  return tree;
}

// What one member of a top-level object holds while both the old and the new records
// stand: of two levels the stricter; of anything else what was read, since the old place
// still holds what that names while the disk changes (a moved backup copy whose original
// stays keeps its one key, and the copy stays recorded where it still lies).
Json both_values(const Json& before, const Json& after) {
  if (before.is_string() && after.is_string()) {
    const std::optional<Level> was = parse_level(before.get<std::string>());
    const std::optional<Level> now = parse_level(after.get<std::string>());
    if (was && now) return std::string(level_text(std::min(*was, *now)));
  }
  return before;
}

// `after` with what `before` held and `after` no longer does put back, two levels deep.
Json with_what_was_taken_out(const Json& before, Json after) {
  for (auto member = before.begin(); member != before.end(); ++member) {
    auto now = after.find(member.key());
    if (now == after.end()) {
      after[member.key()] = member.value();
    } else if (now->is_object() && member->is_object()) {
      for (auto inner = member->begin(); inner != member->end(); ++inner) {
        auto there = now->find(inner.key());
        if (there == now->end()) {
          (*now)[inner.key()] = inner.value();
        } else if (*there != inner.value()) {
          *there = both_values(inner.value(), *there);
        }
      }
    } else if (now->is_array() && member->is_array()) {
      for (const Json& element : *member) {
        if (std::find(now->begin(), now->end(), element) == now->end()) now->push_back(element);
      }
    }
  }
  return after;
}

}  // namespace

Result<StateEdit> update_state_file(const std::string& path, const StateUpdate& update,
                                    const StateEditTexts& texts) {
  auto held = hold_for_edit(path, texts);
  if (!held) return held.failure();
  auto tree = read_for_edit(path, texts);
  if (!tree) return tree.failure();
  Json& state = *tree;
  Result<StateEdit> changed = update(state);
  if (!changed || *changed == StateEdit::kUnchanged) return changed;
  if (auto written = write_state_file(path, state); !written) return with(texts.write, written.error());
  return StateEdit::kChanged;
}

Result<AroundStepEnd> edit_state_around(const std::string& path, const StateChange& change,
                                        const std::function<DiskStep()>& step, const StateEditTexts& texts) {
  auto held = hold_for_edit(path, texts);
  if (!held) return held.failure();
  auto before = read_for_edit(path, texts);
  if (!before) return before.failure();
  Json after = *before;
  if (Result<void> changed = change(after); !changed) return changed.failure();
  const Json both = with_what_was_taken_out(*before, after);
  if (both != *before) {
    if (auto written = write_state_file(path, both); !written) return with(texts.write, written.error());
  }

  AroundStepEnd end{step(), std::nullopt};
  const Json* last = end.step == DiskStep::kDone ? &after : end.step == DiskStep::kUndone ? &*before : nullptr;
  if (last != nullptr && *last != both) {
    if (auto written = write_state_file(path, *last); !written) {
      end.after_step_error = fmt::format(fmt::runtime(texts.write), written.error());
    }
  }
  return end;
}

Result<void> edit_state_file(const std::string& path, const StateChange& change,
                             const StateEditTexts& texts) {
  Result<StateEdit> edited = update_state_file(
      path,
      [&](Json& state) -> Result<StateEdit> {
        if (Result<void> changed = change(state); !changed) return changed.failure();
        return StateEdit::kChanged;
      },
      texts);
  if (!edited) return edited.failure();
  return {};
}

Result<void> set_state_value(const std::string& key, const std::string& text) {
  auto path = state_file_path();
  if (!path) return Error(path.error());
  StateEditTexts texts;
  texts.missing = "tarvo-state.json nicht gefunden";
  return edit_state_file(
      *path,
      [&](Json& state) -> Result<void> {
        state[key] = text;
        return {};
      },
      texts);
}

Result<std::string> load_state() {
  auto path = state_file_path_for_app();
  if (!path) return Error(path.error());
  if (!platform::path_exists(*path)) {
    platform::write_log_line("[TARVO] No saved state found\n");
    return std::string("null");
  }
  const auto read_at = platform::file_stamp(*path);
  auto text = read_text(*path);
  if (!text) return Error(fmt::format("Konnte State nicht laden: {}", text.error()));
  auto parsed = parse_json(*text);
  if (!parsed) return Error(fmt::format("State-Datei beschädigt: {}", parsed.error()));
  remember_whole_state(*path, read_at, std::move(*parsed));
  return text;
}

}  // namespace tarvo::core
