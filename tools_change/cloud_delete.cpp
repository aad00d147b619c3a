#include "tools_change/cloud_delete.h"

#include <fmt/format.h>

#include "core/access_gates.h"
#include "core/state_snapshot.h"
#include "core/stored_keys.h"
#include "mcp/tool_registry.h"

namespace tarvo::tools_change {
namespace {

std::string provider_name(const std::string& path) {
  if (path.starts_with("dropbox://")) return "Dropbox";
  if (path.starts_with("onedrive://")) return "OneDrive";
  return "Google Drive";
}

std::string cloud_file_name(const std::string& path) {
  std::string_view rest(path);
  rest.remove_prefix(rest.find("://") + 3);
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  size_t slash = rest.rfind('/');
  std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
  return name.empty() ? path : std::string(name);
}

}  // namespace

mcp::ToolOutcome file_cloud_delete_request(const std::string& path) {
  PendingDeleteRequest request;
  request.path = path;
  request.file_name = cloud_file_name(path);
  request.file_size = fmt::format("Cloud-Datei ({})", provider_name(path));
  request.requester = "KI-App";
  // Requests are one where they name one item as written (the exact form, which is a
  // cloud path's stored-key form): two names that only folding meets (Strasse.txt,
  // Straße.txt) may be two items, and the second must be filed too.
  return file_delete_request(request, [](const std::string& p) { return core::stored_key_form(p, {}); });
}

Result<void> carry_out_cloud_delete(const PendingDeleteRequest& request) {
  auto snapshot = core::load_state_snapshot();
  std::string snapshot_error = snapshot ? std::string() : snapshot.error();
  const core::StateSnapshot* taken = snapshot ? &*snapshot : nullptr;
  if (auto refused = core::check_cloud_access(request.path, true, taken, snapshot_error)) {
    // Worded as a confirmed local delete whose file left the active shares meanwhile.
    if (refused->outside)
      return Error(fmt::format("Loeschen verweigert: Datei nicht in aktivem Tarvo-Ordner: {}", request.path));
    return Error(fmt::format("Loeschen verweigert: {}", refused->failure.message));
  }
  const mcp::CloudOperations& clouds = mcp::cloud_operations();
  if (!clouds.delete_file) return Error("Cloud-Konten sind in dieser Version nicht verfuegbar.");
  auto done = clouds.delete_file(request.path);
  if (!done) return Error(done.error());
  return {};
}

}  // namespace tarvo::tools_change
