# SPDX-License-Identifier: GPL-2.0-or-later
# Where an installed Burrowkin lives, relative to CMAKE_INSTALL_PREFIX, after
# the FHS and Debian's games layout. Read before the targets are made: the
# launcher and the game take their paths from here.
set(BURK_INSTALL_BINDIR "games" CACHE STRING
    "Commands burrowkin and burrowkin-tool, relative to the prefix")
set(BURK_INSTALL_GAMEDIR "lib/games/burrowkin" CACHE STRING
    "The game program that the burrowkin command starts, relative to the prefix")
set(BURK_INSTALL_DATADIR "share/games/burrowkin" CACHE STRING
    "Game data (graphics sets, sounds, level stores), relative to the prefix")
set(BURK_INSTALL_MANDIR "share/man" CACHE STRING "Manual pages, relative to the prefix")

# The launcher finds the game from where it itself is installed.
file(RELATIVE_PATH BURK_GAME_FROM_LAUNCHER "/${BURK_INSTALL_BINDIR}" "/${BURK_INSTALL_GAMEDIR}/burrowkin")

configure_file(${CMAKE_SOURCE_DIR}/cmake/burk_version.h.in ${CMAKE_BINARY_DIR}/generated/burk_version.h @ONLY)
