# Writes a C++ source that holds the bytes of INPUT as the array SYMBOL (namespace
# vt::intmix) and its size as SYMBOL_size.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
  "// Generated from ${INPUT}.\n"
  "#include <cstddef>\n#include <cstdint>\n\n"
  "namespace vt::intmix {\n"
  "extern const uint8_t ${SYMBOL}[${size}];\n"
  "extern const size_t ${SYMBOL}_size;\n"
  "const uint8_t ${SYMBOL}[${size}] = {\n${bytes}};\n"
  "const size_t ${SYMBOL}_size = ${size};\n"
  "}  // namespace vt::intmix\n")
