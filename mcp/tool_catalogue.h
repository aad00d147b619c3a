// The catalogue of the server's 27 own tools: each tool's name, description and input
// schema, in the order of the published list. The texts and schemas are data
// (mcp/catalogue/tools.json, embedded at build time) so that they stay byte-exact in one
// place; what is added on publishing (the "tarvo_" prefix, "[Tarvo] ", title and
// annotations) is the tool list's task (tool_list.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::mcp {

// One element of a tools/list answer. Members left empty (title, annotations) are left
// out when written, as in the catalogue and in the answers of a closed gate.
struct ToolDescriptor {
  std::string name;
  std::string description;
  core::Json input_schema;  // "inputSchema"
  std::optional<std::string> title;
  std::optional<core::Json> annotations;
};

// {"annotations", "description", "inputSchema", "name", "title"}, absent ones left out.
void to_json(core::Json& out, const ToolDescriptor& tool);

// Reads a catalogue: a JSON array of objects with the text members "name" and
// "description" and the object "inputSchema" (whose "type" is "object" and whose
// "properties" is an object). Errors name the entry and the member, e.g.
// "Werkzeugkatalog: Eintrag 3: 'description' fehlt oder ist kein Text"; JSON syntax
// errors come as "Werkzeugkatalog: " + the reader's text.
Result<std::vector<ToolDescriptor>> parse_tool_catalogue(std::string_view json_text);

// The embedded catalogue, read once. The build refuses a catalogue file that is not
// JSON; one that is JSON but not a catalogue stops the process with a line on stderr on
// first use (a fault of the build, caught by the tests long before).
const std::vector<ToolDescriptor>& own_tool_catalogue();

}  // namespace tarvo::mcp
