/*
 * Puts finished content into its target by one of three routes. At orange the bytes go into a
 * separate copy and the file itself is left alone. Otherwise the parent folder is ensured and held
 * open, and the name is opened inside it: an existing file is judged at its real path and
 * replaced, with a backup first at teal, and a new one is judged and then created. Each refusal or
 * failure returns a tool answer at once, in place of a ChunkedWrite.
 */
#include "tools_change/internal/chunked_target.h"

#include <fmt/format.h>


#include "core/path_text.h"
#include "core/resolver.h"
#include "core/shared_file.h"
#include "core/unicode.h"
#include "mcp/call_record.h"
#include "platform/files.h"
#include "platform/opened_writes.h"
#include "platform/safe_open.h"
#include "tools_change/change_steps.h"
#include "tools_change/copy_names.h"
#include "files/file_errors.h"
#include "tools_change/internal/placed_names.h"
#include "tools_change/orange_copy.h"

namespace tarvo::tools_change::internal {
namespace {

// The level goes into the text and also into the result itself.
mcp::ToolOutcome blocked(const core::StoredLevel& level, const std::string& path) {
  return mcp::refusal_result(fmt::format("Blockiert: Berechtigung '{}' (min. orange). Datei: {}", level, path), level);
}
mcp::ToolOutcome failed(const Error& error, const std::string& path) {
  return mcp::tool_error(mcp::RpcCode::kOperationFailed, files::explain_file_error("Speichern (chunked)", error, path));
}

}  // namespace

std::variant<ChunkedWrite, mcp::ToolOutcome> write_chunked_file(const std::string& full, const core::StoredLevel& level,
                                                                std::string_view bytes,
                                                                const core::StateSnapshot& snapshot) {
  ChunkedWrite done;
  // A first answer by path. The orange route keeps it; the other routes overwrite it with what
  // opening the name showed.
  done.existed = platform::path_exists(full);
  if (level == core::Level::kOrange) {
    const std::string copy_path = orange_copy_path(full);
    bool created = false;
    // The callback supplies the bytes for a copy that has to be made, and `created` reports
    // whether that happened.
    auto copy = open_orange_copy(
        copy_path, snapshot, orange_copy_rights(full, snapshot), [&]() -> Result<std::string_view> { return bytes; },
        &created);
    if (auto* refusal = std::get_if<CopyRefusal>(&copy)) return mcp::refusal_result(refusal->text);
    if (auto* failure = std::get_if<CopyFailure>(&copy)) {
      // A failure while filling the copy is explained like any file error, with the copy's path;
      // other failures bring their own text.
      if (failure->filling) return failed(*failure->filling, copy_path);
      return mcp::tool_error(mcp::RpcCode::kOperationFailed, failure->text);
    }
    // A copy made now holds the bytes already; one made before is replaced whole.
    if (!created) {
      if (auto written = platform::replace_opened_file_atomically(std::get<platform::OpenedFile>(copy), bytes); !written)
        return failed(written.failure(), copy_path);
    }
    done.copy = copy_path;
    return done;
  }
  // Trimmed so that the split works: "/a/b/c.txt/" gives the folder "/a/b" and the name "c.txt".
  const std::string normal = trimmed_normal(full);
  auto ensured = ensure_folder(core::parent_folder(normal).value_or("/"), snapshot);
  // A Judgement comes back only when the folder was not allowed, and in that case no folder has
  // been made.
  if (auto* judged = std::get_if<Judgement>(&ensured))
    return judged->verdict == Verdict::kOutside ? mcp::outside_target_refusal(full) : blocked(judged->level, full);
  if (auto* error = std::get_if<std::string>(&ensured))
    return mcp::tool_error(mcp::RpcCode::kOperationFailed, fmt::format("Unterordner anlegen fehlgeschlagen: {}", *error));
  EnsuredFolder& place = std::get<EnsuredFolder>(ensured);
  const platform::OpenedFile& folder = place.folder;
  const std::string name(core::last_name(normal));
  // Opened inside the held folder rather than by the full path again, so the write happens in the
  // folder that was judged.
  auto existing = platform::open_in(folder, name, platform::OpenFor::kReadingAndWriting);
  if (existing) {
    // Taking the stricter level means a link can tighten what the caller passed in but never
    // loosen it.
    const core::StoredLevel judged = core::stricter_level(
        level, core::resolve_permission_at(full, existing->real_path(), snapshot));
    if (!allows_move_rename_delete(judged) || !core::is_real_path_in_active_item(existing->real_path(), snapshot.items))
      return blocked(allows_move_rename_delete(judged) ? core::Level::kRed : judged, full);
    if (judged == core::Level::kTeal) {
      // The backup must come before the replacement; if it fails, the call ends with the old
      // content still in place.
      Result<std::string> note = backup_before_change_note(full, *existing, snapshot);
      if (!note) return mcp::tool_error(mcp::RpcCode::kOperationFailed, note.error());
      done.backup_note = std::move(*note);
    }
    if (auto written = platform::replace_opened_file_atomically(*existing, bytes); !written)
      return failed(written.failure(), full);
    done.existed = true;
    return done;
  }
  // The folders made for a new file go again when it is not written.
  Judgement judged = judge_target(full, core::join_below(folder.real_path(), name), snapshot);
  // The folder passed its own judgement, but the file's name can carry a stricter level. If the
  // folder existed before, place.made is empty and nothing is removed.
  if (judged.verdict != Verdict::kAllowed) {
    remove_made_folders(place.made);
    if (judged.verdict == Verdict::kOutside) return mcp::outside_target_refusal(full);
    return blocked(judged.level, full);
  }
  if (auto written = platform::create_file_atomically_in(folder, name, bytes); !written) {
    remove_made_folders(place.made);
    return failed(written.failure(), full);
  }
  done.existed = false;
  return done;
}

}  // namespace tarvo::tools_change::internal
