# Writes the icon PNG into one C++ source as a byte array.
# -DINPUT=<tarvo-icon.png> -DOUTPUT=<file.cpp>
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}"
  "// Generated from shell/icon/tarvo-icon.png; do not edit.\n"
  "#include \"shell/internal/icon.h\"\n\nnamespace tarvo::shell {\nnamespace {\n"
  "const unsigned char kIcon[] = {${bytes}};\n}  // namespace\n\n"
  "std::span<const unsigned char> embedded_icon_png() { return kIcon; }\n\n}  // namespace tarvo::shell\n")
