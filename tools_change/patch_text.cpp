/*
 * Replaces a search text in a shared file and writes the result back whole. handle_patch_text
 * checks the arguments and the level, opens the original once for reading and collects what the
 * later steps need in a PatchFile; the file's extension then picks the Office path or the plain
 * text path. Both read through the opened file, build the new bytes in memory and finish in
 * write_target, which alone decides between the original and the orange copy. A teal file is
 * backed up before it is read, and a failed backup ends the call.
 */
#include "tools_change/patch_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <variant>

#include "core/backup_hook.h"
#include "core/path_text.h"
#include "core/resolver.h"
#include "core/shared_file.h"
#include "core/text_forms.h"
#include "core/unicode.h"
#include "mcp/tool_arguments.h"
#include "platform/copy_rights.h"
#include "platform/log_line.h"
#include "platform/opened_writes.h"
#include "platform/safe_open.h"
#include "platform/utf8.h"
#include "tools_change/change_steps.h"
#include "tools_change/content_bytes.h"
#include "tools_change/copy_names.h"
#include "files/file_retry.h"
#include "tools_change/internal/content_guards.h"
#include "tools_change/internal/text_replace.h"
#include "tools_change/office_patch.h"
#include "tools_change/orange_copy.h"

namespace tarvo::tools_change {
namespace {

using mcp::RpcCode;

constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

void say(const std::string& line) { platform::write_log_line(line); }

// Passes the level along with the text, so the result carries the level as well as the wording. It
// answers both judgements in handle_patch_text and the open's red denial, so all three read the
// same.
mcp::ToolOutcome blocked(const core::StoredLevel& level) {
  return mcp::refusal_result(fmt::format("Blockiert: Berechtigung '{}' (min. orange).", level), level);
}

mcp::ToolOutcome failed(std::string message) { return mcp::tool_error(RpcCode::kOperationFailed, std::move(message)); }

// The file a call reads and the one it writes.
struct PatchFile {
  // The references borrow from handle_patch_text, whose locals outlive the calls it makes with
  // this struct; a PatchFile must not be kept beyond that call.
  const platform::OpenedFile& original;
  const std::string& path;          // P, as every answer names the original
  std::string copy_path;            // orange: the copy C; else empty
  // Set when the level asks for a backup before the change; both patch functions then make it
  // before they read.
  bool teal = false;
  const core::StateSnapshot& snapshot;

  // The path that is written, used for the wording of write errors. An empty copy_path is the mark
  // for changing the original itself.
  const std::string& target_path() const { return copy_path.empty() ? path : copy_path; }
};

// Replaces the target whole and answers `answer`: the original itself, or the orange copy,
// opened (created on first use) and recorded green only here, once a patch is ready for
// it, so a call that changes nothing makes no copy and records nothing.
mcp::ToolOutcome write_target(const PatchFile& file, std::string_view operation, std::string_view bytes,
                              std::string answer) {
  // Owns an earlier copy's open file until the write below is done, since `target` only refers to
  // it.
  std::optional<platform::OpenedFile> copy;
  if (!file.copy_path.empty()) {
    bool created = false;
    // The copy gets its rights from the opened original. The lambda hands out a view of `bytes`,
    // which the caller keeps alive until this function returns, so the patched content is not
    // duplicated here.
    auto opened = open_orange_copy(
        file.copy_path, file.snapshot, platform::copy_rights_of(file.original, platform::CopyUse::kChanged),
        [&]() -> Result<std::string_view> { return bytes; }, &created);
    if (auto* refusal = std::get_if<CopyRefusal>(&opened)) return mcp::refusal_result(refusal->text);
    if (auto* failure = std::get_if<CopyFailure>(&opened)) {
      // With `filling` set, the copy could not be filled with its content, so the error is worded
      // like a failed write of this operation and names the copy's path. Other failures arrive
      // already worded.
      if (failure->filling) {
        return failed(fmt::format("{} fehlgeschlagen: {}\nPfad: {}", operation, failure->filling->message, file.copy_path));
      }
      return failed(failure->text);
    }
    // A copy made now already holds the patched bytes.
    if (created) return mcp::text_result(std::move(answer));
    copy.emplace(std::move(std::get<platform::OpenedFile>(opened)));
  }
  // Reached for the original itself or for a copy that existed before. Such a copy still holds the
  // result of an earlier call and is now replaced whole by bytes made from the original, so
  // patches do not add up in it.
  const platform::OpenedFile& target = copy ? *copy : file.original;
  auto written = files::retry_file_operation(operation, file.target_path(),
                                      [&] { return platform::replace_opened_file_atomically(target, bytes); });
  if (!written) return failed(written.error());
  return mcp::text_result(std::move(answer));
}

// Serves both size checks, with `bytes` being the size that was over the limit. The checks use a
// strict comparison, so a document of exactly kMaxPatchedDocumentBytes is still patched.
mcp::ToolOutcome document_too_large(const PatchFile& file, uint64_t bytes) {
  return mcp::failure_result(fmt::format(
      "Office-Dokument zu gross fuer patch_text: {} ({}, {} Bytes; Grenze {}). Datei NICHT ueberschrieben.", file.path,
      core::format_size(bytes), bytes, core::format_size(kMaxPatchedDocumentBytes)));
}

// The size check comes before the backup, so a document already too large when opened costs
// neither a backup nor a read. The patch is worked out wholly in memory by patch_office_bytes;
// until write_target is called neither the original nor an orange copy has been touched.
mcp::ToolOutcome patch_office_document(const PatchFile& file, std::string_view ext, std::string_view search,
                                       std::string_view replacement) {
  // The size when it was opened; a file that grew since is caught after the read.
  if (file.original.size() > kMaxPatchedDocumentBytes) return document_too_large(file, file.original.size());
  if (file.teal) {
    // Without its backup the file stays as it is.
    auto backup = core::backup_before_change(file.path, file.original, file.snapshot);
    if (!backup) {
      say(fmt::format("[TARVO BACKUP] Fehler bei patch_text: {}\n", backup.error()));
      return failed(fmt::format("Backup fehlgeschlagen, Datei nicht geaendert: {}\nDatei: {}", backup.error(), file.path));
    }
  }
  auto bytes = files::retry_file_operation("patch_text Lesen", file.path, [&] { return platform::read_opened_file(file.original); });
  if (!bytes) return failed(bytes.error());
  if (bytes->size() > kMaxPatchedDocumentBytes) return document_too_large(file, bytes->size());
  auto outcome = patch_office_bytes(*bytes, ext, search, replacement);
  if (!outcome) return failed(outcome.error());
  // A refusal from the document patcher is answered as plain text and ends the call before
  // write_target, so no orange copy is made or recorded for it.
  if (auto* refusal = std::get_if<DocumentRefusal>(&*outcome)) return mcp::text_result(refusal->text);
  const PatchedDocument& doc = std::get<PatchedDocument>(*outcome);
  // The operation name tells in a write error which way the document was patched, and the orange
  // note below differs for the same reason.
  const std::string_view operation = doc.text_fallback ? "patch_text Schreiben (text-fallback)" : "patch_text Schreiben (ZIP)";
  std::string orange;
  if (!file.copy_path.empty())
    orange = doc.text_fallback
                 ? fmt::format("\nDas Original ist geschuetzt (orange). Kopie: {}", core::shown_path(file.copy_path))
                 : fmt::format("\nOrange-Kopie: {}", core::shown_path(file.copy_path));
  return write_target(file, operation, doc.content, doc.summary + orange);
}

// Works like the Office path but on the file as one text: backup for teal, read, replace, size
// check, write. Each early return after the read leaves the target as it was.
mcp::ToolOutcome patch_plain_text(const PatchFile& file, std::string_view search, std::string_view replacement) {
  if (file.teal) {
    auto backup = core::backup_before_change(file.path, file.original, file.snapshot);
    if (!backup) {
      say(fmt::format("[TARVO BACKUP] Fehler bei patch_text (text): {}\n", backup.error()));
      return failed(fmt::format("Backup fehlgeschlagen, Datei nicht geaendert: {}\nDatei: {}", backup.error(), file.path));
    }
  }
  // The UTF-8 check sits inside the retried operation so that its error gets the same operation
  // name and path as a failed read.
  auto content = files::retry_file_operation("patch_text Lesen (Text)", file.path, [&]() -> Result<std::string> {
    auto bytes = platform::read_opened_file(file.original);
    if (bytes && !platform::is_valid_utf8(*bytes)) return Error(std::string(kNotUtf8));
    return bytes;
  });
  if (!content) return failed(content.error());

  // Must come before the replacement: a search text with bare line feeds would otherwise not match
  // across lines that end in CR LF.
  const SearchPair pair = adapt_line_endings(*content, search, replacement);
  internal::Replaced replaced = internal::replace_all(*content, pair.search, pair.replacement);
  // Shows the search text as the caller sent it, not the form adapted to the file's line endings.
  if (replaced.count == 0) return mcp::failure_result(fmt::format("Suchtext '{}' nicht in der Datei gefunden.", search));
  say(fmt::format("[TARVO MCP] patch_text (text): Original={} Bytes, Neu={} Bytes\n", content->size(),
                  replaced.text.size()));
  // Compares the old and new sizes before anything is written; a refusal is answered as text and
  // the target stays unchanged.
  if (auto refusal = files::check_result_size(content->size(), replaced.text.size())) return mcp::text_result(*refusal);
  const std::string orange = file.copy_path.empty() ? "" : fmt::format("\nOrange-Kopie: {}", core::shown_path(file.copy_path));
  return write_target(file, "patch_text Schreiben (Text)", replaced.text,
                      fmt::format("patch_text: {} Ersetzung(en){}", replaced.count, orange));
}

}  // namespace

// For content "a\r\nb", search "a\nb" and replacement "a\nc", the pair becomes "a\r\nb" and
// "a\r\nc". The search text alone decides: with search "a" and replacement "x\ny" both come back
// unchanged, and so does a search that already holds a carriage return.
SearchPair adapt_line_endings(std::string_view content, std::string_view search, std::string_view replacement) {
  const bool adapt = content.find("\r\n") != std::string_view::npos && search.find('\n') != std::string_view::npos &&
                     search.find('\r') == std::string_view::npos;
  if (!adapt) return {std::string(search), std::string(replacement)};
  return {internal::replace_all(search, "\n", "\r\n").text, internal::replace_all(replacement, "\n", "\r\n").text};
}

// The level is judged twice: first for the path as written, before the file is opened, then for
// what was really opened. Only the second judgement chooses between changing in place, backup
// first and orange copy.
mcp::ToolOutcome handle_patch_text(const mcp::CallRecord& call) {
  const core::Json& arguments = call.arguments;
  const mcp::CallTarget* target = call.target("uri", "path");
  if (target == nullptr) return mcp::tool_error(RpcCode::kInvalidParams, "Parameter 'uri' oder 'path' fehlt");
  std::optional<std::string> search = mcp::text_argument(arguments, "search");
  if (!search) return mcp::tool_error(RpcCode::kInvalidParams, "Parameter 'search' fehlt");
  std::optional<std::string> replacement = mcp::text_argument(arguments, "replace");
  if (!replacement) return mcp::tool_error(RpcCode::kInvalidParams, "Parameter 'replace' fehlt");
  // An empty text would match between every two characters.
  if (search->empty()) return mcp::failure_result("Suchtext ist leer: patch_text braucht einen Text, der ersetzt werden soll.");

  const std::string& path = target->path;
  if (!call.snapshot) return mcp::tool_error(RpcCode::kStateError, call.snapshot_error);
  const core::StateSnapshot& snapshot = *call.snapshot;

  // An early answer that needs no file access; a path whose own level forbids changes is refused
  // whether or not the file exists.
  const core::StoredLevel written_level = core::resolve_permission(path, snapshot);
  if (content_change_for(written_level) == ContentChange::kRefused) return blocked(written_level);
  if (core::is_backup_file(path, snapshot))
    return mcp::refusal_result(
        "Bearbeiten verweigert: Dies ist eine Backup-Datei. Verwende 'Original wiederherstellen' in der Tarvo-App.");

  // Lower case, so that "Report.DOCX" is handled as "docx" by the extension checks below.
  const std::string ext = core::to_lower(internal::extension_as_written(path));
  // Opened once, for reading only: every write replaces the file through a scratch file.
  core::DenialAnswers<mcp::ToolOutcome> refusals = mcp::read_refusals(path);
  refusals.red = [] { return blocked(core::Level::kRed); };
  // This denial covers two cases: nothing there, which is a plain refusal, and something there
  // that could not be opened, which is a failed read under the operation name the later read would
  // have used.
  refusals.missing = [&](const core::SharedFileDenial& denial) {
    if (is_missing(denial))
      return mcp::ToolOutcome(mcp::failure_result(fmt::format("Datei nicht gefunden: {}", core::shown_path(path))));
    // Something is there that cannot be opened (no access): the read fails.
    return failed(fmt::format("{} fehlgeschlagen: {}\nPfad: {}",
                              is_patched_inside(ext) ? "patch_text Lesen" : "patch_text Lesen (Text)", denial.detail,
                              core::shown_path(path)));
  };
  auto opened = core::open_shared_file_or(path, snapshot, platform::OpenFor::kReading, refusals);
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&opened)) return std::move(*answer);
  const core::OpenedSharedFile& original = std::get<core::OpenedSharedFile>(opened);
  // The opened file's level can differ from the one for the written path, for example when a link
  // leads elsewhere, so it is tested again before anything is changed.
  const ContentChange change = content_change_for(original.level);
  if (change == ContentChange::kRefused) return blocked(original.level);

  // `original`, `path` and `snapshot` are passed by reference and stay alive until the return
  // below. copy_path is filled for orange only, since its being non-empty steers write_target to
  // the copy.
  PatchFile file{original.file, path, {}, change == ContentChange::kBackupThenChange, snapshot};
  if (change == ContentChange::kOrangeCopy) file.copy_path = orange_copy_path(path);

  // Checked before either patch function runs, so a refused binary file gets no backup and no
  // orange copy.
  if (is_uneditable_binary_extension(ext))
    return mcp::failure_result(fmt::format("patch_text nicht moeglich: .{} ist ein Binaerformat.", ext));
  if (is_patched_inside(ext)) return patch_office_document(file, ext, *search, *replacement);
  return patch_plain_text(file, *search, *replacement);
}

}  // namespace tarvo::tools_change
