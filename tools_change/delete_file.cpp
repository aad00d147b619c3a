#include "tools_change/delete_file.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/cloud_paths.h"
#include "core/path_forms.h"
#include "core/path_text.h"
#include "core/resolver.h"
#include "core/stored_keys.h"
#include "core/text_forms.h"
#include "mcp/tool_arguments.h"
#include "platform/clock.h"
#include "platform/disk_changes.h"
#include "platform/files.h"
#include "platform/utf8.h"
#include "tools_change/cloud_delete.h"
#include "tools_change/internal/delete_rules.h"
#include "tools_change/internal/local_clock.h"
#include "tools_change/pending_deletes.h"
#include "tools_change/popup_launch.h"

namespace tarvo::tools_change {
namespace {

using mcp::RpcCode;

std::string request_id(const internal::LocalMoment& at) {
  return fmt::format("del_{:04}{:02}{:02}_{:02}{:02}{:02}_{:03}", at.year, at.month, at.day, at.hour, at.minute,
                     at.second, at.millisecond);
}

bool id_pending(const std::vector<PendingDeleteRequest>& list, const std::string& id) {
  return std::any_of(list.begin(), list.end(), [&](const PendingDeleteRequest& r) { return r.id == id; });
}

// Id and time of filing from the clock; an id that is pending already takes the next
// millisecond, so that every consumer finds the request it was shown.
void stamp_request(PendingDeleteRequest& request, const std::vector<PendingDeleteRequest>& list) {
  const int64_t now = platform::unix_millis();
  if (auto at = internal::local_moment(now)) {
    request.requested_at = fmt::format("{:02}.{:02}.{:04} {:02}:{:02}:{:02}", at->day, at->month, at->year, at->hour,
                                       at->minute, at->second);
  }
  for (int64_t millis = now;; ++millis) {
    auto at = internal::local_moment(millis);
    request.id = at ? request_id(*at) : fmt::format("del_{}", millis);
    if (!id_pending(list, request.id)) return;
  }
}

}  // namespace

mcp::ToolOutcome handle_delete_file(const mcp::CallRecord& call) {
  // A cloud path as sent (its gates are the dispatch's): a request like any other.
  if (auto raw = mcp::text_argument(call.arguments, "path"); raw && core::is_cloud_path(*raw))
    return file_cloud_delete_request(*raw);
  const mcp::CallTarget* target = call.target("path", "uri");
  if (target == nullptr) return mcp::tool_error(RpcCode::kInvalidParams, "Parameter 'path' oder 'uri' fehlt");
  const std::string& path = target->path;

  if (!call.snapshot) return mcp::tool_error(RpcCode::kStateError, call.snapshot_error);
  const core::StateSnapshot& snapshot = *call.snapshot;
  if (!core::is_in_active_item(path, snapshot.items))
    return mcp::tool_error(RpcCode::kBlocked, std::string(internal::kNotInActiveItem));
  const core::StoredLevel level = core::resolve_permission(path, snapshot);
  if (!internal::level_allows_delete(level)) return mcp::refusal_result(internal::level_refusal(level, path), level);
  if (core::is_backup_file(path, snapshot)) return mcp::refusal_result(std::string(internal::kBackupRefusal));
  if (!platform::path_exists(path))
    return mcp::failure_result(fmt::format("Datei/Ordner nicht gefunden: {}", core::shown_path(path)));
  if (core::is_shared_root(path, snapshot.items)) return mcp::refusal_result(std::string(internal::kRootRefusal));
  if (internal::is_system_file_name(path)) return mcp::refusal_result(std::string(internal::kSystemFileRefusal));

  PendingDeleteRequest request;
  // The list is JSON text: a path that is no UTF-8 is filed in the spelling answers show
  // it in, which the confirmation reads back as its bytes; the name is shown so in the
  // answer and the popup, one line whatever it holds.
  request.path = platform::is_valid_utf8(path) ? path : core::shown_path(path);
  request.file_name = core::shown_path(internal::request_file_name(path));
  request.requester = "KI-App";
  // The size shown comes from the same look as the fingerprint kept, so that what the
  // user is shown is what a confirmation will insist on.
  auto shown = internal::fingerprint_at(path);
  if (!shown) return mcp::tool_error(RpcCode::kOperationFailed, fmt::format("Metadaten: {}", shown.error()));
  request.shown = *shown;
  if (shown->type == platform::EntryType::kDirectory) {
    request.file_size = fmt::format("Ordner ({} Eintraege)", shown->entries);
  } else if (shown->type != platform::EntryType::kLink) {
    request.file_size = core::format_size(shown->size);
  } else {
    // A link is removed as a link; the user is shown what it leads to.
    auto stamp = platform::query_file_stamp(path);
    if (!stamp) return mcp::tool_error(RpcCode::kOperationFailed, fmt::format("Metadaten: {}", stamp.error()));
    request.file_size = platform::is_directory(path)
                            ? fmt::format("Ordner ({} Eintraege)", platform::count_folder_entries(path))
                            : core::format_size(stamp->size);
  }

  // Two spellings of one place ("S//a.txt", "S/./a.txt", through a link to its folder)
  // are one request; a link itself is another entry than what it leads to.
  const std::vector<core::SharedItem>& items = snapshot.items;
  return file_delete_request(request, [&items](const std::string& p) { return core::stored_key_form(p, items); });
}

mcp::ToolOutcome file_delete_request(PendingDeleteRequest& request, const std::function<std::string(const std::string&)>& key) {
  bool repeated = false;
  const std::string normal = key(request.path);
  auto filed = change_pending_deletes([&](std::vector<PendingDeleteRequest>& list) -> Result<bool> {
    repeated = std::any_of(list.begin(), list.end(), [&](const PendingDeleteRequest& r) { return key(r.path) == normal; });
    if (repeated) return false;
    stamp_request(request, list);
    list.push_back(request);
    return true;
  });
  if (!filed) return mcp::tool_error(RpcCode::kOperationFailed, filed.error());
  if (repeated) return mcp::text_result(fmt::format("Loesch-Antrag fuer '{}' bereits gestellt.", request.file_name));

  // The request stays filed whether or not the popup starts: the main window shows it too.
  (void)launch_popup_process();
  return mcp::text_result(fmt::format("\U0001F5D1 Loesch-Antrag: {}\nNutzer muss in Tarvo bestaetigen.", request.file_name));
}

}  // namespace tarvo::tools_change
