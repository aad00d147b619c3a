#include "tools_change/internal/chunked_target.h"

#include <fmt/format.h>

#include <openssl/evp.h>

#include <cstdio>

#include "core/backup_hook.h"
#include "core/base64.h"
#include "core/permission_store.h"
#include "core/resolver.h"
#include "core/shared_file.h"
#include "core/unicode.h"
#include "platform/files.h"
#include "platform/safe_open.h"
#include "tools_change/copy_names.h"
#include "tools_change/file_errors.h"
#include "tools_change/internal/placed_names.h"
#include "tools_change/orange_copy.h"

namespace tarvo::tools_change::internal {
namespace {

mcp::ToolOutcome outside(const std::string& path) {
  return mcp::refusal_result(fmt::format("Pfad liegt nicht in einem aktiven Tarvo-Ordner: {}", path));
}
mcp::ToolOutcome blocked(std::string_view level, const std::string& path) {
  return mcp::refusal_result(fmt::format("Blockiert: Berechtigung '{}' (min. orange). Datei: {}", level, path));
}
mcp::ToolOutcome failed(std::string_view error, const std::string& path) {
  return mcp::tool_error(mcp::RpcCode::kOperationFailed, explain_file_error("Speichern (chunked)", error, path));
}

}  // namespace

std::variant<std::string, mcp::ToolOutcome> place_chunked_file(const std::string& path,
                                                               const core::StateSnapshot& snapshot,
                                                               std::string_view) {
  const core::SharedItem* first = nullptr;
  for (const core::SharedItem& item : snapshot.items) {
    if (item.kiActive && first == nullptr) first = &item;
  }
  if (first == nullptr) return mcp::tool_error(mcp::RpcCode::kBlocked, "Keine aktiven Tarvo-Ordner vorhanden.");
  if (!path.starts_with('/') || !core::is_in_active_item(path, snapshot.items)) return outside(path);
  return path;
}

Result<std::string> decode_chunked_content(std::string_view content) {
  if (size_t at = content.find(";base64,"); at != std::string_view::npos) content.remove_prefix(at + 8);
  std::string kept;
  for (char c : content) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/') kept += c;
  }
  const size_t n = kept.size();
  if (n % 4 == 1)
    return Error(fmt::format(
        "Base64-Laenge ungueltig: {} Zeichen (Rest 1 mod 4) - es ging mindestens ein Zeichen verloren, die Daten kamen "
        "beschaedigt an. Bitte erneut senden - fuer Binaerdateien zuverlaessiger: save_file_chunked (mit "
        "expected_bytes/expected_sha256) oder run_node_script.",
        n));
  kept.append(n % 4 == 0 ? 0 : 4 - n % 4, '=');
  // Unused bits in the last character are accepted: clear them before the strict decoder.
  if (n % 4 == 2) kept[n - 1] = "AQgw"[(std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/").find(kept[n - 1]) >> 4)];
  if (n % 4 == 3) kept[n - 1] = "AEIMQUYcgkosw048"[(std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/").find(kept[n - 1]) >> 2)];
  auto bytes = core::base64_decode(kept);
  if (!bytes) return Error(fmt::format("Base64-Dekodierung fehlgeschlagen: ungueltige Zeichen (bereinigte Laenge: {} Zeichen).", n));
  return std::move(*bytes);
}

std::string chunked_sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

bool digest_matches(std::string_view expected, const std::string& actual) {
  return core::to_lower(core::trim_white_space(expected)) == actual;
}

std::variant<ChunkedWrite, mcp::ToolOutcome> write_chunked_file(const std::string& full, std::string_view level,
                                                                std::string_view bytes,
                                                                const core::StateSnapshot& snapshot) {
  ChunkedWrite done;
  done.existed = platform::path_exists(full);
  if (level == core::kLevelOrange) {
    const std::string copy_path = orange_copy_path(full);
    auto copy = open_orange_copy(copy_path, snapshot);
    if (auto* refusal = std::get_if<CopyRefusal>(&copy)) return mcp::refusal_result(refusal->text);
    if (auto* failure = std::get_if<CopyFailure>(&copy)) return mcp::tool_error(mcp::RpcCode::kOperationFailed, failure->text);
    if (auto stored = core::set_path_permission(copy_path, core::kLevelGreen); !stored)
      std::fprintf(stderr, "[TARVO MCP] Warnung: Berechtigung fuer Orange-Kopie: %s\n", stored.error().c_str());
    if (auto written = platform::replace_opened_content(std::get<platform::OpenedFile>(copy), bytes); !written)
      return failed(written.error(), copy_path);
    done.copy = copy_path;
    return done;
  }
  const std::string normal = trimmed_normal(full);
  auto ensured = ensure_folder(folder_of(normal).value_or("/"), snapshot);
  if (auto* judged = std::get_if<Judgement>(&ensured))
    return judged->verdict == Verdict::kOutside ? outside(full) : blocked(judged->level, full);
  if (auto* error = std::get_if<std::string>(&ensured))
    return mcp::tool_error(mcp::RpcCode::kOperationFailed, fmt::format("Unterordner anlegen fehlgeschlagen: {}", *error));
  const platform::OpenedFile& folder = std::get<EnsuredFolder>(ensured).folder;
  const std::string name = last_name(normal);
  auto existing = platform::open_in(folder, name, platform::OpenFor::kReadingAndWriting);
  if (existing) {
    const std::string judged = core::stricter_level(
        level, core::resolve_permission_at(full, existing->real_path(), snapshot.permissions, snapshot.items));
    if (!green_or_teal(judged) || !core::is_real_path_in_active_item(existing->real_path(), snapshot.items))
      return blocked(green_or_teal(judged) ? core::kLevelRed : judged, full);
    if (judged == core::kLevelTeal) {
      auto backup = core::backup_before_change(full);
      if (!backup) std::fprintf(stderr, "[TARVO BACKUP] Fehler: %s\n", backup.error().c_str());
      else if (*backup) done.backup_note = " Backup: " + **backup;
    }
    if (auto written = platform::replace_opened_content(*existing, bytes); !written) return failed(written.error(), full);
    done.existed = true;
    return done;
  }
  Judgement judged = judge_target(full, real_place(folder, name), snapshot);
  if (judged.verdict == Verdict::kOutside) return outside(full);
  if (judged.verdict == Verdict::kLevel) return blocked(judged.level, full);
  auto created = platform::create_file_in(folder, name);
  if (!created) return failed(created.error(), full);
  if (auto written = platform::replace_opened_content(*created, bytes); !written) return failed(written.error(), full);
  done.existed = false;
  return done;
}

}  // namespace tarvo::tools_change::internal
