/*
 * Keeps the lasting record of ids given to own AI connections inside the shared state file. Both
 * public calls run through edit_names, which reads the record and, when an id is passed, changes
 * it in the same editor pass. Nothing is cached between calls, so each answer comes from the file
 * as that pass found it, plus the new entry.
 */
#include "connect/own_ki_names.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/app_paths.h"
#include "core/json.h"
#include "core/state_file.h"

namespace tarvo::connect {
namespace {

using core::Json;

constexpr const char* kKey = "custom_ki_names";
constexpr std::string_view kPrefix = "custom_";

// The size test is needed because all_of is true for an empty range, so "custom_" alone would
// otherwise pass. "custom_a1" is accepted, "custom_A1" and "custom_a-1" are not.
bool is_own_ki_id(std::string_view id) {
  if (!id.starts_with(kPrefix) || id.size() == kPrefix.size()) return false;
  return std::all_of(id.begin() + kPrefix.size(), id.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

std::map<std::string, std::string> names_in(const Json& state) {
  std::map<std::string, std::string> names;
  const Json* record = core::json_object(state, kKey);
  if (record == nullptr) return names;
  for (const auto& [id, name] : record->items()) {
    // Members of another kind are left out of the answer but stay in the state.
    if (name.is_string()) names.emplace(id, name.get<std::string>());
  }
  return names;
}

// Reads the record, and changes it when `ki_id` is given, in one pass of the state
// file's editor, so reading and writing answer the same errors.
Result<std::map<std::string, std::string>> edit_names(const std::string* ki_id, const std::string& name) {
  auto path = core::state_file_path();
  if (!path) return path.failure();
  std::map<std::string, std::string> names;
  auto edited = core::update_state_file(*path, [&](Json& state) -> Result<core::StateEdit> {
    // Filled before the early returns, so a plain read and an unchanged name also answer the
    // record.
    names = names_in(state);
    if (ki_id == nullptr) return core::StateEdit::kUnchanged;
    if (auto it = names.find(*ki_id); it != names.end() && it->second == name) return core::StateEdit::kUnchanged;
    // A missing member, or one that is no object, must become an object before an id can be set in
    // it.
    if (core::json_object(state, kKey) == nullptr) state[kKey] = Json::object();
    state[kKey][*ki_id] = name;
    // The map was copied before the change, so the new name is entered here as well.
    names[*ki_id] = name;
    return core::StateEdit::kChanged;
  });
  if (!edited) return edited.failure();
  return names;
}

}  // namespace

Result<std::map<std::string, std::string>> custom_ki_names() { return edit_names(nullptr, {}); }

Result<std::map<std::string, std::string>> remember_custom_ki(const std::string& ki_id, const std::string& name) {
  // Checked before the state file is touched, so a refused id leaves no trace.
  if (!is_own_ki_id(ki_id)) return Error(fmt::format("Keine eigene KI-Verbindung: {}", ki_id));
  return edit_names(&ki_id, name);
}

}  // namespace tarvo::connect
