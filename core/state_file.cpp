#include "core/state_file.h"

#include <fmt/format.h>


#include "core/app_paths.h"
#include "core/state_snapshot.h"
#include "platform/files.h"
#include "platform/log_line.h"
#include "platform/utf8.h"

namespace tarvo::core {
namespace {

constexpr const char* kNotUtf8 = "kein gültiges UTF-8";
constexpr const char* kNotAnObject = "oberste Ebene ist kein JSON-Objekt";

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

std::unique_lock<std::recursive_mutex> hold_state_writes() {
  static std::recursive_mutex writes;
  return std::unique_lock(writes);
}

Result<void> write_state_file(const std::string& path, const Json& tree) {
  const auto held = hold_state_writes();
  if (auto written = platform::replace_file_atomically(path, state_file_bytes(tree)); !written) {
    return written;
  }
  invalidate_state_cache();
  remember_whole_state(path, platform::file_stamp(path), tree);
  return {};
}

Result<StateEdit> update_state_file(const std::string& path, const StateUpdate& update,
                                    const StateEditTexts& texts) {
  const auto held = hold_state_writes();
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

  Result<StateEdit> changed = update(state);
  if (!changed || *changed == StateEdit::kUnchanged) return changed;
  if (auto written = write_state_file(path, state); !written) return with(texts.write, written.error());
  return StateEdit::kChanged;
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
