#include "accounts/cloud_tools.h"

#include <fmt/format.h>

#include "accounts/cloud_files.h"
#include "accounts/cloud_paths.h"
#include "accounts/internal/cloud_http.h"
#include "accounts/settings.h"
#include "core/json.h"
#include "core/text_forms.h"
#include "mcp/tool_registry.h"

namespace tarvo::accounts {
namespace {

using core::Json;
using internal::CloudCall;
using internal::json_call;
using internal::send_with_token;
using std::string;

string dropbox_api(std::string_view path) { return account_setting("dropbox_api_host") + "/2" + string(path); }
string google_api(std::string_view path) { return account_setting("google_api_host") + string(path); }

const char* icon(bool folder) { return folder ? "📁" : "📄"; }

string size_part(std::optional<uint64_t> size) { return size ? fmt::format(" ({})", core::format_size(*size)) : ""; }

string child_path(std::string_view scheme, const string& parent, std::string_view name) {
  return parent.empty() ? fmt::format("{}://{}", scheme, name) : fmt::format("{}://{}/{}", scheme, parent, name);
}

string listing(std::string_view header, size_t count, const std::vector<string>& lines) {
  string text = fmt::format("☁ {} | {} Einträge\n", header, count);
  if (lines.empty()) return text + "(Ordner ist leer)";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace

namespace internal {

// ---- listing ----

Result<mcp::ToolResult> list_dropbox(const string& token, const string& rest, const string& /*path*/,
                                     const mcp::ShownEntry& shown) {
  const string parent = internal::trim_slashes(rest);
  auto answer = send_with_token(token, json_call("POST", dropbox_api("/files/list_folder"),
                                                 Json{{"limit", 1000}, {"path", dropbox_folder_path(rest)}}));
  if (!answer) return Error(fmt::format("Dropbox list: {}", answer.error()));
  auto body = core::parse_json(answer->body);
  if (!body) return Error(fmt::format("Dropbox list JSON: {}", body.error()));
  if (const string* summary = internal::dropbox_error_summary(*body)) return Error(fmt::format("Dropbox Fehler: {}", *summary));
  const Json* entries = body->is_object() ? core::json_array(*body, "entries") : nullptr;
  if (!entries) return Error("Keine Einträge");
  std::vector<string> lines;
  size_t count = entries->size();
  for (const Json& entry : *entries) {
    const string* name = core::json_text(entry, "name");
    const string* tag = core::json_text(entry, ".tag");
    if (!name || !tag) continue;
    const string path = child_path("dropbox", parent, *name);
    if (!shown(path)) {
      --count;
      continue;
    }
    lines.push_back(fmt::format("{} {} [{}]", icon(*tag == "folder"), *name, path));
  }
  return mcp::text_result(listing("dropbox://" + rest, count, lines));
}

Result<mcp::ToolResult> list_onedrive(const string& token, const string& rest, const string& /*path*/,
                                      const mcp::ShownEntry& shown) {
  const string parent = internal::trim_slashes(rest);
  CloudCall call;
  call.url = onedrive_item_url(rest, "/children?$top=1000&$select=name,size,folder,file");
  auto answer = send_with_token(token, std::move(call));
  if (!answer) return Error(fmt::format("OneDrive list: {}", answer.error()));
  auto body = core::parse_json(answer->body);
  if (!body) return Error(fmt::format("OneDrive list JSON: {}", body.error()));
  if (body->is_object() && core::json_member(*body, "error"))
    return Error(fmt::format("OneDrive Fehler: {}", internal::graph_error_message(*body)));
  const Json* values = body->is_object() ? core::json_array(*body, "value") : nullptr;
  if (!values) return Error("Keine Eintraege");
  std::vector<string> lines;
  size_t count = values->size();
  for (const Json& entry : *values) {
    const string* name = core::json_text(entry, "name");
    if (!name) continue;
    const string path = child_path("onedrive", parent, *name);
    if (!shown(path)) {
      --count;
      continue;
    }
    std::optional<uint64_t> size;
    if (const Json* s = core::json_member(entry, "size"); s && s->is_number_unsigned()) size = s->get<uint64_t>();
    const bool folder = core::json_member(entry, "folder") != nullptr;
    lines.push_back(fmt::format("{} {}{} [{}]", icon(folder), *name, size_part(size), path));
  }
  return mcp::text_result(listing("onedrive://" + parent, count, lines));
}

Result<mcp::ToolResult> list_gdrive(const string& token, const string& rest, const string& folder,
                                    const mcp::ShownEntry& shown) {
  auto id = gdrive_resolve_path(token, rest);
  if (!id) return Error(id.error());
  auto files = gdrive_list_files(token, *id);
  if (!files) return Error(files.error());
  const string parent = internal::trim_slashes(rest);
  std::vector<string> lines;
  size_t count = 0;
  for (const DriveFile& file : *files) {
    // The line names the child by the one path that reaches it, and the filter judges that
    // same path, so a tool given the line's path meets the gates the listing met; the
    // name before it is shown as it is.
    const string path = child_path("gdrive", parent, drive_segment_of_name(file.name));
    if (!shown(path)) continue;
    lines.push_back(fmt::format("{} {}{} [{}]", icon(file.is_folder), file.name, size_part(file.size), path));
    ++count;
  }
  return mcp::text_result(listing(folder, count, lines));
}

// ---- folders ----

Result<mcp::ToolResult> mkdir_dropbox(const string& token, const string& rest, const string& /*path*/) {
  auto answer = send_with_token(token, json_call("POST", dropbox_api("/files/create_folder_v2"),
                                                 Json{{"path", dropbox_api_path(rest)}}));
  if (!answer) return Error(fmt::format("Dropbox mkdir: {}", answer.error()));
  auto body = core::parse_json(answer->body);
  if (!body) return Error(body.error());
  if (const string* summary = internal::dropbox_error_summary(*body)) return Error(fmt::format("Dropbox Ordner-Fehler: {}", *summary));
  return mcp::text_result(fmt::format("☁ Dropbox-Ordner erstellt: dropbox://{}", rest));
}

Result<mcp::ToolResult> mkdir_onedrive(const string& token, const string& rest, const string& /*path*/) {
  // A backslash separates segments for OneDrive as "/" does (onedrive_item_url), also at
  // either end, so the new folder's name is the last non-empty segment.
  const size_t first = rest.find_first_not_of("/\\");
  const string t = first == string::npos ? string() : rest.substr(first, rest.find_last_not_of("/\\") - first + 1);
  const size_t slash = t.find_last_of("/\\");
  const string parent = slash == string::npos ? string() : t.substr(0, slash);
  const string name = slash == string::npos ? t : t.substr(slash + 1);
  auto answer = send_with_token(
      token, json_call("POST", onedrive_item_url(parent, "/children"),
                       Json{{"@microsoft.graph.conflictBehavior", "fail"}, {"folder", Json::object()}, {"name", name}}));
  if (!answer) return Error(fmt::format("OneDrive mkdir: {}", answer.error()));
  auto body = core::parse_json(answer->body);
  if (!body) return Error(fmt::format("OneDrive mkdir JSON: {}", body.error()));
  if (body->is_object() && core::json_member(*body, "error"))
    return Error(fmt::format("OneDrive Ordner-Fehler: {}", internal::graph_error_message(*body)));
  return mcp::text_result(fmt::format("☁ OneDrive-Ordner erstellt: onedrive://{}", t));
}

Result<mcp::ToolResult> mkdir_gdrive(const string& token, const string& rest, const string& path) {
  auto parent = gdrive_resolve_parent(token, rest);
  if (!parent) return Error(parent.error());
  auto answer = send_with_token(
      token, json_call("POST", google_api("/drive/v3/files?fields=id"),
                       Json{{"mimeType", "application/vnd.google-apps.folder"},
                            {"name", parent->second},
                            {"parents", Json::array({parent->first})}}));
  if (!answer) return Error(fmt::format("Ordner erstellen: {}", answer.error()));
  auto body = core::parse_json(answer->body);
  if (!body) return Error(body.error());
  if (!body->is_object() || !core::json_text(*body, "id")) return Error("Keine ID nach Ordner-Erstellen");
  return mcp::text_result(fmt::format("☁ Cloud-Ordner erstellt: {}", path));
}

// ---- deleting ----

Result<mcp::ToolResult> delete_dropbox(const string& token, const string& rest, const string& /*path*/) {
  auto answer = send_with_token(token, json_call("POST", dropbox_api("/files/delete_v2"),
                                                 Json{{"path", dropbox_api_path(rest)}}));
  if (!answer) return Error(fmt::format("Dropbox delete: {}", answer.error()));
  auto body = core::parse_json(answer->body);
  if (!body) return Error(body.error());
  if (const string* summary = internal::dropbox_error_summary(*body)) return Error(fmt::format("Dropbox Delete Fehler: {}", *summary));
  return mcp::text_result(fmt::format("☁ Dropbox-Datei gelöscht: dropbox://{}", rest));
}

Result<mcp::ToolResult> delete_onedrive(const string& token, const string& rest, const string& /*path*/) {
  CloudCall call;
  call.method = "DELETE";
  call.url = onedrive_item_url(rest, "");
  auto answer = send_with_token(token, std::move(call));
  if (!answer) return Error(fmt::format("OneDrive delete: {}", answer.error()));
  if (!internal::status_ok(answer->status)) return Error(fmt::format("OneDrive Delete HTTP {}", answer->status));
  return mcp::text_result(fmt::format("☁ OneDrive-Datei gelöscht: onedrive://{}", internal::trim_slashes(rest)));
}

Result<mcp::ToolResult> delete_gdrive(const string& token, const string& rest, const string& path) {
  auto id = gdrive_resolve_path(token, rest);
  if (!id) return Error(id.error());
  auto answer = send_with_token(
      token, json_call("PATCH", google_api(fmt::format("/drive/v3/files/{}", url_encode(*id))), Json{{"trashed", true}}));
  if (!answer) return Error(fmt::format("Löschen: {}", answer.error()));
  if (!internal::status_ok(answer->status)) return Error(fmt::format("Drive Trash HTTP {}", answer->status));
  forget_gdrive_ids("gdrive://");
  return mcp::text_result(fmt::format("☁ Cloud-Datei gelöscht (Papierkorb): {}", path));
}

}  // namespace internal

Result<mcp::ToolResult> cloud_list_files(const string& folder, const mcp::ShownEntry& shown) {
  auto target = internal::open_cloud_target(folder);
  if (!target) return Error(target.error());
  return target->provider->list(target->token, target->rest, folder, shown);
}

Result<mcp::ToolResult> cloud_create_directory(const string& path) {
  auto target = internal::open_cloud_target(path);
  if (!target) return Error(target.error());
  return target->provider->mkdir(target->token, target->rest, path);
}

Result<mcp::ToolResult> cloud_delete_item(const string& path) {
  auto target = internal::open_cloud_target(path);
  if (!target) return Error(target.error());
  return target->provider->remove(target->token, target->rest, path);
}

void install_cloud_tools() {
  mcp::CloudOperations operations;
  operations.read_file = cloud_read_file;
  operations.write_file = cloud_write_file;
  operations.list_files = cloud_list_files;
  operations.create_directory = cloud_create_directory;
  operations.delete_file = cloud_delete_item;
  mcp::install_cloud_operations(std::move(operations));
}

}  // namespace tarvo::accounts
