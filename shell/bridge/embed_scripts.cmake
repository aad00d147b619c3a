# Writes the bridge scripts into one C++ source as raw string literals.
# -DBRIDGE_DIR=<shell/bridge> -DOUTPUT=<file.cpp>
set(out "// Generated from shell/bridge; do not edit.\n#include \"shell/internal/bridge_scripts.h\"\n\nnamespace tarvo::shell {\n")
foreach(pair "kBridgeScript:bridge.js" "kWebKitTransportScript:webkit_transport.js" "kHttpTransportScript:http_transport.js")
  string(REPLACE ":" ";" parts "${pair}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  file(READ "${BRIDGE_DIR}/${file}" text)
  string(APPEND out "const char ${name}[] = R\"TARVO_JS(${text})TARVO_JS\";\n")
endforeach()
string(APPEND out "}  // namespace tarvo::shell\n")
file(WRITE "${OUTPUT}" "${out}")
