#include "tools_change/prepare_for_editing.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "core/cloud_paths.h"
#include "core/path_text.h"
#include "core/resolver.h"
#include "core/shared_file.h"
#include "core/text_forms.h"
#include "platform/copy_rights.h"
#include "platform/opened_writes.h"
#include "platform/safe_open.h"
#include "tools_change/content_bytes.h"
#include "tools_change/copy_names.h"
#include "files/file_errors.h"
#include "tools_change/orange_copy.h"
#include "files/file_types.h"
#include "files/text_scan.h"
#include "files/office_text.h"

namespace tarvo::tools_change {
namespace {

constexpr std::string_view kTealBinaryNote =
    "[Binaerdatei: Textextraktion nicht moeglich. Nutze read_file mit content_encoding=base64.]";
constexpr std::string_view kCopyBinaryNote = "[Binaerdatei: Textextraktion nicht moeglich. Kopie wurde erstellt.]";

std::string cut_text(std::string text, uint64_t full_length) {
  if (full_length <= kPrepareTextLimit) return text;
  return core::cut_at_char_boundary(text, kPrepareTextLimit) +
         fmt::format("\n\n[Gekuerzt: {} von {} Zeichen]", kPrepareTextLimit, full_length);
}

// The text part of the answer for the opened file `file`, named `path`.
std::string text_of(const platform::OpenedFile& file, const std::string& path, std::string_view binary_note) {
  const std::string extension = files::lower_extension(path);
  if (files::office_extractor_for(extension) != nullptr) {
    // One byte beyond the limit shows where the character at the cut begins.
    auto text = files::extract_office_text_start(file, extension, kPrepareTextLimit + 1);
    if (text) return cut_text(std::move(text->text), text->full_length);
    std::string note = fmt::format("[Textextraktion fehlgeschlagen: {}]", text.error());
    const uint64_t length = note.size();
    return cut_text(std::move(note), length);
  }
  if (tools_change::is_uneditable_binary_extension(extension))
    return std::string(binary_note);
  // Only the first 50,000 bytes are kept, however large the text.
  auto head = files::read_text_head(file, kPrepareTextLimit);
  if (!head) {
    std::string note = fmt::format("[Lesefehler: {}]", head.error());
    const uint64_t length = note.size();
    return cut_text(std::move(note), length);
  }
  return cut_text(std::move(head->head), head->total);
}

mcp::ToolOutcome blocked(const core::StoredLevel& level) {
  return mcp::refusal_result(fmt::format("Blockiert: Berechtigung '{}' (min. orange).", level), level);
}


mcp::ToolOutcome make_orange_copy(const platform::OpenedFile& original, const std::string& path,
                                  const core::StateSnapshot& snapshot) {
  auto bytes = platform::read_opened_file(original);
  if (!bytes) return mcp::tool_error(mcp::RpcCode::kOperationFailed, files::explain_file_error("Lesen", bytes.failure(), path));

  const std::string copy_path = tools_change::orange_copy_path(path);
  const platform::CopyRights rights = platform::copy_rights_of(original, platform::CopyUse::kChanged);
  bool created = false;
  auto target = tools_change::open_orange_copy(
      copy_path, snapshot, rights, [&]() -> Result<std::string_view> { return std::string_view(*bytes); }, &created);
  if (auto* refusal = std::get_if<tools_change::CopyRefusal>(&target)) return mcp::refusal_result(refusal->text);
  if (auto* failure = std::get_if<tools_change::CopyFailure>(&target)) return mcp::tool_error(mcp::RpcCode::kOperationFailed, failure->text);
  // An earlier copy is replaced whole or not at all, so a failed write never leaves part
  // of the original in it for a later append to build on; holding the original's content
  // again, it takes the original's rights again.
  if (!created) {
    if (auto written =
            platform::replace_opened_file_atomically(std::get<platform::OpenedFile>(target), *bytes, &rights);
        !written)
      return mcp::tool_error(mcp::RpcCode::kOperationFailed, files::explain_file_error("Kopie erstellen", written.failure(), copy_path));
  }
  bytes->clear();
  bytes->shrink_to_fit();
  // The copy holds the bytes read from the original, so the original's descriptor shows
  // its text (a replaced copy's own descriptor still names what it held before).
  return mcp::text_result(
      fmt::format("Kopie: {}\n---\n{}", core::shown_path(copy_path), text_of(original, copy_path, kCopyBinaryNote)));
}

}  // namespace

mcp::ToolOutcome handle_prepare_for_editing(const mcp::CallRecord& call) {
  const mcp::CallTarget* target = call.target("uri");
  if (target == nullptr) target = call.target("path");
  if (target == nullptr) return mcp::tool_error(mcp::RpcCode::kInvalidParams, "Parameter 'uri' oder 'path' fehlt");
  const std::string& path = target->path;
  if (!call.snapshot) return mcp::tool_error(mcp::RpcCode::kStateError, call.snapshot_error);
  const core::StateSnapshot& snapshot = *call.snapshot;

  // The level as written decides first, so a missing file in a red folder is refused as
  // red. The record judges cloud-looking texts by the cloud rules; this file is local.
  const core::StoredLevel written_level =
      core::is_cloud_path(path) ? core::resolve_permission(path, snapshot) : *target->level;
  if (core::is_red_or_yellow(written_level)) return blocked(written_level);

  core::DenialAnswers<mcp::ToolOutcome> refusals = mcp::read_refusals(path);
  refusals.red = [] { return blocked(core::Level::kRed); };
  auto opened = core::open_shared_file_or(path, snapshot, platform::OpenFor::kReading, refusals);
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&opened)) return std::move(*answer);
  const core::OpenedSharedFile& file = std::get<core::OpenedSharedFile>(opened);
  if (core::is_red_or_yellow(file.level)) return blocked(file.level);

  if (core::allows_change(file.level))
    return mcp::text_result(fmt::format("Datei (direkt bearbeitbar): {}\n---\n{}", core::shown_path(path), text_of(file.file, path, kTealBinaryNote)));
  return make_orange_copy(file.file, path, snapshot);
}

}  // namespace tarvo::tools_change
