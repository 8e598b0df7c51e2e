# Writes OUTPUT, a C++ source defining char NAME[] (the bytes of INPUT and a
# terminating NUL) and size_t NAME##Size (the byte count without the NUL).
#   cmake -DINPUT=file -DOUTPUT=file.cc -DNAME=kSomething -P embed_asset.cmake
file(READ "${INPUT}" content HEX)
string(LENGTH "${content}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} by embed_asset.cmake.\n#include <cstddef>\n"
  "extern const char ${NAME}[];\nextern const size_t ${NAME}Size;\n"
  "const char ${NAME}[] = {\n${bytes}'\\0'};\nconst size_t ${NAME}Size = ${size};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
