#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The level table of docs/levels.md matches the shipped levels and master movies.
# Arguments: build directory, source directory.
exec bash "$2/tools/level_table.sh" "$1" --check
