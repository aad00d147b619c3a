// The path checks that every reading tool with a "path" argument begins with, ending in
// the safe open (core/shared_file.h): afterwards the tool reads the descriptor it was
// given and never the path again.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "core/shared_file.h"
#include "core/state_snapshot.h"
#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_read::internal {

struct OpenedPath {
  std::string path;  // the decoded argument, as every answer names it
  std::shared_ptr<const core::StateSnapshot> snapshot;
  core::OpenedSharedFile opened;
};

// In order; the first that fails decides the answer:
//   error -32602 "Parameter 'path' fehlt"      "path" missing or not a JSON string
//   error -32002 (the snapshot's text)          the record holds no state snapshot
//   "⚠ Zugriff verweigert (rot)."               red as written or where it really lies
//   "⚠ Datei nicht in aktivem Tarvo-Ordner."    outside every active item (either way)
//   "⚠ Datei nicht gefunden: {path}"            nothing can be opened there
// The path is the record's decoded "path" target (core::decode_path_argument only:
// "file://" stays and lies in no item), judged on the record's snapshot. Folders and
// other kinds are opened too; the tool tells them apart.
std::variant<OpenedPath, mcp::ToolOutcome> open_path_argument(const mcp::CallRecord& call);

}  // namespace tarvo::tools_read::internal
