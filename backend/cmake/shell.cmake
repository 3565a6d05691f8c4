# The GTK/WebKitGTK shell, the embedded page and the program.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKITGTK REQUIRED IMPORTED_TARGET webkit2gtk-4.1>=2.40)

if(NOT EXISTS "${ZIRERIR_FRONTEND_DIST}/index.html")
  message(FATAL_ERROR "${ZIRERIR_FRONTEND_DIST}/index.html is missing: build the page first "
                      "(cd frontend && npm run build), or configure with -DZIRERIR_GUI=OFF")
endif()

# Build step: every file of the page, Brotli-compressed into a C++ table.
add_executable(zirerir_embed_gen src/shell/tools/embed_files_gen.cpp)
target_compile_options(zirerir_embed_gen PRIVATE ${ZIRERIR_WARNINGS})
target_link_libraries(zirerir_embed_gen PRIVATE PkgConfig::BROTLI)
file(GLOB_RECURSE ZIRERIR_PAGE_FILES CONFIGURE_DEPENDS "${ZIRERIR_FRONTEND_DIST}/*")
set(ZIRERIR_EMBEDDED_CPP "${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_page_files.cpp")
add_custom_command(
  OUTPUT "${ZIRERIR_EMBEDDED_CPP}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated"
  COMMAND zirerir_embed_gen "${ZIRERIR_EMBEDDED_CPP}" "${ZIRERIR_FRONTEND_DIST}"
  DEPENDS zirerir_embed_gen ${ZIRERIR_PAGE_FILES}
  COMMENT "Embedding the page from ${ZIRERIR_FRONTEND_DIST}"
  VERBATIM)
# Build step: the page build's splash colour of each theme and mode, as a C++ table.
set(ZIRERIR_SPLASH_COLOURS "${CMAKE_CURRENT_SOURCE_DIR}/../frontend/src/lib/theme/splash-colours.json" CACHE FILEPATH
  "The page build's table of splash colours")
set(ZIRERIR_SPLASH_CPP "${CMAKE_CURRENT_BINARY_DIR}/generated/splash_colours.cpp")
add_custom_command(
  OUTPUT "${ZIRERIR_SPLASH_CPP}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated"
  COMMAND ${CMAKE_COMMAND} -DIN=${ZIRERIR_SPLASH_COLOURS} -DOUT=${ZIRERIR_SPLASH_CPP}
          -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/splash_colours.cmake"
  DEPENDS "${ZIRERIR_SPLASH_COLOURS}" "${CMAKE_CURRENT_SOURCE_DIR}/cmake/splash_colours.cmake"
  COMMENT "Compiling in the splash colours"
  VERBATIM)
add_library(zirerir_page_files STATIC "${ZIRERIR_EMBEDDED_CPP}" "${ZIRERIR_SPLASH_CPP}")
target_link_libraries(zirerir_page_files PUBLIC zirerir_core)

file(GLOB ZIRERIR_SHELL_SOURCES CONFIGURE_DEPENDS src/shell/*.cpp)

function(zirerir_shell_library name)
  add_library(${name} STATIC ${ZIRERIR_SHELL_SOURCES})
  target_compile_options(${name} PRIVATE ${ZIRERIR_WARNINGS})
  target_link_libraries(${name} PUBLIC zirerir_core zirerir_page_files PkgConfig::GTK3 PkgConfig::WEBKITGTK)
endfunction()

zirerir_shell_library(zirerir_shell)
add_executable(lumatrope-zirerir src/main.cpp)
target_compile_options(lumatrope-zirerir PRIVATE ${ZIRERIR_WARNINGS})
target_link_libraries(lumatrope-zirerir PRIVATE zirerir_shell)
install(TARGETS lumatrope-zirerir RUNTIME DESTINATION bin)

if(ZIRERIR_TESTS)
  # The same program with the test hooks (short watchdog, injected page script, bridge
  # log); built for the tests only, never installed.
  add_executable(lumatrope-zirerir-test src/main.cpp)
  target_compile_options(lumatrope-zirerir-test PRIVATE ${ZIRERIR_WARNINGS})
  target_compile_definitions(lumatrope-zirerir-test PRIVATE ZIRERIR_TEST_HOOKS=1)
  target_link_libraries(lumatrope-zirerir-test PRIVATE zirerir_shell)
  include(cmake/shell_tests.cmake OPTIONAL)
endif()
