# cmake -DIN=splash-colours.json -DOUT=file.cpp -P splash_colours.cmake
# Compiles the page build's table of splash colours into the shell; a table that does not read
# stops the build rather than leaving the splash without its colour.
file(READ "${IN}" table)
string(JSON default_theme ERROR_VARIABLE err GET "${table}" defaultTheme)
string(JSON count ERROR_VARIABLE err2 LENGTH "${table}" themes)
if(err OR err2 OR count EQUAL 0)
  message(FATAL_ERROR "${IN}: no defaultTheme or no themes")
endif()
set(rows "")
set(found_default OFF)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON theme MEMBER "${table}" themes ${i})
  if(theme STREQUAL default_theme)
    set(found_default ON)
  endif()
  set(row "    {\"${theme}\"")
  foreach(mode light dark)
    string(JSON hex ERROR_VARIABLE err GET "${table}" themes ${theme} ${mode})
    if(err OR NOT hex MATCHES "^#([0-9a-f][0-9a-f])([0-9a-f][0-9a-f])([0-9a-f][0-9a-f])$")
      message(FATAL_ERROR "${IN}: the ${mode} colour of ${theme} is not #rrggbb")
    endif()
    string(APPEND row ", {0x${CMAKE_MATCH_1}, 0x${CMAKE_MATCH_2}, 0x${CMAKE_MATCH_3}}")
  endforeach()
  string(APPEND rows "${row}},\n")
endforeach()
if(NOT found_default)
  message(FATAL_ERROR "${IN}: the default theme ${default_theme} has no colours")
endif()
file(WRITE "${OUT}.part"
  "// Generated from ${IN}. Do not edit.\n#include \"shell/splash_colour.hpp\"\n\nnamespace zr {\n\n"
  "namespace {\nconstexpr ThemeSplash kTable[] = {\n${rows}};\n}  // namespace\n\n"
  "const SplashTable& splash_table() {\n"
  "    static const SplashTable table{\"${default_theme}\", kTable};\n"
  "    return table;\n}\n\n}  // namespace zr\n")
file(RENAME "${OUT}.part" "${OUT}")
