#include "accounts/cloud_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "accounts/cloud_paths.h"
#include "accounts/internal/cloud_http.h"
#include "accounts/settings.h"
#include "core/base64.h"
#include "core/json.h"
#include "core/path_text.h"
#include "core/text_forms.h"
#include "platform/plain_text.h"
#include "platform/random.h"
#include "platform/utf8.h"

namespace tarvo::accounts {
namespace {

using core::Json;
using internal::CloudCall;
using platform::replace_all;
using internal::send_with_token;
using std::string;

constexpr std::string_view kGoogleDocsPrefix = "application/vnd.google-apps.";

bool is_drive_text_mime(std::string_view mime) {
  static constexpr std::array<std::string_view, 8> kTexts = {
      "application/json",
      "application/xml",
      "application/javascript",
      "application/toml",
      "application/x-yaml",
      "application/vnd.google-apps.document",
      "application/vnd.google-apps.spreadsheet",
      "application/vnd.google-apps.presentation"};
  return mime.starts_with("text/") || std::find(kTexts.begin(), kTexts.end(), mime) != kTexts.end();
}

mcp::ToolResult too_large(std::string_view name) {
  const string cap = core::format_size(internal::kCloudReadLimit);
  return mcp::failure_result(fmt::format("Datei zu gross fuer read_file: {} (mehr als {}; Grenze {}).", name, cap, cap));
}

mcp::ToolResult binary_answer(std::string_view name, std::optional<std::string_view> mime, const string& bytes) {
  const string size = core::format_size(bytes.size());
  const string head = mime ? fmt::format("[Binär] {} ({}, {})", name, *mime, size) : fmt::format("[Binär] {} ({})", name, size);
  return mcp::text_result(head + "\nBase64:\n" + core::base64_encode(bytes));
}

mcp::ToolResult file_answer(std::string_view name, std::optional<std::string_view> mime, const string& bytes,
                            bool always_text) {
  if (always_text || looks_like_text(bytes)) return mcp::text_result(platform::to_valid_utf8(bytes));
  return binary_answer(name, mime, bytes);
}

string dropbox_content(std::string_view path) { return account_setting("dropbox_content_host") + "/2" + string(path); }
string google_api(std::string_view path) { return account_setting("google_api_host") + string(path); }

}  // namespace

namespace internal {

// ---- reading ----

Result<mcp::ToolResult> read_dropbox(const string& token, const string& rest, const string& /*path*/) {
  CloudCall call;
  call.method = "POST";
  call.url = dropbox_content("/files/download");
  call.headers = {{"Dropbox-API-Arg", internal::header_safe_json(Json{{"path", dropbox_api_path(rest)}})},
                  {"Content-Type", ""}};
  auto answer = send_with_token(token, std::move(call));
  if (!answer) {
    if (internal::is_body_too_long(answer.error())) return too_large(rest);
    return Error(fmt::format("Dropbox read: {}", answer.error()));
  }
  // An error answer (a path that is not there, say) is never handed out as the file.
  if (!internal::status_ok(answer->status)) {
    string text = fmt::format("Dropbox read HTTP {}", answer->status);
    if (auto body = core::parse_json(answer->body)) {
      if (const string* summary = internal::dropbox_error_summary(*body)) text += ": " + *summary;
    }
    return Error(text);
  }
  return file_answer(rest, std::nullopt, answer->body, false);
}

Result<mcp::ToolResult> read_onedrive(const string& token, const string& rest, const string& /*path*/) {
  const string name(core::last_name(rest));
  CloudCall call;
  call.url = onedrive_item_url(rest, "/content");
  auto answer = send_with_token(token, std::move(call));
  if (!answer) {
    if (internal::is_body_too_long(answer.error())) return too_large(name);
    return Error(fmt::format("OneDrive read: {}", answer.error()));
  }
  if (!internal::status_ok(answer->status)) return Error(fmt::format("OneDrive read HTTP {}", answer->status));
  return file_answer(name, std::nullopt, answer->body, false);
}

Result<mcp::ToolResult> read_gdrive(const string& token, const string& rest, const string& /*path*/) {
  auto id = gdrive_resolve_path(token, rest);
  if (!id) return Error(id.error());
  CloudCall meta;
  meta.url = google_api(fmt::format("/drive/v3/files/{}?fields=mimeType,size", url_encode(*id)));
  auto described = send_with_token(token, std::move(meta));
  if (!described) return Error(described.error());
  auto body = core::parse_json(described->body);
  if (!body) return Error(body.error());
  const string mime = body->is_object() ? core::json_text_or(*body, "mimeType", "application/octet-stream")
                                        : string("application/octet-stream");
  CloudCall download;
  if (mime.starts_with(kGoogleDocsPrefix)) {
    const char* as = mime.find("spreadsheet") != string::npos ? "text/csv" : "text/plain";
    download.url = google_api(fmt::format("/drive/v3/files/{}/export?mimeType={}", url_encode(*id), url_encode(as)));
  } else {
    download.url = google_api(fmt::format("/drive/v3/files/{}?alt=media", url_encode(*id)));
  }
  const string name(core::last_name(rest));
  auto answer = send_with_token(token, std::move(download));
  if (!answer) {
    if (internal::is_body_too_long(answer.error())) return too_large(name);
    return Error(fmt::format("Download: {}", answer.error()));
  }
  // An error answer of the service is not the file.
  if (!internal::status_ok(answer->status)) return Error(fmt::format("Download HTTP {}", answer->status));
  return file_answer(name, mime, answer->body, is_drive_text_mime(mime));
}

// ---- writing ----

Result<mcp::ToolResult> write_dropbox(const string& token, const string& rest, const string& /*path*/,
                                      const string& bytes) {
  CloudCall call;
  call.method = "POST";
  call.url = dropbox_content("/files/upload");
  call.headers = {{"Dropbox-API-Arg", internal::header_safe_json(Json{{"autorename", false},
                                                                      {"mode", "overwrite"},
                                                                      {"path", dropbox_api_path(rest)}})},
                  {"Content-Type", "application/octet-stream"}};
  call.body = bytes;
  auto answer = send_with_token(token, std::move(call));
  if (!answer) return Error(fmt::format("Dropbox upload: {}", answer.error()));
  auto body = core::parse_json(answer->body);
  if (!body) return Error(body.error());
  if (const string* summary = internal::dropbox_error_summary(*body))
    return Error(fmt::format("Dropbox Upload Fehler: {}", *summary));
  return mcp::text_result(fmt::format("☁ Dropbox-Datei gespeichert: dropbox://{}", rest));
}

Result<mcp::ToolResult> write_onedrive(const string& token, const string& rest, const string& /*path*/,
                                       const string& bytes) {
  CloudCall call;
  call.method = "PUT";
  call.url = onedrive_item_url(rest, "/content");
  call.headers = {{"Content-Type", "application/octet-stream"}};
  call.body = bytes;
  auto answer = send_with_token(token, std::move(call));
  if (!answer) return Error(fmt::format("OneDrive upload: {}", answer.error()));
  auto body = core::parse_json(answer->body);
  if (!body) return Error(fmt::format("OneDrive upload JSON: {}", body.error()));
  if (body->is_object() && core::json_member(*body, "error"))
    return Error(fmt::format("OneDrive Upload Fehler: {}", internal::graph_error_message(*body)));
  return mcp::text_result(fmt::format("☁ OneDrive-Datei gespeichert: onedrive://{}", internal::trim_slashes(rest)));
}

namespace {

Result<mcp::ToolResult> updated(const string& token, const string& id, const string& name, const string& bytes,
                                const string& path) {
  if (auto done = gdrive_update_content(token, id, name, bytes); !done) return Error(done.error());
  forget_gdrive_ids("gdrive://");
  return mcp::text_result(fmt::format("☁ Cloud-Datei aktualisiert: {}", path));
}

Result<mcp::ToolResult> create_gdrive(const string& token, const string& parent, const string& name,
                                      const string& bytes, const string& path) {
  const string metadata = core::to_compact_json(Json{{"name", name}, {"parents", Json::array({parent})}});
  const string boundary = "tarvo_" + replace_all(platform::random_uuid_v4(), "-", "");
  string body;
  body.reserve(bytes.size() + metadata.size() + 256);
  body += "--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" + metadata;
  body += "\r\n--" + boundary + "\r\nContent-Type: " + cloud_mime_for_name(name) + "\r\n\r\n";
  body += bytes;
  body += "\r\n--" + boundary + "--";
  CloudCall call;
  call.method = "POST";
  call.url = google_api("/upload/drive/v3/files?uploadType=multipart&fields=id");
  call.headers = {{"Content-Type", "multipart/related; boundary=" + boundary}};
  call.body = std::move(body);
  auto answer = send_with_token(token, std::move(call));
  if (!answer) return Error(fmt::format("Upload: {}", answer.error()));
  auto reply = core::parse_json(answer->body);
  if (!reply) return Error(reply.error());
  if (!reply->is_object()) return Error("Keine ID nach Upload");
  if (const Json* error = core::json_member(*reply, "error"))
    return Error(fmt::format("Drive Upload Fehler: {}", core::to_compact_json(*error)));
  if (!core::json_text(*reply, "id")) return Error("Keine ID nach Upload");
  return mcp::text_result(fmt::format("☁ Cloud-Datei erstellt: {}", path));
}

}  // namespace

Result<mcp::ToolResult> write_gdrive(const string& token, const string& rest, const string& path, const string& bytes) {
  const string trimmed = internal::trim_slashes(rest);
  if (!trimmed.empty() && trimmed.find('/') == string::npos) {
    // The path names a shared item itself (normally a single shared file).
    auto id = gdrive_resolve_path(token, trimmed);
    if (!id) return Error(id.error());
    return updated(token, *id, drive_name_of_segment(trimmed), bytes, path);
  }
  auto parent = gdrive_resolve_parent(token, rest);
  if (!parent) return Error(parent.error());
  const auto& [parent_id, name] = *parent;
  const string query =
      fmt::format("'{}' in parents and name = '{}' and trashed = false", parent_id, drive_query_literal(name));
  CloudCall search;
  search.url = google_api("/drive/v3/files?q=" + url_encode(query) + "&fields=files(id)&pageSize=2");
  auto answer = send_with_token(token, std::move(search));
  if (!answer) return Error(answer.error());
  auto body = core::parse_json(answer->body);
  if (!body) return Error(body.error());
  const Json* files = body->is_object() ? core::json_array(*body, "files") : nullptr;
  if (!files) return Error("API-Fehler");
  if (!files->empty()) {
    if (const string* id = core::json_text(files->front(), "id")) return updated(token, *id, name, bytes, path);
  }
  return create_gdrive(token, parent_id, name, bytes, path);
}

}  // namespace internal

string cloud_mime_for_name(std::string_view name) {
  size_t dot = name.rfind('.');
  const string key = platform::ascii_lower(string(dot == std::string_view::npos ? name : name.substr(dot + 1)));
  static constexpr std::pair<std::string_view, std::string_view> kTable[] = {
      {"txt", "text/plain"},  {"md", "text/plain"},   {"log", "text/plain"},  {"csv", "text/plain"},
      {"rs", "text/plain"},   {"py", "text/plain"},   {"js", "text/plain"},   {"ts", "text/plain"},
      {"html", "text/plain"}, {"css", "text/plain"},  {"xml", "text/plain"},  {"json", "text/plain"},
      {"toml", "text/plain"}, {"yaml", "text/plain"}, {"yml", "text/plain"},  {"sh", "text/plain"},
      {"bat", "text/plain"},  {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"png", "image/png"},
      {"gif", "image/gif"},   {"webp", "image/webp"}, {"svg", "image/svg+xml"},
      {"pdf", "application/pdf"},
      {"zip", "application/zip"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
  };
  for (const auto& [extension, mime] : kTable) {
    if (extension == key) return string(mime);
  }
  return "application/octet-stream";
}

bool looks_like_text(std::string_view bytes) {
  const size_t n = std::min<size_t>(bytes.size(), 512);
  size_t count = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b > 31 || b == 9 || b == 10 || b == 13) ++count;
  }
  return count * 10 >= n * 9;
}

Result<void> gdrive_update_content(const string& token, const string& id, const string& name, const string& bytes) {
  CloudCall call;
  call.method = "PATCH";
  call.url = google_api(fmt::format("/upload/drive/v3/files/{}?uploadType=media", url_encode(id)));
  call.headers = {{"Content-Type", cloud_mime_for_name(name)}};
  call.body = bytes;
  auto answer = send_with_token(token, std::move(call));
  if (!answer) return Error(fmt::format("Update: {}", answer.error()));
  if (!internal::status_ok(answer->status)) return Error(fmt::format("Drive Update HTTP {}", answer->status));
  return {};
}

Result<mcp::ToolResult> cloud_read_file(const string& path) {
  auto target = internal::open_cloud_target(path);
  if (!target) return Error(target.error());
  return target->provider->read(target->token, target->rest, path);
}

Result<mcp::ToolResult> cloud_write_file(const string& path, const string& bytes) {
  auto target = internal::open_cloud_target(path);
  if (!target) return Error(target.error());
  return target->provider->write(target->token, target->rest, path, bytes);
}

}  // namespace tarvo::accounts
