# The GTK/WebKitGTK shell, the embedded page and the program.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKITGTK REQUIRED IMPORTED_TARGET webkit2gtk-4.1>=2.40)
# gmodule's pkg-config flags export every symbol of the program, for GtkBuilder to find signal
# handlers by name, which we do not use. Exported, the program's own symbols make a 250 KiB
# dynamic symbol table that the loader reads through at every start.
foreach(target PkgConfig::GTK3 PkgConfig::WEBKITGTK)
  get_target_property(options ${target} INTERFACE_LINK_OPTIONS)
  if(options)
    list(REMOVE_ITEM options "-Wl,--export-dynamic")
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_OPTIONS "${options}")
  endif()
endforeach()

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

# The web process extension that cancels loads outside the network and the program's own
# schemes: beside the program in the build tree, under lib/ when installed.
pkg_check_modules(WEBKIT_EXTENSION REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1>=2.40)
set(ZIRERIR_WEB_EXTENSION_INSTALL_DIR lib/lumatrope-zirerir/web-extensions)
add_library(zirerir-request-guard MODULE src/shell/web_extension/request_guard.cpp)
target_include_directories(zirerir-request-guard PRIVATE src)
target_compile_options(zirerir-request-guard PRIVATE ${ZIRERIR_WARNINGS})
target_link_libraries(zirerir-request-guard PRIVATE PkgConfig::WEBKIT_EXTENSION)
set_target_properties(zirerir-request-guard PROPERTIES PREFIX lib CXX_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/web-extensions")
install(TARGETS zirerir-request-guard LIBRARY DESTINATION ${ZIRERIR_WEB_EXTENSION_INSTALL_DIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

file(GLOB ZIRERIR_SHELL_SOURCES CONFIGURE_DEPENDS src/shell/*.cpp)

function(zirerir_shell_library name)
  add_library(${name} STATIC ${ZIRERIR_SHELL_SOURCES})
  target_compile_options(${name} PRIVATE ${ZIRERIR_WARNINGS})
  # The toolkit's libraries first: the loader looks every symbol up in the program's libraries in
  # the order they are linked, and nearly all of the start-up's lookups are the toolkit's own.
  target_link_libraries(${name} PUBLIC PkgConfig::GTK3 PkgConfig::WEBKITGTK zirerir_core zirerir_page_files)
  # Where the extension is looked for, relative to the program's folder: build tree, installed.
  target_compile_definitions(${name} PRIVATE
    ZIRERIR_WEB_EXTENSION_DIRS="web-extensions:../${ZIRERIR_WEB_EXTENSION_INSTALL_DIR}"
    ZIRERIR_WEB_EXTENSION_FILE="$<TARGET_FILE_NAME:zirerir-request-guard>")
  add_dependencies(${name} zirerir-request-guard)
endfunction()

# What runs from start until the page has gone quiet, and the page files served meanwhile, come
# first in the program's file (startup-symbols.txt, written by startup_symbols.py): the kernel maps
# a program's file in blocks around each page used, so start-up code spread over the whole file
# keeps most of it resident at rest. A name the program no longer has is passed over.
function(zirerir_startup_order target)
  if(ZIRERIR_ORDERED_LINK)
    set(symbols "${CMAKE_CURRENT_SOURCE_DIR}/cmake/startup-symbols.txt")
    target_link_options(${target} PRIVATE -fuse-ld=lld "LINKER:--symbol-ordering-file=${symbols}"
      LINKER:--no-warn-symbol-ordering)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${symbols}")
  endif()
endfunction()

zirerir_shell_library(zirerir_shell)
add_executable(lumatrope-zirerir src/main.cpp)
target_compile_options(lumatrope-zirerir PRIVATE ${ZIRERIR_WARNINGS})
target_link_libraries(lumatrope-zirerir PRIVATE zirerir_shell)
zirerir_startup_order(lumatrope-zirerir)
install(TARGETS lumatrope-zirerir RUNTIME DESTINATION bin)

if(ZIRERIR_TESTS)
  # The same program with the test hooks (short watchdog, injected page script, bridge
  # log); built for the tests only, never installed.
  add_executable(lumatrope-zirerir-test src/main.cpp)
  target_compile_options(lumatrope-zirerir-test PRIVATE ${ZIRERIR_WARNINGS})
  target_compile_definitions(lumatrope-zirerir-test PRIVATE ZIRERIR_TEST_HOOKS=1)
  target_link_libraries(lumatrope-zirerir-test PRIVATE zirerir_shell)
  zirerir_startup_order(lumatrope-zirerir-test)
  include(cmake/shell_tests.cmake OPTIONAL)
endif()
