/*
 * Turns the embedded JSON text into a checked list of tool descriptors, and writes descriptors
 * back as JSON. own_tool_catalogue parses once through parse_tool_catalogue, which has
 * decode_entry check each element; one bad entry fails the whole list, so callers get no partial
 * catalogue.
 */
#include "mcp/tool_catalogue.h"

#include "mcp/catalogue/embedded_catalogue.h"
#include "platform/log_line.h"

#include <fmt/format.h>

#include <cstdlib>

namespace tarvo::mcp {

// The JSON library finds this function by its name and namespace when a ToolDescriptor is
// converted, so both must stay as they are.
void to_json(core::Json& out, const ToolDescriptor& tool) {
  out = core::Json::object();
  out["name"] = tool.name;
  out["description"] = tool.description;
  out["inputSchema"] = tool.input_schema;
  if (tool.title) out["title"] = *tool.title;
  if (tool.annotations) out["annotations"] = *tool.annotations;
}

namespace {

Result<ToolDescriptor> decode_entry(const core::Json& entry, size_t index) {
  // Entries are counted from 1 in messages: index 2 is reported as "Eintrag 3".
  auto fail = [index](std::string_view what) {
    return Error(fmt::format("Werkzeugkatalog: Eintrag {}: {}", index + 1, what));
  };
  if (!entry.is_object()) return fail("kein Objekt");
  const std::string* name = core::json_text(entry, "name");
  if (name == nullptr || name->empty()) return fail("'name' fehlt oder ist kein Text");
  const std::string* description = core::json_text(entry, "description");
  if (description == nullptr) return fail("'description' fehlt oder ist kein Text");
  const core::Json* schema = core::json_object(entry, "inputSchema");
  if (schema == nullptr) return fail("'inputSchema' fehlt oder ist kein Objekt");
  const core::Json* type = core::json_member(*schema, "type");
  if (type == nullptr || *type != "object") return fail("'inputSchema.type' ist nicht \"object\"");
  if (core::json_object(*schema, "properties") == nullptr)
    return fail("'inputSchema.properties' fehlt oder ist kein Objekt");
  // A title or annotations member in the entry is not read; both stay empty here.
  return ToolDescriptor{*name, *description, *schema, std::nullopt, std::nullopt};
}

}  // namespace

Result<std::vector<ToolDescriptor>> parse_tool_catalogue(std::string_view json_text) {
  auto parsed = core::parse_json(json_text);
  if (!parsed) return Error("Werkzeugkatalog: " + parsed.error());
  if (!parsed->is_array()) return Error("Werkzeugkatalog: keine Liste");
  std::vector<ToolDescriptor> tools;
  for (size_t i = 0; i < parsed->size(); ++i) {
    auto tool = decode_entry((*parsed)[i], i);
    if (!tool) return Error(tool.error());
    tools.push_back(std::move(*tool));
  }
  return tools;
}

const std::vector<ToolDescriptor>& own_tool_catalogue() {
  // The static is initialised on the first call and lives until the process ends, so callers may
  // keep the returned reference.
  static const std::vector<ToolDescriptor> catalogue = [] {
    auto tools = parse_tool_catalogue(embedded_tool_catalogue_json());
    if (!tools) {
      platform::write_log_line("[TARVO MCP] " + tools.error() + "\n");
      std::abort();
    }
    return std::move(*tools);
  }();
  return catalogue;
}

}  // namespace tarvo::mcp
