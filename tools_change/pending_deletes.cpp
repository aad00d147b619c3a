/*
 * Keeps the list of pending delete requests in a JSON file in the app's data folder. Changes go
 * through change_pending_deletes, which loads the list, lets a callback edit it and saves it only
 * when the callback reports a change. The file's text is built by hand from the member table,
 * which also drives reading, so both sides agree on the names. A request may carry a fingerprint
 * of the entry as it was shown; it is stored in the file but left out of the text for the pages.
 */
#include "tools_change/pending_deletes.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <type_traits>

#include "core/app_paths.h"
#include "core/json.h"
#include "core/json_mismatch.h"
#include "core/unicode.h"
#include "platform/files.h"
#include "platform/shared_log.h"

namespace tarvo::tools_change {
namespace {

using core::Json;

using Member = std::string PendingDeleteRequest::*;
// The table's order is the order in which the members are written. All six are texts, file_size
// included, and all six are required when a request is read.
constexpr std::array<std::pair<const char*, Member>, 6> kMembers = {{
    {"id", &PendingDeleteRequest::id},
    {"path", &PendingDeleteRequest::path},
    {"file_name", &PendingDeleteRequest::file_name},
    {"file_size", &PendingDeleteRequest::file_size},
    {"requested_at", &PendingDeleteRequest::requested_at},
    {"requester", &PendingDeleteRequest::requester},
}};

// Used in both directions, so a name changed here makes fingerprints already stored under the old
// name unreadable.
constexpr std::array<std::pair<const char*, platform::EntryType>, 4> kKinds = {{
    {"file", platform::EntryType::kFile},
    {"folder", platform::EntryType::kDirectory},
    {"link", platform::EntryType::kLink},
    {"other", platform::EntryType::kOther},
}};

// Builds the object in up to three pieces: the first opens the brace and the last closes it, with
// doubled braces standing for single ones in the format text. birth_ns is written only when known,
// since its absence is how the reader recognises an unknown birth time.
std::string shown_to_json(const platform::EntryFingerprint& shown) {
  std::string kind = "other";
  for (const auto& [name, type] : kKinds) {
    if (type == shown.type) kind = name;
  }
  std::string out = fmt::format(R"({{"kind":"{}","device":{},"inode":{})", kind, shown.device, shown.inode);
  if (shown.birth_ns) out += fmt::format(R"(,"birth_ns":{})", *shown.birth_ns);
  out += fmt::format(R"(,"size":{},"modified_ns":{},"entries":{}}})", shown.size, shown.modified_ns, shown.entries);
  return out;
}

// Anything but the written form counts as no record: the request stays, unconfirmable.
std::optional<platform::EntryFingerprint> shown_from_json(const Json* value) {
  if (value == nullptr || !value->is_object()) return std::nullopt;
  platform::EntryFingerprint shown;
  const Json* kind = core::json_member(*value, "kind");
  if (kind == nullptr || !kind->is_string()) return std::nullopt;
  bool known = false;
  for (const auto& [name, type] : kKinds) {
    if (kind->get<std::string>() == name) {
      shown.type = type;
      known = true;
    }
  }
  if (!known) return std::nullopt;
  // Reads one required integer into a field of whatever integer type it has. A missing member, a
  // text such as "12" or a fraction such as 1.5 gives false, and the whole fingerprint is then
  // dropped.
  auto whole = [&](const char* name, auto& into) {
    const Json* field = core::json_member(*value, name);
    if (field == nullptr || !field->is_number_integer()) return false;
    into = field->get<std::remove_reference_t<decltype(into)>>();
    return true;
  };
  if (!whole("device", shown.device) || !whole("inode", shown.inode) || !whole("size", shown.size) ||
      !whole("modified_ns", shown.modified_ns) || !whole("entries", shown.entries))
    return std::nullopt;
  // Absent is allowed and leaves birth_ns empty; present but not an integer voids the fingerprint,
  // so a damaged value is not mistaken for an unknown one.
  if (core::json_member(*value, "birth_ns") != nullptr) {
    int64_t birth = 0;
    if (!whole("birth_ns", birth)) return std::nullopt;
    shown.birth_ns = birth;
  }
  return shown;
}

// Strict about the six texts, where the first missing or mistyped one is an error, but lenient
// about the fingerprint: an unusable one leaves `shown` empty and the request is still returned.
Result<PendingDeleteRequest> request_from_json(const Json& value) {
  if (!value.is_object()) {
    return Error(fmt::format("invalid type: {}, expected struct PendingDeleteRequest", core::describe_json_value(value)));
  }
  PendingDeleteRequest request;
  for (const auto& [name, member] : kMembers) {
    const Json* field = core::json_member(value, name);
    if (field == nullptr) return Error(fmt::format("missing field `{}`", name));
    if (!field->is_string()) return Error(core::describe_text_mismatch(*field));
    request.*member = field->get<std::string>();
  }
  request.shown = shown_from_json(core::json_member(value, "shown"));
  return request;
}

}  // namespace

Result<std::string> pending_deletes_path() { return core::app_data_file(kPendingDeletesFile); }

// Writes the indented form with two spaces per level, and a bare "[]" for an empty list. The
// fingerprint goes last, on one line, and only when there is one.
std::string pending_deletes_text(const std::vector<PendingDeleteRequest>& list) {
  if (list.empty()) return "[]";
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) {
    out += i == 0 ? "\n  {" : ",\n  {";
    for (size_t m = 0; m < kMembers.size(); ++m) {
      out += m == 0 ? "\n    " : ",\n    ";
      core::append_json_string(out, kMembers[m].first);
      out += ": ";
      core::append_json_string(out, list[i].*kMembers[m].second);
    }
    if (list[i].shown) out += ",\n    \"shown\": " + shown_to_json(*list[i].shown);
    out += "\n  }";
  }
  out += "\n]";
  return out;
}

// A missing or blank file is an empty list. Anything else that does not parse is an error, and a
// single bad request fails the whole load instead of being skipped, so a later save cannot
// silently drop it.
Result<std::vector<PendingDeleteRequest>> load_pending_deletes() {
  auto path = pending_deletes_path();
  if (!path) return Error(path.error());
  if (!platform::path_exists(*path)) return std::vector<PendingDeleteRequest>{};
  auto text = platform::read_file(*path);
  if (!text) {
    // Gone between the test and the read: taken out by another process, so no list.
    if (!platform::path_exists(*path)) return std::vector<PendingDeleteRequest>{};
    return Error(fmt::format("Pending-Deletes lesen: {}", text.error()));
  }
  if (core::trim_white_space(*text).empty()) return std::vector<PendingDeleteRequest>{};
  auto parsed = core::parse_json(*text);
  if (!parsed) return Error(fmt::format("Pending-Deletes JSON: {}", parsed.error()));
  if (!parsed->is_array()) {
    return Error(fmt::format("Pending-Deletes JSON: invalid type: {}, expected a sequence",
                             core::describe_json_value(*parsed)));
  }
  std::vector<PendingDeleteRequest> list;
  for (const Json& element : *parsed) {
    auto request = request_from_json(element);
    if (!request) return Error(fmt::format("Pending-Deletes JSON: {}", request.error()));
    list.push_back(std::move(*request));
  }
  return list;
}

// Replaces the file in one step, so a reader sees either the old list or the new one, not a
// half-written text.
Result<void> save_pending_deletes(const std::vector<PendingDeleteRequest>& list) {
  auto path = pending_deletes_path();
  if (!path) return Error(path.error());
  if (auto written = platform::replace_file_atomically(*path, pending_deletes_text(list)); !written) {
    return Error(fmt::format("Pending-Deletes speichern: {}", written.error()));
  }
  return {};
}

// Compact text with the six members alone. A load error is passed on instead of being answered as
// an empty list, so the page can tell the two apart.
Result<std::string> get_pending_deletes() {
  auto list = load_pending_deletes();
  if (!list) return Error(list.error());
  std::string out = "[";
  for (size_t i = 0; i < list->size(); ++i) {
    if (i > 0) out += ',';
    out += '{';
    for (size_t m = 0; m < kMembers.size(); ++m) {
      if (m > 0) out += ',';
      core::append_json_string(out, kMembers[m].first);
      out += ':';
      core::append_json_string(out, (*list)[i].*kMembers[m].second);
    }
    out += '}';
  }
  out += ']';
  return out;
}

Result<void> change_pending_deletes(const PendingDeletesChange& change) {
  // Declared outside the inner block so that a lock taken there is held until the function
  // returns, across load, change and save.
  std::optional<platform::ExclusiveFileLock> lock;
  if (auto lock_path = core::app_data_file("pending-deletes.lock")) {
    if (auto taken = platform::ExclusiveFileLock::acquire(*lock_path)) lock.emplace(std::move(*taken));
  }
  auto list = load_pending_deletes();
  // Returning here keeps a file that could not be read or parsed from being overwritten by a new
  // list.
  if (!list) return Error(list.error());
  auto changed = change(*list);
  if (!changed) return Error(changed.error());
  // The callback edits the list in place and answers false when there is nothing to store; the
  // file is then not rewritten.
  if (!*changed) return {};
  return save_pending_deletes(*list);
}

}  // namespace tarvo::tools_change
