# The Linux package: icons rendered from one drawing, the desktop entry, the licence, the
# changelog, the manual page, a .deb.
set(ZIRERIR_PACKAGING_DIR "${CMAKE_CURRENT_SOURCE_DIR}/../packaging")
set(ZIRERIR_LICENSE_FILE "${CMAKE_CURRENT_SOURCE_DIR}/../LICENSE.txt")

find_program(ZIRERIR_RSVG_CONVERT rsvg-convert)
if(NOT ZIRERIR_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert is missing (Debian package librsvg2-bin): it renders the icons")
endif()

# Bundle icon name, pixel size, hicolor folder.
set(ZIRERIR_ICONS "32x32\;32\;32x32" "128x128\;128\;128x128" "128x128@2x\;256\;256x256")
set(ZIRERIR_ICON_SVG "${ZIRERIR_PACKAGING_DIR}/icons/icon.svg")
set(ZIRERIR_ICON_DIR "${CMAKE_CURRENT_BINARY_DIR}/packaging/icons")
set(ZIRERIR_ICON_PNGS "")
foreach(icon IN LISTS ZIRERIR_ICONS)
  list(GET icon 0 name)
  list(GET icon 1 px)
  list(GET icon 2 folder)
  set(png "${ZIRERIR_ICON_DIR}/${name}.png")
  add_custom_command(
    OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${ZIRERIR_ICON_DIR}"
    COMMAND "${ZIRERIR_RSVG_CONVERT}" --width=${px} --height=${px} --format=png --output "${png}" "${ZIRERIR_ICON_SVG}"
    DEPENDS "${ZIRERIR_ICON_SVG}"
    COMMENT "Rendering the ${px} px icon"
    VERBATIM)
  list(APPEND ZIRERIR_ICON_PNGS "${png}")
  install(FILES "${png}" DESTINATION share/icons/hicolor/${folder}/apps RENAME ${ZIRERIR_APP_ID}.png)
endforeach()
add_custom_target(zirerir_icons ALL DEPENDS ${ZIRERIR_ICON_PNGS})

# The window icon is the 32 px rendering, compiled into the shell.
set(ZIRERIR_WINDOW_ICON_CPP "${CMAKE_CURRENT_BINARY_DIR}/generated/window_icon_png.cpp")
add_custom_command(
  OUTPUT "${ZIRERIR_WINDOW_ICON_CPP}"
  COMMAND ${CMAKE_COMMAND} -DIN=${ZIRERIR_ICON_DIR}/32x32.png -DOUT=${ZIRERIR_WINDOW_ICON_CPP} -DNAME=kWindowIconPng
          -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/embed_bytes.cmake"
  DEPENDS "${ZIRERIR_ICON_DIR}/32x32.png" "${CMAKE_CURRENT_SOURCE_DIR}/cmake/embed_bytes.cmake"
  COMMENT "Embedding the window icon"
  VERBATIM)
target_sources(zirerir_shell PRIVATE "${ZIRERIR_WINDOW_ICON_CPP}")
if(TARGET zirerir_shell_tests)
  target_sources(zirerir_shell_tests PRIVATE tests/shell/window_icon_test.cpp)
endif()

install(FILES "${ZIRERIR_PACKAGING_DIR}/${ZIRERIR_APP_ID}.desktop" DESTINATION share/applications)
install(FILES "${ZIRERIR_LICENSE_FILE}" DESTINATION share/doc/lumatrope-zirerir RENAME copyright)

# The changelog and the manual page go in compressed as Debian Policy has them: gzip -9, no
# name or time stamp in the header, so that the same text gives the same bytes.
find_program(ZIRERIR_GZIP gzip REQUIRED)
set(ZIRERIR_DOC_DIR "${CMAKE_CURRENT_BINARY_DIR}/packaging/doc")
set(ZIRERIR_CHANGELOG_GZ "${ZIRERIR_DOC_DIR}/changelog.gz")
set(ZIRERIR_MANPAGE_GZ "${ZIRERIR_DOC_DIR}/lumatrope-zirerir.1.gz")
function(zirerir_gzip source target)
  add_custom_command(
    OUTPUT "${target}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${ZIRERIR_DOC_DIR}"
    COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\"" sh "${ZIRERIR_GZIP}" "${source}" "${target}"
    DEPENDS "${source}"
    COMMENT "Compressing ${source}"
    VERBATIM)
endfunction()
zirerir_gzip("${ZIRERIR_PACKAGING_DIR}/changelog" "${ZIRERIR_CHANGELOG_GZ}")
zirerir_gzip("${ZIRERIR_PACKAGING_DIR}/lumatrope-zirerir.1" "${ZIRERIR_MANPAGE_GZ}")
add_custom_target(zirerir_docs ALL DEPENDS "${ZIRERIR_CHANGELOG_GZ}" "${ZIRERIR_MANPAGE_GZ}")
install(FILES "${ZIRERIR_CHANGELOG_GZ}" DESTINATION share/doc/lumatrope-zirerir)
install(FILES "${ZIRERIR_MANPAGE_GZ}" DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumatrope-zirerir)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Tessellink)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Visual designer for BrightSign digital signage layouts")
set(CPACK_RESOURCE_FILE_LICENSE "${ZIRERIR_LICENSE_FILE}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Debian Policy 5.6.2: a name and an e-mail address; the changelog's trailer names the same.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tessellink <packages@tessellink.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary above this as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "On a canvas at the display's resolution you place HTML widgets, RSS tickers
and video windows, choose a background or an overlay, and the designer
compiles the layout into a BrightScript program and uploads it with its
images to players on the local network.")
# The libraries come from dpkg-shlibdeps; links open in the desktop's browser through xdg-open.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
# zenity shows the start-up error messages; the GStreamer plugins decode the video previews.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity, gstreamer1.0-plugins-good, gstreamer1.0-libav")
include(CPack)

if(ZIRERIR_TESTS)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME package COMMAND ${Python3_EXECUTABLE} -m unittest -v package_test
           WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/tests/package")
  set_tests_properties(package PROPERTIES LABELS package TIMEOUT 300 ENVIRONMENT
    "ZIRERIR_BUILD_DIR=${CMAKE_CURRENT_BINARY_DIR};ZIRERIR_CPACK=${CMAKE_CPACK_COMMAND};ZIRERIR_LICENSE=${ZIRERIR_LICENSE_FILE};ZIRERIR_VERSION=${PROJECT_VERSION};ZIRERIR_APP_ID=${ZIRERIR_APP_ID}")
endif()
