# SPDX-License-Identifier: GPL-2.0-or-later
# Installing Burrowkin (FHS and Debian games layout, see layout.cmake) and
# packing it as a .deb with CPack. Included at the end of the top
# CMakeLists, once every target exists.
set(BURK_HOMEPAGE "https://burrowkin.example" CACHE STRING "The project's web address (metainfo screenshots)")
set(BURK_APP_ID "example.burrowkin.Burrowkin" CACHE STRING
    "Reverse-DNS id of the desktop entry and metainfo, after the web address")
set(BURK_MAINTAINER "Burrowkin developers <maintainers@burrowkin.example>" CACHE STRING
    "The package's maintainer")

execute_process(COMMAND date -u -R -d "${BURK_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE BURK_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)

set(dist ${CMAKE_SOURCE_DIR}/dist)
set(made ${CMAKE_BINARY_DIR}/dist)
configure_file(${dist}/burrowkin.metainfo.xml.in ${made}/${BURK_APP_ID}.metainfo.xml @ONLY)
configure_file(${dist}/burrowkin.desktop ${made}/${BURK_APP_ID}.desktop COPYONLY)
configure_file(${dist}/changelog ${made}/changelog @ONLY)
configure_file(${dist}/burrowkin.6.in ${made}/burrowkin.6 @ONLY)
configure_file(${dist}/burrowkin-tool.6.in ${made}/burrowkin-tool.6 @ONLY)

# Manual pages and the changelog go compressed, as Debian wants them; -n
# keeps names and times out, so a rebuild gives the same bytes.
set(compressed)
foreach(f burrowkin.6 burrowkin-tool.6 changelog)
  add_custom_command(OUTPUT ${made}/${f}.gz
    COMMAND gzip -9nc ${made}/${f} > ${made}/${f}.gz
    DEPENDS ${made}/${f} VERBATIM)
  list(APPEND compressed ${made}/${f}.gz)
endforeach()
add_custom_target(distfiles ALL DEPENDS ${compressed})

install(TARGETS burrowkin DESTINATION ${BURK_INSTALL_GAMEDIR})
install(TARGETS burrowkin-launcher burrowkin-tool DESTINATION ${BURK_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/data/ DESTINATION ${BURK_DATA_DESTINATION}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ PATTERN ".stamp" EXCLUDE)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION share/icons/hicolor
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${made}/${BURK_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${made}/${BURK_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${made}/burrowkin.6.gz ${made}/burrowkin-tool.6.gz DESTINATION ${BURK_INSTALL_MANDIR}/man6)
install(FILES ${dist}/copyright ${made}/changelog.gz DESTINATION share/doc/burrowkin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME burrowkin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${BURK_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "The Burrowkin developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "digging action puzzle game with a level editor")
# The synopsis above is the first line; CPack indents these.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Steer a hero through 200 levels of brick, ladders and bars. He digs holes
into the floor to trap the enemies that chase him; collect every object and
climb out through the top row. Every level keeps its best run as a movie
that replays exactly, and the game demonstrates them. A level editor, a
pixel editor for the graphics and burrowkin-tool (check, render, solve and
store levels) are included.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${BURK_HOMEPAGE}")
# The SDL 1.2 and libpng runtime libraries, as the binaries link them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/COPYING)
# cpack and install take what was built and never build first: the install
# test packs a build tree whose binaries other tests are running meanwhile.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
