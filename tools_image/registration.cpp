#include "tools_image/registration.h"

#include <cassert>

#include "mcp/tool_rows.h"
#include "tools_image/convert.h"
#include "tools_image/corners.h"
#include "tools_image/crop.h"
#include "tools_image/info.h"
#include "tools_image/join.h"
#include "tools_image/scale.h"

namespace tarvo::tools_image {

void register_image_tools() {
  // The picture tools check levels and active items themselves, on the record the
  // dispatcher hands them.
  const struct {
    const char* name;
    mcp::ToolOutcome (*operation)(const mcp::CallRecord&);
  } tools[] = {
      {"bild_zuschneiden", handle_bild_zuschneiden},       {"bild_zusammenfuegen", handle_bild_zusammenfuegen},
      {"bild_info", handle_bild_info},                     {"bild_skalieren", handle_bild_skalieren},
      {"bild_ecken_abrunden", handle_bild_ecken_abrunden}, {"bild_konvertieren", handle_bild_konvertieren},
  };
  for (const auto& tool : tools) {
    [[maybe_unused]] const bool attached = mcp::register_tool_operation(tool.name, tool.operation);
    assert(attached && "every picture tool has a row in mcp/tool_rows.cpp");
  }
}

}  // namespace tarvo::tools_image
