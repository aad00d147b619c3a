#include "tools_read/read_file.h"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>

#include "core/base64.h"
#include "core/path_text.h"
#include "core/shared_file.h"
#include "core/text_forms.h"
#include "mcp/tool_arguments.h"
#include "platform/safe_open.h"
#include "files/file_types.h"
#include "tools_read/internal/opened_path.h"
#include "files/office_text.h"

namespace tarvo::tools_read {
namespace {

using mcp::ContentItem;
using mcp::ToolOutcome;
using mcp::ToolResult;

ToolOutcome read_error(const std::string& reason) { return mcp::tool_error(mcp::RpcCode::kOperationFailed, fmt::format("Lesefehler: {}", reason)); }

using core::last_name;

// The file's name as the answer shows it (core::shown_path).
std::string shown_name(const std::string& path) { return core::shown_path(last_name(path)); }

ToolOutcome text_too_large(const std::string& path, uint64_t bytes) {
  return mcp::failure_result(fmt::format(
      "Textdatei zu gross fuer read_file: {} ({}, {} Bytes; Grenze {}). Verwende read_file_lines, um sie in "
      "Abschnitten zu lesen.",
      shown_name(path), core::format_size(bytes), bytes, core::format_size(kMaxTextFileBytes)));
}

ToolOutcome answer_text(const platform::OpenedFile& file, const std::string& path) {
  if (file.size() > kMaxTextFileBytes) return text_too_large(path, file.size());
  // Checked while it is read, so the answer's writer only escapes it.
  auto text = platform::read_opened_text(file);
  if (!text) return read_error(text.error());
  // The file may have grown since it was opened.
  if (text->bytes.size() > kMaxTextFileBytes) return text_too_large(path, text->bytes.size());
  // Strict on purpose: a lossy conversion would hand the AI a text that differs from the
  // file it may later write back.
  if (!text->well_formed_utf8) return read_error("stream did not contain valid UTF-8");
  return mcp::well_formed_text_result(std::move(text->bytes));
}

// The extractor reads the opened file through its descriptor, never by its path.
ToolOutcome answer_office(const platform::OpenedFile& file, const std::string& path, std::string_view lower_ext) {
  // One byte beyond the limit shows where the character at the cut begins.
  std::string body;
  uint64_t full = 0;
  if (auto text = files::extract_office_text_start(file, lower_ext, kOfficeTextLimit + 1)) {
    full = text->full_length;
    body = std::move(text->text);
  } else {
    body = fmt::format("[Textextraktion fehlgeschlagen: {}]", text.error());
    full = body.size();
  }
  if (full > kOfficeTextLimit) {
    body = core::cut_at_char_boundary(body, kOfficeTextLimit) +
           fmt::format("\n\n[Gekuerzt: {} von {} Zeichen]", kOfficeTextLimit, full);
  }
  const std::string size = core::format_size(file.size());
  return mcp::text_result(fmt::format("[Office] {} ({})\n\n{}", shown_name(path), size, body));
}

ToolOutcome too_large(const std::string& path, uint64_t bytes) {
  return mcp::failure_result(fmt::format(
      "Datei zu gross fuer read_file: {} ({}, {} Bytes; Grenze {}). Verwende read_file_base64_chunk, um sie in "
      "Teilen zu lesen.",
      shown_name(path), core::format_size(bytes), bytes, core::format_size(kMaxBase64FileBytes)));
}

ToolOutcome answer_bytes(const platform::OpenedFile& file, const std::string& path, const std::string& mime) {
  if (file.size() > kMaxBase64FileBytes) return too_large(path, file.size());
  auto bytes = platform::read_opened_file(file);
  if (!bytes) return read_error(bytes.error());
  // The file may have grown since its size was read.
  if (bytes->size() > kMaxBase64FileBytes) return too_large(path, bytes->size());

  const std::string name = shown_name(path);
  const std::string size = core::format_size(bytes->size());
  const bool as_image = files::is_image_content_mime(mime) && bytes->size() <= kImageItemLimit;
  std::string base64 = core::base64_encode(*bytes);
  bytes->clear();
  bytes->shrink_to_fit();

  ToolResult result;
  if (as_image) {
    result.content.push_back(ContentItem::text_item(fmt::format("[Bild] {} ({}, {})", name, mime, size)));
    result.content.push_back(ContentItem::image_item(std::move(base64), mime));
    return result;
  }
  std::string text = fmt::format("[Binaer] {} ({}, {})\nBase64:\n", name, mime, size);
  text += base64;
  result.content.push_back(ContentItem::text_item(std::move(text)));
  return result;
}

}  // namespace

ToolOutcome handle_read_file(const mcp::CallRecord& call) {
  // The row decodes "path" without turning a "file://" prefix into a path: such a text
  // lies in no shared item and is refused by the open.
  // Judged on what is really opened, then read from that descriptor only.
  auto opened = internal::open_path_argument(call);
  if (auto* answer = std::get_if<ToolOutcome>(&opened)) return std::move(*answer);
  const std::string& path = std::get<internal::OpenedPath>(opened).path;
  const platform::OpenedFile& file = std::get<internal::OpenedPath>(opened).opened.file;
  if (file.kind() == platform::OpenedKind::kDirectory) return mcp::failure_result("Pfad ist ein Verzeichnis, keine Datei.");

  const std::string mime = files::mime_for_path(path);
  switch (files::read_kind_for_path(path)) {
    case files::ReadKind::text:
      return answer_text(file, path);
    case files::ReadKind::office:
      return answer_office(file, path, files::lower_extension(path));
    case files::ReadKind::image:
    case files::ReadKind::binary:
      break;
  }
  return answer_bytes(file, path, mime);
}

}  // namespace tarvo::tools_read
