#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Every shipped master movie replays to escape with its stored score, so a
# change to a rule that breaks a movie fails here, naming the level.
# Arguments: build directory, source directory.
set -u
out=$("$1/burrowkin-tool" verify --store "$1/data/masters.bkl")
status=$?
printf '%s\n' "$out" | grep -v 'outcome=escaped' || true
printf '%s\n' "$out" | tail -1
[ $status -eq 0 ] && printf '%s\n' "$out" | tail -1 | grep -q '^200 movies, 200 passed, 0 failed$'
