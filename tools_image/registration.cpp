#include "tools_image/registration.h"

#include <cassert>

#include "mcp/tool_rows.h"
#include "tools_image/crop.h"

namespace tarvo::tools_image {

void register_image_tools() {
  // The picture tools check levels and active items themselves, on the record the
  // dispatcher hands them.
  [[maybe_unused]] const bool attached = mcp::register_tool_operation("bild_zuschneiden", handle_bild_zuschneiden);
  assert(attached && "bild_zuschneiden has a row in mcp/tool_rows.cpp");
}

}  // namespace tarvo::tools_image
