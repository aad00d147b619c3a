/*
 * Changes an existing file by overwriting, appending or replacing a range of lines, with the
 * permission level deciding which file receives the change. handle_write_file judges the path as
 * given, opens the original once and judges it again by the level found on opening. That second
 * level leads to the original, to the original after a backup, or to an orange copy. From then on
 * content is read and written through the opened file, while error messages go on naming the path.
 * The line mode is handed to replace_lines, which rebuilds the whole text and replaces it in one
 * write.
 */
#include "tools_change/write_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/path_text.h"
#include "core/resolver.h"
#include "core/shared_file.h"
#include "core/unicode.h"
#include "mcp/tool_arguments.h"
#include "platform/copy_rights.h"
#include "platform/opened_writes.h"
#include "platform/safe_open.h"
#include "platform/utf8.h"
#include "tools_change/change_steps.h"
#include "tools_change/content_bytes.h"
#include "tools_change/copy_names.h"
#include "files/file_errors.h"
#include "files/file_types.h"
#include "tools_change/internal/content_guards.h"
#include "tools_change/orange_copy.h"

namespace tarvo::tools_change {
namespace {

using mcp::RpcCode;

mcp::ToolOutcome blocked(const core::StoredLevel& level, const std::string& path) {
  return mcp::refusal_result(fmt::format("Blockiert: Berechtigung '{}' (min. orange). Datei: {}", level, path), level);
}

mcp::ToolOutcome failed(std::string_view word, const Error& error, const std::string& path) {
  return mcp::tool_error(RpcCode::kOperationFailed, files::explain_file_error(word, error, path));
}

// Lines as replace_lines counts them: each ends at "\n" (a "\r" before it belongs to the
// ending); a final line break starts no empty last line; the empty text has none.
std::vector<std::string_view> split_lines(std::string_view text) {
  // The views point into `text`, so the string behind it must outlive them. "a\r\nb\n" gives "a"
  // and "b"; "a\n\nb" gives "a", "" and "b". A "\r" at the very end without a "\n" stays part of
  // its line.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // Without a further "\n" the rest was the last line. Going on would compute npos + 1, which
    // wraps to 0, so nothing would be removed and the loop would not end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Carries the outcome of the permission steps into replace_lines. `file` and `path` are
// references, so a Target must not outlive the handler's objects it was built from.
struct Target {
  const platform::OpenedFile& file;
  const std::string& path;   // P, the path every message names
  std::string backup_note;
  std::string copy_path;     // the orange copy, or empty
};

// Rebuilds the text from three runs of lines: the kept head, the new content and the kept tail.
// All of it is worked out in memory before the single write, so a refusal on the way leaves the
// target file's content as it was.
mcp::ToolOutcome replace_lines(const core::Json& arguments, const std::string& content, const std::string& encoding,
                               const Target& target) {
  if (encoding == "base64") {
    return mcp::failure_result("replace_lines funktioniert nur mit Text (content_encoding 'text'), nicht mit base64.");
  }
  std::optional<uint64_t> from = mcp::whole_argument(arguments, "from_line");
  if (!from) return mcp::tool_error(RpcCode::kInvalidParams, "Parameter 'from_line' fehlt (bei mode 'replace_lines')");
  std::optional<uint64_t> to = mcp::whole_argument(arguments, "to_line");
  if (!to) return mcp::tool_error(RpcCode::kInvalidParams, "Parameter 'to_line' fehlt (bei mode 'replace_lines')");
  if (*from == 0) return mcp::failure_result("from_line muss >= 1 sein (1-basiert).");
  if (*to < *from) return mcp::failure_result(fmt::format("to_line ({}) muss >= from_line ({}) sein.", *to, *from));

  Result<std::string> text = platform::read_opened_file(target.file);
  if (!text) return failed("Lesen", text.failure(), target.path);
  if (!platform::is_valid_utf8(*text)) return failed("Lesen", Error("stream did not contain valid UTF-8"), target.path);

  const std::vector<std::string_view> lines = split_lines(*text);
  const uint64_t count = lines.size();
  // One past the end is allowed and adds lines after the last one: with 5 lines, from_line 6
  // passes and 7 is refused, and an empty file accepts 1. The bound also keeps kept_before within
  // `lines` for the iterator arithmetic below.
  if (*from > count + 1) {
    return mcp::failure_result(fmt::format("from_line {} ist ungueltig (Datei hat {} Zeilen).", *from, count));
  }
  const uint64_t kept_before = *from - 1;
  const uint64_t last = std::min<uint64_t>(*to, count);
  // These views point into `content`, those in `lines` into `text`; both strings must stay
  // unchanged until the join has copied them. Empty content gives no lines, which turns the call
  // into a deletion.
  const std::vector<std::string_view> inserted = split_lines(content);

  std::vector<std::string_view> result(lines.begin(), lines.begin() + static_cast<ptrdiff_t>(kept_before));
  result.insert(result.end(), inserted.begin(), inserted.end());
  // to_line is 1-based and inclusive, so used as a 0-based index it is the first line kept after
  // the range.
  if (*to < count) result.insert(result.end(), lines.begin() + static_cast<ptrdiff_t>(*to), lines.end());

  // One "\r\n" anywhere selects that ending for the whole file, untouched lines included, because
  // split_lines removed the endings. New lines take this ending too, not the one used in
  // `content`.
  const std::string_view separator = text->find("\r\n") != std::string::npos ? "\r\n" : "\n";
  std::string joined;
  for (size_t i = 0; i < result.size(); ++i) {
    if (i > 0) joined += separator;
    joined += result[i];
  }
  if (text->ends_with('\n') && !joined.ends_with('\n')) joined += separator;

  if (Result<void> written = platform::replace_opened_file_atomically(target.file, joined); !written) {
    return failed("Schreiben", written.failure(), target.path);
  }
  const uint64_t removed = last >= kept_before ? last - kept_before : 0;
  const uint64_t after = count - removed + inserted.size();
  const std::string copy_note = target.copy_path.empty() ? "" : "\nOrange-Kopie: " + core::shown_path(target.copy_path);
  return mcp::text_result(fmt::format("✅ Zeilen {}-{} ersetzt ({}→{}, {} Zeilen, {}){}{}", *from, last, removed,
                                      inserted.size(), after, format_size(joined.size()), target.backup_note,
                                      copy_note));
}

}  // namespace

mcp::ToolOutcome handle_write_file(const mcp::CallRecord& call) {
  const core::Json& arguments = call.arguments;
  const mcp::CallTarget* target = call.target("uri", "path");
  if (target == nullptr) return mcp::tool_error(RpcCode::kInvalidParams, "Parameter 'uri' oder 'path' fehlt");
  std::optional<std::string> content = mcp::text_argument(arguments, "content");
  if (!content) return mcp::tool_error(RpcCode::kInvalidParams, "Parameter 'content' fehlt");
  const std::string encoding = mcp::text_argument(arguments, "content_encoding").value_or("text");
  const std::string mode = mcp::text_argument(arguments, "mode").value_or("overwrite");
  const bool append = mode == "append";

  const std::string& path = target->path;
  if (!call.snapshot) return mcp::tool_error(RpcCode::kStateError, call.snapshot_error);
  const core::StateSnapshot& snapshot = *call.snapshot;

  // Outside every active item the level is only the default: naming it would send the
  // caller looking for a level to change, so the place is refused first.
  if (!core::is_in_active_item(path, snapshot.items)) return mcp::outside_target_refusal(path);
  // This level belongs to the path as given and selects how the original is opened; original.level
  // below decides what is done with it.
  const core::StoredLevel written_level = core::resolve_permission(path, snapshot);
  if (content_change_for(written_level) == ContentChange::kRefused) return blocked(written_level, path);
  if (core::is_backup_file(path, snapshot)) {
    return mcp::refusal_result(fmt::format(
        "Schreiben verweigert: Dies ist eine Backup-Datei.\nVerwende 'Original wiederherstellen' in der Tarvo-App.\n"
        "Datei: {}",
        path));
  }

  // The original is opened once and judged on where it really lies; an orange original is
  // only ever read.
  const bool orange_as_written = content_change_for(written_level) == ContentChange::kOrangeCopy;
  // The lambdas turn each kind of failure into this tool's own answer; a missing file gets a hint
  // to save_file instead of the general error text.
  auto opened = core::open_shared_file_or<mcp::ToolOutcome>(
      path, snapshot, orange_as_written ? platform::OpenFor::kReading : platform::OpenFor::kReadingAndWriting,
      {[&] { return blocked(core::Level::kRed, path); }, [&] { return mcp::outside_target_refusal(path); },
       [&](const core::SharedFileDenial& denial) {
         if (is_missing(denial)) {
           return mcp::ToolOutcome(
               mcp::failure_result(fmt::format("Datei existiert nicht: {}\nFuer neue Dateien: save_file nutzen.", path)));
         }
         return failed(append ? "Oeffnen (append)" : "Schreiben", denial.failure(), path);
       }});
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&opened)) return std::move(*answer);
  core::OpenedSharedFile& original = std::get<core::OpenedSharedFile>(opened);
  const ContentChange change = content_change_for(original.level);
  if (change == ContentChange::kRefused) return blocked(original.level, path);
  // A level that only the real place makes orange: the original was opened for writing,
  // which is harmless, but it is not written.

  std::optional<platform::OpenedFile> copy;
  std::string copy_path;
  if (change == ContentChange::kOrangeCopy) {
    copy_path = orange_copy_path(path);
    // A new copy starts as the original, whole: the change then works on it as it would
    // on the original.
    std::string original_bytes;
    const platform::CopyRights rights = platform::copy_rights_of(original.file, platform::CopyUse::kChanged);
    // The original is read when open_orange_copy calls the lambda, not before. The lambda returns
    // a view, so original_bytes is declared outside it and has to live until open_orange_copy
    // returns.
    auto target = open_orange_copy(copy_path, snapshot, rights, [&]() -> Result<std::string_view> {
      Result<std::string> bytes = platform::read_opened_file(original.file);
      if (!bytes) return bytes.failure();
      original_bytes = std::move(*bytes);
      return std::string_view(original_bytes);
    });
    if (auto* refusal = std::get_if<CopyRefusal>(&target)) return mcp::refusal_result(refusal->text);
    if (auto* failure = std::get_if<CopyFailure>(&target)) {
      // If filling the copy was what failed, the message of that error is shown, otherwise the
      // failure's general text.
      return mcp::failure_result(fmt::format("Konnte Original nicht zu Orange-Kopie kopieren: {} -> {}: {}", path,
                                             copy_path, failure->filling ? failure->filling->message : failure->text));
    }
    copy.emplace(std::move(std::get<platform::OpenedFile>(target)));
  }

  // Taken from the name of the file that will be written, the copy if there is one. The spelling
  // is kept for the binary-file message, while the Office test uses the lower-cased form.
  const std::string extension = internal::extension_as_written(copy ? copy_path : path);
  const std::string lower_extension = core::to_lower(extension);
  // Stands before the backup, so text refused for an Office file leaves no needless backup behind.
  // Base64 passes because it can carry a complete archive.
  if (internal::is_office_extension(lower_extension) && encoding != "base64") {
    return mcp::failure_result(fmt::format(
        "STOPP: .{} ist ein Office-Format (ZIP-Archiv). Plaintext wuerde die Datei zerstoeren!\nVerwende stattdessen:\n"
        "- patch_text (search/replace, Formatierung bleibt erhalten)\n- write_file mit content_encoding: 'base64' "
        "(komplette Datei als Base64)\nDatei: {}",
        lower_extension, path));
  }

  // Stays empty unless a backup is made, and then adds nothing to the success text.
  std::string backup_note;
  if (change == ContentChange::kBackupThenChange) {
    Result<std::string> note = backup_before_change_note(path, original.file, snapshot);
    if (!note) return mcp::tool_error(RpcCode::kOperationFailed, note.error());
    backup_note = std::move(*note);
  }

  // The writes below go through `file`; using original.file in its place would change an orange
  // original.
  const platform::OpenedFile& file = copy ? *copy : original.file;
  // Branches off before the decoding below, which moves `content` away in the text case;
  // replace_lines needs it intact and checks the encoding itself.
  if (mode == "replace_lines") return replace_lines(arguments, *content, encoding, Target{file, path, backup_note, copy_path});

  std::string bytes;
  if (encoding == "base64") {
    Result<std::string> decoded = decode_base64_content(*content);
    if (!decoded) return mcp::tool_error(RpcCode::kInvalidParams, decoded.error());
    bytes = std::move(*decoded);
  } else if (encoding == "text" || encoding.empty()) {
    // Tested for text alone, since Base64 can deliver arbitrary bytes. An empty encoding string
    // counts as text.
    if (files::is_binary_extension(path)) {
      return mcp::failure_result(fmt::format(
          "STOPP: .{} ist eine Binaerdatei. Plaintext wuerde die Datei zerstoeren!\nVerwende write_file mit "
          "content_encoding: 'base64' fuer Binaerdateien.\nDatei: {}",
          extension, path));
    }
    bytes = std::move(*content);
  } else {
    return mcp::tool_error(RpcCode::kInvalidParams,
                           fmt::format("Unbekannte Kodierung: '{}'. Erlaubt: 'text' oder 'base64'.", encoding));
  }

  if (append) {
    if (Result<void> written = platform::append_to_opened_file(file, bytes); !written) {
      return failed("Schreiben (append)", written.failure(), path);
    }
  } else if (Result<void> written = platform::replace_opened_file_atomically(file, bytes); !written) {
    return failed("Schreiben", written.failure(), path);
  }
  // The size is that of the bytes written by this call: appending 200 bytes to a larger file
  // reports 200 bytes, not the new length.
  return mcp::text_result(fmt::format("✅{}{} ({}){}{}", append ? " [append]" : "",
                                      encoding == "base64" ? " (base64 → binaer)" : "", format_size(bytes.size()),
                                      backup_note, copy ? "\nKopie: " + core::shown_path(copy_path) : ""));
}

}  // namespace tarvo::tools_change
