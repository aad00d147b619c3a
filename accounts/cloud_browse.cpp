#include "accounts/cloud_browse.h"

#include <fmt/format.h>

#include "accounts/cloud_paths.h"
#include "accounts/cloud_sign_in.h"
#include "accounts/cloud_tokens.h"
#include "accounts/internal/cloud_http.h"
#include "accounts/internal/state_edit.h"
#include "accounts/settings.h"

namespace tarvo::accounts {
namespace {

using core::Json;
using internal::CloudCall;
using internal::send_with_token;
using std::string;

Json entry(const string& name, const string& path, bool is_dir) {
  return Json{{"name", name}, {"path", path}, {"is_dir", is_dir}};
}

string child(std::string_view scheme, const string& rest, const string& name) {
  return rest.empty() ? fmt::format("{}://{}", scheme, name) : fmt::format("{}://{}/{}", scheme, rest, name);
}

}  // namespace

namespace internal {

Result<Json> browse_dropbox(const string& token, const string& rest) {
  auto answer = send_with_token(token, internal::json_call("POST", account_setting("dropbox_api_host") + "/2/files/list_folder",
                                                           Json{{"limit", 500}, {"path", dropbox_folder_path(rest)}}));
  if (!answer) return Error(fmt::format("Dropbox browse: {}", answer.error()));
  auto body = core::parse_json(answer->body);
  if (!body) return Error(fmt::format("Dropbox browse JSON: {}", body.error()));
  const Json* entries = body->is_object() ? core::json_array(*body, "entries") : nullptr;
  if (!entries) return Error("Keine Einträge");
  Json out = Json::array();
  for (const Json& element : *entries) {
    const string* name = core::json_text(element, "name");
    const string* tag = core::json_text(element, ".tag");
    if (name && tag) out.push_back(entry(*name, child("dropbox", rest, *name), *tag == "folder"));
  }
  return out;
}

Result<Json> browse_onedrive(const string& token, const string& rest) {
  CloudCall call;
  call.url = onedrive_item_url(rest, "/children?$top=1000&$select=name,folder");
  auto answer = send_with_token(token, std::move(call));
  if (!answer) return Error(fmt::format("OneDrive browse: {}", answer.error()));
  auto body = core::parse_json(answer->body);
  if (!body) return Error(fmt::format("OneDrive browse JSON: {}", body.error()));
  const Json* values = body->is_object() ? core::json_array(*body, "value") : nullptr;
  if (!values) return Error("Keine Eintraege");
  Json out = Json::array();
  for (const Json& element : *values) {
    if (const string* name = core::json_text(element, "name"))
      out.push_back(entry(*name, child("onedrive", rest, *name), core::json_member(element, "folder") != nullptr));
  }
  return out;
}

namespace {

// The shared Drive items themselves: the root of what this app may see.
Json shared_drive_items() {
  Json out = Json::array();
  auto state = internal::read_state_tree();
  if (!state || !*state) return out;
  const Json* items = core::json_array(**state, "items");
  if (!items) return out;
  for (const Json& item : *items) {
    const string* path = core::json_text(item, "path");
    if (!path || !path->starts_with("gdrive://")) continue;
    const string* name = core::json_text(item, "name");
    const string* type = core::json_text(item, "type");
    out.push_back(entry(name ? *name : path->substr(9), *path, !(type && *type == "file")));
  }
  return out;
}

}  // namespace

Result<Json> browse_gdrive(const string& token, const string& rest) {
  if (rest.empty()) return shared_drive_items();
  auto id = gdrive_resolve_path(token, rest);
  if (!id) return Error(id.error());
  auto files = gdrive_list_files(token, *id);
  if (!files) return Error(files.error());
  Json out = Json::array();
  for (const DriveFile& file : *files) {
    out.push_back(
        entry(file.name, fmt::format("gdrive://{}/{}", rest, drive_segment_of_name(file.name)), file.is_folder));
  }
  return out;
}

Result<string> dropbox_web_address(const string& /*token*/, const string& rest, const string& /*path*/) {
  return account_setting("dropbox_www_host") + "/home" + url_encode("/" + rest);
}

Result<string> onedrive_web_address(const string& token, const string& rest, const string& path) {
  // The service names the item's own page; only an https address is handed on.
  CloudCall call;
  call.url = onedrive_item_url(rest, "") + "?$select=webUrl";
  auto answer = send_with_token(token, std::move(call));
  if (!answer) return Error(answer.error());
  auto body = core::parse_json(answer->body);
  if (!body) return Error(body.error());
  const string* web = body->is_object() ? core::json_text(*body, "webUrl") : nullptr;
  if (!web || !web->starts_with("https://")) return Error(fmt::format("OneDrive: keine Web-Adresse für {}", path));
  return *web;
}

Result<string> gdrive_web_address(const string& token, const string& rest, const string& /*path*/) {
  auto id = gdrive_resolve_path(token, rest);
  if (!id) return Error(id.error());
  CloudCall call;
  call.url = account_setting("google_api_host") + fmt::format("/drive/v3/files/{}?fields=mimeType", url_encode(*id));
  auto answer = send_with_token(token, std::move(call));
  if (!answer) return Error(answer.error());
  auto body = core::parse_json(answer->body);
  if (!body) return Error(body.error());
  const bool folder = body->is_object() && core::json_text_or(*body, "mimeType") == "application/vnd.google-apps.folder";
  const string web = account_setting("google_drive_web_host");
  return folder ? fmt::format("{}/drive/folders/{}", web, url_encode(*id))
                : fmt::format("{}/file/d/{}/view", web, url_encode(*id));
}

}  // namespace internal

Result<Json> browse_cloud_dir(const string& path) {
  auto target = internal::open_cloud_target(path);
  if (!target) return Error(target.error());
  return target->provider->browse(target->token, target->rest);
}

Result<void> open_cloud_in_browser(const string& path) {
  auto split = internal::split_for_sending(path);
  if (!split) return Error(split.error());
  auto provider = internal::known_provider(split->first);
  if (!provider) return Error(provider.error());
  string token;
  if ((*provider)->web_address_needs_token) {
    auto fetched = cloud_access_token((*provider)->word);
    if (!fetched) return Error(fetched.error());
    token = std::move(*fetched);
  }
  auto address = (*provider)->web_address(token, split->second, path);
  if (!address) return Error(address.error());
  return open_in_browser(*address);
}

}  // namespace tarvo::accounts
