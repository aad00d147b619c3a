#include "tools_image/registration.h"

#include "mcp/tool_registry.h"
#include "tools_image/convert.h"
#include "tools_image/corners.h"
#include "tools_image/crop.h"
#include "tools_image/info.h"
#include "tools_image/join.h"
#include "tools_image/scale.h"

namespace tarvo::tools_image {

void register_image_tools() {
  // The picture tools check levels and active items themselves and read "path" from the
  // arguments; the context the dispatcher hands some of them is not needed.
  const struct {
    const char* name;
    mcp::ToolOutcome (*handler)(const core::Json&);
  } tools[] = {
      {"bild_zuschneiden", handle_bild_zuschneiden},       {"bild_zusammenfuegen", handle_bild_zusammenfuegen},
      {"bild_info", handle_bild_info},                     {"bild_skalieren", handle_bild_skalieren},
      {"bild_ecken_abrunden", handle_bild_ecken_abrunden}, {"bild_konvertieren", handle_bild_konvertieren},
  };
  for (const auto& tool : tools) {
    mcp::register_tool_operation(tool.name, [handler = tool.handler](const core::Json& arguments, const mcp::ToolContext&) {
      return handler(arguments);
    });
  }
}

}  // namespace tarvo::tools_image
