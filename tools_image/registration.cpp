#include "tools_image/registration.h"

#include "mcp/tool_registry.h"
#include "tools_image/crop.h"

namespace tarvo::tools_image {

void register_image_tools() {
  // The picture tools check levels and active items themselves; the dispatcher hands
  // them no context.
  mcp::register_tool_operation("bild_zuschneiden", [](const core::Json& arguments, const mcp::ToolContext&) {
    return handle_bild_zuschneiden(arguments);
  });
}

}  // namespace tarvo::tools_image
