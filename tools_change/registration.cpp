#include "tools_change/registration.h"

#include <cassert>
#include <utility>
#include <vector>

#include "core/backup_hook.h"
#include "mcp/tool_rows.h"
#include "tools_change/backups.h"
#include "tools_change/copy_and_create.h"
#include "tools_change/delete_file.h"
#include "tools_change/move_file.h"
#include "tools_change/patch_text.h"
#include "tools_change/prepare_for_editing.h"
#include "tools_change/rename_file.h"
#include "tools_change/save_file.h"
#include "tools_change/save_file_chunked.h"
#include "tools_change/write_file.h"

namespace tarvo::tools_change {

void register_change_tools() {
  // The gate that replaces files (core/access_gates.h) and the tools here keep a copy of a
  // teal file before they change it.
  core::install_backup_before_change(backup_before_change);

  // Each tool reads its arguments from the call record and checks levels, active items and
  // backups itself, on what it really opens.
  const std::vector<std::pair<const char*, mcp::ToolOperation>> tools = {
      {"write_file", handle_write_file},
      {"save_file", handle_save_file},
      {"copy_file", handle_copy_file},
      {"create_directory", handle_create_directory},
      {"delete_file", handle_delete_file},
      {"move_file", handle_move_file},
      {"rename_file", handle_rename_file},
      {"save_file_chunked", handle_save_file_chunked},
      {"patch_text", handle_patch_text},
      {"prepare_for_editing", handle_prepare_for_editing},
  };
  for (const auto& [name, operation] : tools) {
    [[maybe_unused]] const bool attached = mcp::register_tool_operation(name, operation);
    assert(attached && "every changing tool has a row in mcp/tool_rows.cpp");
  }
}

}  // namespace tarvo::tools_change
