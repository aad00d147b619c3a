#include "tools_change/save_file.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "core/list_predicates.h"
#include "core/resolver.h"
#include "core/shared_file.h"
#include "core/unicode.h"
#include "mcp/tool_arguments.h"
#include "platform/files.h"
#include "platform/log_line.h"
#include "platform/opened_writes.h"
#include "platform/safe_open.h"
#include "tools_change/change_steps.h"
#include "tools_change/content_bytes.h"
#include "tools_change/copy_names.h"
#include "files/file_errors.h"
#include "tools_change/internal/content_guards.h"
#include "tools_change/internal/placed_names.h"
#include "tools_change/orange_copy.h"

namespace tarvo::tools_change {
namespace {

using mcp::RpcCode;

mcp::ToolOutcome outside(const std::string& path) {
  return mcp::refusal_result(fmt::format("Pfad liegt nicht in einem aktiven Tarvo-Ordner: {}", path));
}

mcp::ToolOutcome blocked(std::string_view level, const std::string& path) {
  return mcp::refusal_result(fmt::format("Blockiert: Berechtigung '{}' (min. orange). Datei: {}", level, path));
}

mcp::ToolOutcome failed(std::string_view word, const Error& error, const std::string& path) {
  return mcp::tool_error(RpcCode::kOperationFailed, files::explain_file_error(word, error, path));
}

std::vector<std::string> split_segments(std::string_view text) {
  std::vector<std::string> segments;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    segments.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

std::string join_path(std::string_view folder, std::string_view rest) {
  std::string joined(folder);
  while (joined.size() > 1 && joined.back() == '/') joined.pop_back();
  if (joined != "/") joined += '/';
  joined += rest;
  return joined;
}

const core::SharedItem& choose_item(const std::vector<const core::SharedItem*>& active, std::string_view relative,
                                    std::string_view folder_hint) {
  if (!folder_hint.empty()) {
    const std::string hint = core::to_lower(folder_hint);
    for (const core::SharedItem* item : active) {
      if (core::to_lower(item->path).find(hint) != std::string::npos ||
          core::to_lower(item->name).find(hint) != std::string::npos)
        return *item;
    }
    return *active.front();
  }
  if (active.size() == 1) return *active.front();
  std::string first;
  for (const std::string& segment : split_segments(relative)) {
    if (!segment.empty()) {
      first = segment;
      break;
    }
  }
  // "." and ".." name no entry of the folder: probing them would look outside it.
  if (!first.empty() && first != "." && first != "..") {
    for (const core::SharedItem* item : active) {
      if (platform::path_exists(join_path(item->path, first))) return *item;
    }
  }
  return *active.front();
}

// The expected digest as the caller sent it, without surrounding white space.
std::string trimmed(std::string_view expected) { return std::string(core::trim_white_space(expected)); }

}  // namespace

std::variant<std::string, mcp::ToolOutcome> resolve_save_target(const std::string& path,
                                                                 const core::StateSnapshot& snapshot,
                                                                 std::string_view folder_hint) {
  std::vector<const core::SharedItem*> active;
  for (const core::SharedItem& item : snapshot.items) {
    if (item.kiActive) active.push_back(&item);
  }
  if (active.empty()) return mcp::tool_error(RpcCode::kBlocked, "Keine aktiven Tarvo-Ordner vorhanden.");

  if (path.starts_with('/')) {
    if (!core::is_in_active_item(path, snapshot.items)) return outside(path);
    return path;
  }

  std::string relative = path;
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  const core::SharedItem& item = choose_item(active, relative, folder_hint);
  std::vector<std::string> kept;
  for (std::string& segment : split_segments(relative)) {
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (kept.empty()) return outside(path);
      kept.pop_back();
      continue;
    }
    kept.push_back(std::move(segment));
  }
  std::string rest;
  for (const std::string& segment : kept) {
    if (!rest.empty()) rest += '/';
    rest += segment;
  }
  // A name that folds to nothing names the folder itself, which is no file to save.
  if (rest.empty()) return outside(path);
  return join_path(item.path, rest);
}

mcp::ToolOutcome handle_save_file(const mcp::CallRecord& call) {
  const core::Json& arguments = call.arguments;
  const mcp::CallTarget* named = call.target("path");
  if (named == nullptr) return mcp::tool_error(RpcCode::kInvalidParams, "Parameter 'path' fehlt");
  std::optional<std::string> content = mcp::text_argument(arguments, "content");
  if (!content) return mcp::tool_error(RpcCode::kInvalidParams, "Parameter 'content' fehlt");
  const std::string encoding = mcp::text_argument(arguments, "content_encoding").value_or("text");
  const bool append_asked = mcp::bool_argument(arguments, "append").value_or(false);
  const std::string folder_hint = mcp::text_argument(arguments, "folder_hint").value_or("");
  const std::optional<std::string> expected_sha256 = mcp::text_argument(arguments, "expected_sha256");
  const std::optional<uint64_t> expected_bytes = mcp::whole_argument(arguments, "expected_bytes");
  const std::string& path = named->path;

  if (!call.snapshot) return mcp::tool_error(RpcCode::kStateError, call.snapshot_error);
  const core::StateSnapshot& snapshot = *call.snapshot;

  auto placed = resolve_save_target(path, snapshot, folder_hint);
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&placed)) return std::move(*answer);
  const std::string full = std::get<std::string>(std::move(placed));

  const bool full_exists = platform::path_exists(full);
  const std::string level = full_exists ? core::resolve_permission(full, snapshot)
                                        : core::resolve_target_permission(full, snapshot);
  const ContentChange change = content_change_for(level);
  if (change == ContentChange::kRefused || (change == ContentChange::kOrangeCopy && !full_exists)) {
    return blocked(level, full);
  }
  if (core::is_backup_file(full, snapshot)) {
    return mcp::refusal_result(fmt::format(
        "Speichern verweigert: Dies ist eine Backup-Datei.\nVerwende 'Original wiederherstellen' in der Tarvo-App.\n"
        "Zielpfad: {}",
        full));
  }
  // A relative name is placed inside an active item, but a link on the way may still lead out.
  if (!core::is_in_active_item(full, snapshot.items)) return outside(full);

  const bool orange = change == ContentChange::kOrangeCopy;
  const std::string target = orange ? orange_copy_path(full) : full;

  // The file written is opened (an existing one) or its folder (a new one) and judged on
  // where it really lies before anything changes.
  std::optional<platform::OpenedFile> existing;
  std::string judged_level = level;
  if (orange) {
    if (platform::path_exists(target)) {
      // Only a copy this system made is replaced; a user's own file of that name is not.
      auto copy = open_orange_copy(target, snapshot);
      if (auto* refusal = std::get_if<CopyRefusal>(&copy)) return mcp::refusal_result(refusal->text);
      if (auto* failure = std::get_if<CopyFailure>(&copy)) return mcp::tool_error(RpcCode::kOperationFailed, failure->text);
      existing.emplace(std::move(std::get<platform::OpenedFile>(copy)));
    }
    set_copy_green(target, CopyWarning::kSaveFile);
  }

  const size_t slash = target.rfind('/');
  const std::string parent = slash == 0 ? "/" : target.substr(0, slash);
  if (!existing && !platform::is_directory(parent)) {
    // Made one level at a time inside the folder opened and judged before, never through a
    // link: a link swapped in after the checks above cannot lead the new folders out.
    auto ensured = internal::ensure_folder(parent, snapshot);
    if (auto* judged = std::get_if<internal::Judgement>(&ensured))
      return judged->verdict == internal::Verdict::kOutside ? outside(full) : blocked(judged->level, full);
    if (auto* error = std::get_if<std::string>(&ensured)) {
      return mcp::tool_error(RpcCode::kOperationFailed, fmt::format("Unterordner anlegen fehlgeschlagen: {}", *error));
    }
  }

  std::optional<NewFileSpot> spot;
  if (!existing) {
    auto opened = core::open_shared_file(target, snapshot, platform::OpenFor::kReadingAndWriting);
    if (auto* file = std::get_if<core::OpenedSharedFile>(&opened)) {
      if (orange) {
        // Something appeared under the copy's name since it was looked for.
        return mcp::refusal_result(fmt::format(
            "Kopie nicht erstellt: {} existiert bereits und ist keine Orange-Kopie. Benenne die Datei um oder "
            "verschiebe sie, dann erneut versuchen.",
            target));
      }
      judged_level = file->level;
      existing.emplace(std::move(file->file));
    } else {
      core::DenialAnswers<mcp::ToolOutcome> refusals{
          [&] { return blocked(core::kLevelRed, full); }, [&] { return outside(full); },
          [&](const core::SharedFileDenial& denial) {
            return failed(append_asked ? "Oeffnen (append)" : "Speichern", denial.failure(), target);
          }};
      const auto& denial = std::get<core::SharedFileDenial>(opened);
      if (!is_missing(denial)) return core::answer_denial(denial, refusals);
      auto made = open_spot_for_new_file(target, snapshot);
      refusals.missing = [&](const core::SharedFileDenial& refused) { return failed("Speichern", refused.failure(), target); };
      if (auto* refused = std::get_if<core::SharedFileDenial>(&made)) return core::answer_denial(*refused, refusals);
      spot.emplace(std::move(std::get<NewFileSpot>(made)));
      // The copy's own level is green now; the snapshot of this call predates it.
      if (!orange) judged_level = spot->level;
    }
  }
  if (!orange) {
    const ContentChange judged = content_change_for(judged_level);
    if (judged != ContentChange::kChangeItself && judged != ContentChange::kBackupThenChange) {
      return blocked(judged_level, full);
    }
  }
  const bool existed = existing.has_value();

  const std::string extension = internal::extension_as_written(target);
  if (existed && internal::is_office_extension(core::to_lower(extension)) && encoding != "base64") {
    return mcp::refusal_result(fmt::format(
        "STOPP: .{} ist ein Office-Format (ZIP-Archiv). Plaintext wuerde die Datei zerstoeren!\nVerwende stattdessen:\n"
        "- patch_text (search/replace, Formatierung bleibt erhalten)\n- save_file mit content_encoding: 'base64' "
        "(komplette Datei als Base64)\nDatei: {}",
        core::to_lower(extension), target));
  }

  std::string backup_note;
  if (existed && !orange && (level == core::kLevelTeal || judged_level == core::kLevelTeal)) {
    Result<std::string> note = backup_before_change_note(target, *existing, snapshot);
    if (!note) return mcp::tool_error(RpcCode::kOperationFailed, note.error());
    backup_note = std::move(*note);
  }

  std::string bytes;
  const bool as_base64 = encoding == "base64";
  if (as_base64) {
    Result<std::string> decoded = decode_base64_content(*content);
    if (!decoded) return mcp::tool_error(RpcCode::kInvalidParams, decoded.error());
    bytes = std::move(*decoded);
  } else if (encoding == "text" || encoding.empty()) {
    if (existed && internal::has_binary_extension(target)) {
      return mcp::refusal_result(fmt::format(
          "STOPP: .{} ist eine Binaerdatei. Plaintext wuerde die Datei zerstoeren!\nVerwende save_file mit "
          "content_encoding: 'base64' fuer Binaerdateien.\nDatei: {}",
          extension, target));
    }
    bytes = std::move(*content);
  } else {
    return mcp::tool_error(RpcCode::kInvalidParams,
                           fmt::format("Unbekannte Kodierung: '{}'. Erlaubt: 'text' oder 'base64'.", encoding));
  }

  const bool append = append_asked && existed;
  uint64_t old_size = 0;
  if (append) old_size = existing->size();
  if (expected_bytes) {
    const uint64_t result_size = append ? old_size + bytes.size() : bytes.size();
    if (result_size != *expected_bytes) {
      return mcp::tool_error(RpcCode::kInvalidParams,
                             fmt::format("Integritaetsfehler: erwartet {} Bytes{}, ergaebe {}. Datei NICHT geschrieben.",
                                         *expected_bytes, append ? " nach dem Anhaengen" : "", result_size));
    }
  }
  if (expected_sha256 && !append) {
    const std::string actual = sha256_hex(bytes);
    if (!digest_matches(*expected_sha256, actual)) {
      return mcp::tool_error(RpcCode::kInvalidParams,
                             fmt::format("Integritaetsfehler: SHA-256 erwartet {}, erhalten {}. Datei NICHT geschrieben.",
                                         trimmed(*expected_sha256), actual));
    }
  }

  if (append) {
    if (Result<void> written = platform::append_to_opened_file(*existing, bytes); !written) {
      return failed("Schreiben (append)", written.failure(), target);
    }
    if (expected_sha256) {
      Result<std::string> whole = platform::read_opened_file(*existing);
      const std::string actual = sha256_hex(whole ? *whole : std::string());
      if (!digest_matches(*expected_sha256, actual)) {
        Result<void> cut = platform::set_opened_file_length(*existing, old_size);
        if (!cut) {
          platform::write_log_line(
              fmt::format("[TARVO SAVE] Rueckschnitt fehlgeschlagen ({}): {}\n", target, cut.error()));
        }
        return mcp::tool_error(
            RpcCode::kInvalidParams,
            fmt::format("Integritaetsfehler nach dem Anhaengen: SHA-256 erwartet {}, erhalten {}. {}",
                        trimmed(*expected_sha256), actual,
                        cut ? "Der angehaengte Teil wurde wieder entfernt."
                            : "ACHTUNG: Der angehaengte Teil konnte NICHT entfernt werden - bitte Datei pruefen!"));
      }
    }
  } else if (existed) {
    if (Result<void> written = platform::replace_opened_file_atomically(*existing, bytes); !written) {
      return failed("Speichern", written.failure(), target);
    }
  } else if (Result<void> written = platform::create_file_atomically_in(spot->folder, spot->name, bytes); !written) {
    return failed("Speichern", written.failure(), target);
  }

  const char* word = !existed ? "neu erstellt" : append_asked ? "angehaengt" : "aktualisiert";
  return mcp::text_result(fmt::format("✅ {}{} ({}){}{}", word, as_base64 ? " (base64 → binaer)" : "",
                                      format_size(bytes.size()), backup_note,
                                      orange ? "\nOrange-Kopie erstellt: " + target : ""));
}

}  // namespace tarvo::tools_change
