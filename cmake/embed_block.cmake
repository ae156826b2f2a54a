# Writes a C++ source that holds the bytes of INPUT unchanged as the array
# NAME, with NAME_SIZE its length: no terminator, no index, nothing added.
# Run as: cmake -DINPUT=file -DOUTPUT=file.cc -DNAME=symbol -P embed_block.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# One line per 32 bytes keeps the generated file readable.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.\n"
"#include <cstddef>\n"
"extern const unsigned char ${NAME}[];\n"
"extern const size_t ${NAME}Size;\n"
"alignas(4) const unsigned char ${NAME}[${size}] = {\n${bytes}\n};\n"
"const size_t ${NAME}Size = ${size};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
