#include "mcp/tool_catalogue.h"

#include "mcp/catalogue/embedded_catalogue.h"

#include <fmt/format.h>

#include <cstdlib>
#include <iostream>

namespace tarvo::mcp {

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
  auto fail = [index](std::string_view what) {
    return Error(fmt::format("Werkzeugkatalog: Eintrag {}: {}", index + 1, what));
  };
  if (!entry.is_object()) return fail("kein Objekt");
  auto name = entry.find("name");
  if (name == entry.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
    return fail("'name' fehlt oder ist kein Text");
  auto description = entry.find("description");
  if (description == entry.end() || !description->is_string())
    return fail("'description' fehlt oder ist kein Text");
  auto schema = entry.find("inputSchema");
  if (schema == entry.end() || !schema->is_object()) return fail("'inputSchema' fehlt oder ist kein Objekt");
  auto type = schema->find("type");
  if (type == schema->end() || *type != "object") return fail("'inputSchema.type' ist nicht \"object\"");
  auto properties = schema->find("properties");
  if (properties == schema->end() || !properties->is_object())
    return fail("'inputSchema.properties' fehlt oder ist kein Objekt");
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
  static const std::vector<ToolDescriptor> catalogue = [] {
    auto tools = parse_tool_catalogue(embedded_tool_catalogue_json());
    if (!tools) {
      std::cerr << "[TARVO MCP] " << tools.error() << "\n";
      std::abort();
    }
    return std::move(*tools);
  }();
  return catalogue;
}

}  // namespace tarvo::mcp
