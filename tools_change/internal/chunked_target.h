// Where save_file_chunked places and writes its file: the placement of save_file and its
// whole-file write. One small seam, so the tool names a single place for each.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/state_records.h"
#include "mcp/tool_result.h"
#include "platform/result.h"

namespace tarvo::tools_change::internal {

// The full path of a decoded path argument, or the early answer (-32003 "Keine aktiven
// Tarvo-Ordner vorhanden.", "⚠ Pfad liegt nicht in einem aktiven Tarvo-Ordner: {path}").
std::variant<std::string, mcp::ToolOutcome> place_chunked_file(const std::string& path,
                                                               const core::StateSnapshot& snapshot,
                                                               std::string_view folder_hint);

struct ChunkedWrite {
  bool existed = false;
  std::string backup_note;          // " Backup: {copy}" or ""
  std::optional<std::string> copy;  // the orange copy written
};

// Writes `bytes` as the whole file `full` at `level` (green, teal, or orange for an
// existing file): the missing folders made, what is opened judged where it really lies,
// teal backed up first, orange into the copy set green. Answers as save_file_chunked's
// finishing step names them.
std::variant<ChunkedWrite, mcp::ToolOutcome> write_chunked_file(const std::string& full, std::string_view level,
                                                                std::string_view bytes,
                                                                const core::StateSnapshot& snapshot);

// The bytes of Base64 content as the changing tools read it: a data URL prefix dropped,
// only the alphabet kept, padding added; "Base64-Laenge ungueltig: …" for a kept length
// of 1 modulo 4.
Result<std::string> decode_chunked_content(std::string_view content);

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string chunked_sha256_hex(std::string_view bytes);

// A digest compared with the expected text trimmed of white space, ignoring ASCII case.
bool digest_matches(std::string_view expected, const std::string& actual);

}  // namespace tarvo::tools_change::internal
