#!/usr/bin/env bash
# The README's level table matches the shipped levels and master movies.
# Arguments: build directory, source directory.
exec bash "$2/tools/level_table.sh" "$1" --check
