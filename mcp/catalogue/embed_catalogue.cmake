# Turns the tool catalogue (tools.json) into a C++ source holding its bytes, so that the
# catalogue ships inside the program and stays data in one place. Stops the build when
# the file is not valid JSON, before any test could notice.
# Run as: cmake -DINPUT=<tools.json> -DOUTPUT=<generated .cpp> -P embed_catalogue.cmake
file(READ "${INPUT}" catalogue_text)
string(JSON entries ERROR_VARIABLE json_error LENGTH "${catalogue_text}")
if(json_error)
  message(FATAL_ERROR "${INPUT} is not valid JSON: ${json_error}")
endif()

file(READ "${INPUT}" catalogue_hex HEX)
# 32 bytes per line keep the generated file readable in a debugger.
string(LENGTH "${catalogue_hex}" hex_length)
set(catalogue_bytes "")
set(offset 0)
while(offset LESS hex_length)
  string(SUBSTRING "${catalogue_hex}" ${offset} 64 line_hex)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," line_bytes "${line_hex}")
  string(APPEND catalogue_bytes "    ${line_bytes}\n")
  math(EXPR offset "${offset} + 64")
endwhile()

file(WRITE "${OUTPUT}" "// Generated from mcp/catalogue/tools.json by embed_catalogue.cmake; do not edit.
#include \"mcp/catalogue/embedded_catalogue.h\"

namespace tarvo::mcp {
namespace {
constexpr unsigned char kCatalogueBytes[] = {
${catalogue_bytes}};
}  // namespace

std::string_view embedded_tool_catalogue_json() {
  return {reinterpret_cast<const char*>(kCatalogueBytes), sizeof kCatalogueBytes};
}

}  // namespace tarvo::mcp
")
