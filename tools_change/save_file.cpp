#include "tools_change/save_file.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/list_predicates.h"
#include "core/path_on_disk.h"
#include "core/path_text.h"
#include "core/resolver.h"
#include "core/shared_file.h"
#include "core/unicode.h"
#include "mcp/tool_arguments.h"
#include "platform/files.h"
#include "platform/log_line.h"
#include "platform/opened_writes.h"
#include "platform/safe_open.h"
#include "platform/system_error.h"
#include "tools_change/change_steps.h"
#include "tools_change/content_bytes.h"
#include "tools_change/copy_names.h"
#include "files/file_errors.h"
#include "files/file_types.h"
#include "tools_change/internal/content_guards.h"
#include "tools_change/internal/placed_names.h"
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
  // An empty folder stands for the root here (join_below would leave `rest` bare).
  return core::join_below(folder.empty() ? std::string_view("/") : core::without_trailing_slashes(folder), rest);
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
      if (platform::path_exists(core::path_on_disk(join_path(item->path, first)).path)) return *item;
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
    if (!core::is_in_active_item(path, snapshot.items)) return mcp::outside_target_refusal(path);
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
      if (kept.empty()) return mcp::outside_target_refusal(path);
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
  if (rest.empty()) return mcp::outside_target_refusal(path);
  // A relative path comes in NFC; the folders it names are found as they stand on disk.
  core::PathOnDisk found = core::path_on_disk(join_path(item.path, rest));
  if (found.ambiguity && core::resolve_permission(found.path, snapshot) != core::Level::kRed)
    return mcp::ToolOutcome(mcp::failure_result(*found.ambiguity));
  return std::move(found.path);
}

namespace {

// One save as its steps find it out: the arguments, the full path F with its level, the
// target T (F, or at level orange its orange copy), T opened when it exists or else the
// folder a new T is created in, the level judged on what was opened, and the bytes.
struct SaveRun {
  std::string path;
  std::string content;
  std::string encoding;
  bool append_asked = false;
  std::string folder_hint;
  std::optional<std::string> expected_sha256;
  std::optional<uint64_t> expected_bytes;

  std::string full;
  core::StoredLevel level;  // F's, or where F does not exist the level a new file there gets
  bool orange = false;
  std::string target;
  std::optional<platform::OpenedFile> existing;
  std::optional<NewFileSpot> spot;
  core::StoredLevel judged_level;
  std::string backup_note;
  std::string bytes;
  bool as_base64 = false;
  std::vector<internal::MadeFolder> made_folders;  // for a new file: go again unless it is written

  bool existed() const { return existing.has_value(); }
  // Appending needs a file to append to; asked of a new file, it simply writes it.
  bool appends() const { return append_asked && existed(); }
};

// The early answer of a step; nothing when the save goes on.
using StepAnswer = std::optional<mcp::ToolOutcome>;

StepAnswer read_arguments(const mcp::CallRecord& call, SaveRun& run) {
  const core::Json& arguments = call.arguments;
  const mcp::CallTarget* named = call.target("path");
  if (named == nullptr) return mcp::tool_error(RpcCode::kInvalidParams, "Parameter 'path' fehlt");
  std::optional<std::string> content = mcp::text_argument(arguments, "content");
  if (!content) return mcp::tool_error(RpcCode::kInvalidParams, "Parameter 'content' fehlt");
  run.path = named->path;
  run.content = std::move(*content);
  run.encoding = mcp::text_argument(arguments, "content_encoding").value_or("text");
  run.append_asked = mcp::bool_argument(arguments, "append").value_or(false);
  run.folder_hint = mcp::text_argument(arguments, "folder_hint").value_or("");
  run.expected_sha256 = mcp::text_argument(arguments, "expected_sha256");
  run.expected_bytes = mcp::whole_argument(arguments, "expected_bytes");
  return std::nullopt;
}

// F placed and judged by the snapshot, then T.
StepAnswer place_target(SaveRun& run, const core::StateSnapshot& snapshot) {
  auto placed = resolve_save_target(run.path, snapshot, run.folder_hint);
  if (auto* answer = std::get_if<mcp::ToolOutcome>(&placed)) return std::move(*answer);
  run.full = std::get<std::string>(std::move(placed));
  const std::string& full = run.full;

  const bool full_exists = platform::path_exists(full);
  run.level = full_exists ? core::resolve_permission(full, snapshot) : core::resolve_target_permission(full, snapshot);
  const ContentChange change = content_change_for(run.level);
  if (change == ContentChange::kRefused || (change == ContentChange::kOrangeCopy && !full_exists)) {
    return blocked(run.level, full);
  }
  if (core::is_backup_file(full, snapshot)) {
    return mcp::refusal_result(fmt::format(
        "Speichern verweigert: Dies ist eine Backup-Datei.\nVerwende 'Original wiederherstellen' in der Tarvo-App.\n"
        "Zielpfad: {}",
        full));
  }
  // A relative name is placed inside an active item, but a link on the way may still lead out.
  if (!core::is_in_active_item(full, snapshot.items)) return mcp::outside_target_refusal(full);

  run.orange = change == ContentChange::kOrangeCopy;
  run.target = run.orange ? orange_copy_path(full) : full;
  run.judged_level = run.level;
  return std::nullopt;
}

// The file written is opened (an existing one) or its folder (a new one) and judged on
// where it really lies before anything changes; at level orange an existing copy first.
StepAnswer open_orange_copy_if_there(SaveRun& run, const core::StateSnapshot& snapshot) {
  if (!run.orange) return std::nullopt;
  if (platform::path_exists(run.target)) {
    // Only a copy this system made is replaced; a user's own file of that name is not.
    // No copy is made here: one gone meanwhile is made new, with the content, when it is
    // written (write_content).
    auto copy = open_orange_copy(run.target, snapshot, platform::CopyRights(),
                                 [] { return Result<std::string_view>(platform::system_error(ENOENT)); });
    if (auto* refusal = std::get_if<CopyRefusal>(&copy)) return mcp::refusal_result(refusal->text);
    if (auto* failure = std::get_if<CopyFailure>(&copy)) {
      if (failure->filling) return std::nullopt;
      return mcp::tool_error(RpcCode::kOperationFailed, failure->text);
    }
    run.existing.emplace(std::move(std::get<platform::OpenedFile>(copy)));
  }
  return std::nullopt;
}

StepAnswer make_missing_folders(SaveRun& run, const core::StateSnapshot& snapshot) {
  const size_t slash = run.target.rfind('/');
  const std::string parent = slash == 0 ? "/" : run.target.substr(0, slash);
  if (!run.existing && !platform::is_directory(parent)) {
    // Made one level at a time inside the folder opened and judged before, never through a
    // link: a link swapped in after the checks above cannot lead the new folders out.
    auto ensured = internal::ensure_folder(parent, snapshot);
    if (auto* judged = std::get_if<internal::Judgement>(&ensured))
      return judged->verdict == internal::Verdict::kOutside ? mcp::outside_target_refusal(run.full)
                                                            : blocked(judged->level, run.full);
    if (auto* error = std::get_if<std::string>(&ensured)) {
      return mcp::tool_error(RpcCode::kOperationFailed, fmt::format("Unterordner anlegen fehlgeschlagen: {}", *error));
    }
    run.made_folders = std::move(std::get<internal::EnsuredFolder>(ensured).made);
  }
  return std::nullopt;
}

StepAnswer open_target(SaveRun& run, const core::StateSnapshot& snapshot) {
  if (run.existing) return std::nullopt;
  const std::string& full = run.full;
  const std::string& target = run.target;
  auto opened = core::open_shared_file(target, snapshot, platform::OpenFor::kReadingAndWriting);
  if (auto* file = std::get_if<core::OpenedSharedFile>(&opened)) {
    if (run.orange) {
      // Something appeared under the copy's name since it was looked for.
      return mcp::refusal_result(fmt::format(
          "Kopie nicht erstellt: {} existiert bereits und ist keine Orange-Kopie. Benenne die Datei um oder "
          "verschiebe sie, dann erneut versuchen.",
          target));
    }
    run.judged_level = file->level;
    run.existing.emplace(std::move(file->file));
    return std::nullopt;
  }
  core::DenialAnswers<mcp::ToolOutcome> refusals{
      [&] { return blocked(core::Level::kRed, full); }, [&] { return mcp::outside_target_refusal(full); },
      [&](const core::SharedFileDenial& denial) {
        return failed(run.append_asked ? "Oeffnen (append)" : "Speichern", denial.failure(), target);
      }};
  const auto& denial = std::get<core::SharedFileDenial>(opened);
  if (!is_missing(denial)) return core::answer_denial(denial, refusals);
  auto made = open_spot_for_new_file(target, snapshot);
  refusals.missing = [&](const core::SharedFileDenial& refused) { return failed("Speichern", refused.failure(), target); };
  if (auto* refused = std::get_if<core::SharedFileDenial>(&made)) return core::answer_denial(*refused, refusals);
  run.spot.emplace(std::move(std::get<NewFileSpot>(made)));
  // The copy's own level is green now; the snapshot of this call predates it.
  if (!run.orange) run.judged_level = run.spot->level;
  return std::nullopt;
}

// What was opened may carry a level the path did not show.
StepAnswer check_judged_level(const SaveRun& run) {
  if (run.orange) return std::nullopt;
  const ContentChange judged = content_change_for(run.judged_level);
  if (judged != ContentChange::kChangeItself && judged != ContentChange::kBackupThenChange) {
    return blocked(run.judged_level, run.full);
  }
  return std::nullopt;
}

StepAnswer refuse_office_text(const SaveRun& run) {
  const std::string extension = internal::extension_as_written(run.target);
  if (run.existed() && internal::is_office_extension(core::to_lower(extension)) && run.encoding != "base64") {
    return mcp::failure_result(fmt::format(
        "STOPP: .{} ist ein Office-Format (ZIP-Archiv). Plaintext wuerde die Datei zerstoeren!\nVerwende stattdessen:\n"
        "- patch_text (search/replace, Formatierung bleibt erhalten)\n- save_file mit content_encoding: 'base64' "
        "(komplette Datei als Base64)\nDatei: {}",
        core::to_lower(extension), run.target));
  }
  return std::nullopt;
}

StepAnswer keep_backup(SaveRun& run, const core::StateSnapshot& snapshot) {
  if (run.existed() && !run.orange && (run.level == core::Level::kTeal || run.judged_level == core::Level::kTeal)) {
    Result<std::string> note = backup_before_change_note(run.target, *run.existing, snapshot);
    if (!note) return mcp::tool_error(RpcCode::kOperationFailed, note.error());
    run.backup_note = std::move(*note);
  }
  return std::nullopt;
}

StepAnswer decode_content(SaveRun& run) {
  run.as_base64 = run.encoding == "base64";
  if (run.as_base64) {
    Result<std::string> decoded = decode_base64_content(run.content);
    if (!decoded) return mcp::tool_error(RpcCode::kInvalidParams, decoded.error());
    run.bytes = std::move(*decoded);
  } else if (run.encoding == "text" || run.encoding.empty()) {
    if (run.existed() && files::is_binary_extension(run.target)) {
      return mcp::failure_result(fmt::format(
          "STOPP: .{} ist eine Binaerdatei. Plaintext wuerde die Datei zerstoeren!\nVerwende save_file mit "
          "content_encoding: 'base64' fuer Binaerdateien.\nDatei: {}",
          internal::extension_as_written(run.target), run.target));
    }
    run.bytes = std::move(run.content);
  } else {
    return mcp::tool_error(RpcCode::kInvalidParams,
                           fmt::format("Unbekannte Kodierung: '{}'. Erlaubt: 'text' oder 'base64'.", run.encoding));
  }
  return std::nullopt;
}

// The size asked is checked on the file as it will be; the digest asked here only for a
// whole content (an appended file's digest is checked after the append).
StepAnswer check_integrity(const SaveRun& run) {
  const bool append = run.appends();
  const uint64_t old_size = append ? run.existing->size() : 0;
  if (run.expected_bytes) {
    const uint64_t result_size = append ? old_size + run.bytes.size() : run.bytes.size();
    if (result_size != *run.expected_bytes) {
      return mcp::tool_error(RpcCode::kInvalidParams,
                             fmt::format("Integritaetsfehler: erwartet {} Bytes{}, ergaebe {}. Datei NICHT geschrieben.",
                                         *run.expected_bytes, append ? " nach dem Anhaengen" : "", result_size));
    }
  }
  if (run.expected_sha256 && !append) {
    const std::string actual = sha256_hex(run.bytes);
    if (!digest_matches(*run.expected_sha256, actual)) {
      return mcp::tool_error(RpcCode::kInvalidParams,
                             fmt::format("Integritaetsfehler: SHA-256 erwartet {}, erhalten {}. Datei NICHT geschrieben.",
                                         trimmed(*run.expected_sha256), actual));
    }
  }
  return std::nullopt;
}

StepAnswer write_content(SaveRun& run, const core::StateSnapshot& snapshot) {
  const std::string& target = run.target;
  const std::string& bytes = run.bytes;
  if (run.appends()) {
    const uint64_t old_size = run.existing->size();
    if (Result<void> written = platform::append_to_opened_file(*run.existing, bytes); !written) {
      return failed("Schreiben (append)", written.failure(), target);
    }
    if (run.expected_sha256) {
      Result<std::string> whole = platform::read_opened_file(*run.existing);
      const std::string actual = sha256_hex(whole ? *whole : std::string());
      if (!digest_matches(*run.expected_sha256, actual)) {
        Result<void> cut = platform::set_opened_file_length(*run.existing, old_size);
        if (!cut) {
          platform::write_log_line(
              fmt::format("[TARVO SAVE] Rueckschnitt fehlgeschlagen ({}): {}\n", target, cut.error()));
        }
        return mcp::tool_error(
            RpcCode::kInvalidParams,
            fmt::format("Integritaetsfehler nach dem Anhaengen: SHA-256 erwartet {}, erhalten {}. {}",
                        trimmed(*run.expected_sha256), actual,
                        cut ? "Der angehaengte Teil wurde wieder entfernt."
                            : "ACHTUNG: Der angehaengte Teil konnte NICHT entfernt werden - bitte Datei pruefen!"));
      }
    }
  } else if (run.existed()) {
    if (Result<void> written = platform::replace_opened_file_atomically(*run.existing, bytes); !written) {
      return failed("Speichern", written.failure(), target);
    }
  } else if (run.orange) {
    // A new copy is made (and its level recorded) only now that its content is known good.
    bool created = false;
    auto copy = open_orange_copy(
        target, snapshot, orange_copy_rights(run.full, snapshot),
        [&]() -> Result<std::string_view> { return std::string_view(bytes); }, &created);
    if (auto* refusal = std::get_if<CopyRefusal>(&copy)) return mcp::refusal_result(refusal->text);
    if (auto* failure = std::get_if<CopyFailure>(&copy)) {
      if (failure->filling) return failed("Speichern", *failure->filling, target);
      return mcp::tool_error(RpcCode::kOperationFailed, failure->text);
    }
    if (created) return std::nullopt;
    // A copy made meanwhile by another call is replaced whole, as any earlier copy.
    if (Result<void> written = platform::replace_opened_file_atomically(std::get<platform::OpenedFile>(copy), bytes);
        !written) {
      return failed("Speichern", written.failure(), target);
    }
  } else if (Result<void> written = platform::create_file_atomically_in(run.spot->folder, run.spot->name, bytes);
             !written) {
    return failed("Speichern", written.failure(), target);
  }
  return std::nullopt;
}

mcp::ToolOutcome saved_answer(const SaveRun& run) {
  const char* word = !run.existed() ? "neu erstellt" : run.append_asked ? "angehaengt" : "aktualisiert";
  return mcp::text_result(fmt::format("✅ {}{} ({}){}{}", word, run.as_base64 ? " (base64 → binaer)" : "",
                                      format_size(run.bytes.size()), run.backup_note,
                                      run.orange ? "\nOrange-Kopie erstellt: " + core::shown_path(run.target) : ""));
}

}  // namespace

mcp::ToolOutcome handle_save_file(const mcp::CallRecord& call) {
  SaveRun run;
  if (StepAnswer answer = read_arguments(call, run)) return std::move(*answer);
  if (!call.snapshot) return mcp::tool_error(RpcCode::kStateError, call.snapshot_error);
  const core::StateSnapshot& snapshot = *call.snapshot;

  // Each step answers early or hands what it found to the next, in this order.
  if (StepAnswer answer = place_target(run, snapshot)) return std::move(*answer);
  if (StepAnswer answer = open_orange_copy_if_there(run, snapshot)) return std::move(*answer);
  if (StepAnswer answer = make_missing_folders(run, snapshot)) return std::move(*answer);
  // A new file's folders made for it go again when it is not written.
  const auto ended = [&](StepAnswer& answer) {
    internal::remove_made_folders(run.made_folders);
    return std::move(*answer);
  };
  if (StepAnswer answer = open_target(run, snapshot)) return ended(answer);
  if (StepAnswer answer = check_judged_level(run)) return ended(answer);
  if (StepAnswer answer = refuse_office_text(run)) return ended(answer);
  if (StepAnswer answer = keep_backup(run, snapshot)) return ended(answer);
  if (StepAnswer answer = decode_content(run)) return ended(answer);
  if (StepAnswer answer = check_integrity(run)) return ended(answer);
  if (StepAnswer answer = write_content(run, snapshot)) return ended(answer);
  return saved_answer(run);
}

}  // namespace tarvo::tools_change
