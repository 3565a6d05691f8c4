# cmake -DIN=file -DOUT=file.cpp -DNAME=symbol -P embed_bytes.cmake
# Writes the bytes of IN as `extern const unsigned char NAME[]` and `NAME_size` in namespace zr.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUT}.part"
  "// Generated from ${IN}. Do not edit.\n#include <cstddef>\n\nnamespace zr {\n"
  "extern const unsigned char ${NAME}[] = {\n${bytes}\n};\n"
  "extern const std::size_t ${NAME}_size = ${size};\n}  // namespace zr\n")
file(RENAME "${OUT}.part" "${OUT}")
