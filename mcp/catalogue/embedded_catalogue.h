// The bytes of mcp/catalogue/tools.json as the build embedded them. The definition is
// generated at build time (embed_catalogue.cmake), so editing the JSON file rebuilds it;
// reading the bytes into descriptors is tool_catalogue.h's task.
#pragma once

#include <string_view>

namespace tarvo::mcp {

// The catalogue file's bytes, unchanged (UTF-8 JSON, an array of tool descriptors).
std::string_view embedded_tool_catalogue_json();

}  // namespace tarvo::mcp
