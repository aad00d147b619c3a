// The pages' scheme: tarvo://localhost/<path> answered from the embedded page set with
// the content-security policy as a header; a path outside the set gets 404 and no content,
// a page that cannot be unpacked 500. The session registers serve_page on its web context
// (webview_shell.cpp); which pages exist is page_set.h's.
#include "shell/internal/webview_window.h"

#include <string>
#include <string_view>
#include <utility>

#include "platform/log_line.h"
#include "shell/grants.h"
#include "shell/page_set.h"

namespace tarvo::shell {

namespace {

void finish_page_request(WebKitURISchemeRequest* request, guint status, std::string_view content_type,
                         std::string body, const std::string& csp) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, std::string(content_type).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // With headers of its own the response takes its type from them, not from the call above.
  soup_message_headers_append(headers, "Content-Type", std::string(content_type).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", csp.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void serve_page(WebKitURISchemeRequest* request, gpointer data) {
  auto* session = static_cast<ShellSession*>(data);
  const std::string& csp = session->context.content_security_policy;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  const PageFile* page = nullptr;
  if (uri != nullptr && raw_path != nullptr && is_embedded_page_uri(uri)) {
    gchar* path = g_uri_unescape_string(raw_path, nullptr);
    if (path != nullptr) page = find_page(session->context.pages, path);
    g_free(path);
  }
  if (page == nullptr) return finish_page_request(request, 404, "text/plain", "", csp);
  auto bytes = unpack_page(*page);
  if (!bytes) {
    platform::write_log_line("[TARVO] " + bytes.error() + "\n");
    return finish_page_request(request, 500, "text/plain", "", csp);
  }
  finish_page_request(request, 200, page_content_type(page->path), std::move(*bytes), csp);
}

}  // namespace tarvo::shell
