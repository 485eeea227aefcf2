# Turns a text file into a C++ source that defines
# zelvane::netclient::sim::kDemoLdif as a char array, so that the embedded
# network needs no resource system.
file(READ ${INPUT} content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
file(WRITE ${OUTPUT}
  "// Generated from demo.ldif at build time.\n"
  "#include <cstddef>\n"
  "namespace zelvane::netclient::sim {\n"
  "extern const char kDemoLdif[];\n"
  "extern const std::size_t kDemoLdifSize;\n"
  "const char kDemoLdif[] = {${bytes} 0x00};\n"
  "const std::size_t kDemoLdifSize = sizeof(kDemoLdif) - 1;\n"
  "}\n")
