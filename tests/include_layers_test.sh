#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Includes point downwards: a file may include headers of its own folder and
# of the layers below it only (docs/architecture.md), and the rules use the
# standard library alone.
#   base <- media <- play <- search <- view <- shell <- editors <- tools, program
# (play stands on no other layer and search on play alone; program/ holds
# the game's main(), where the editors meet the shell.) The search keeps no
# state of its own outside the Search object: no thread_local, no static variable.
set -u
src="${2:?usage: include_layers_test.sh BUILD_DIR SOURCE_DIR}"
cd "$src" || exit 1

allowed() {
  case "$1" in
    base) echo "base" ;;
    media) echo "media base" ;;
    play) echo "play" ;;
    search) echo "search play" ;;
    view) echo "view play media base" ;;
    shell) echo "shell view search play media base" ;;
    editors) echo "editors shell view search play media base" ;;
    tools) echo "tools editors shell view search play media base" ;;
    program) echo "program editors shell view search play media base" ;;
  esac
}

bad=0
for layer in base media play search view shell editors tools program; do
  ok=" $(allowed "$layer") "
  while IFS= read -r file; do
    while IFS= read -r inc; do
      folder="${inc%%/*}"
      [ "$folder" = "$inc" ] && continue   # a header beside the file
      case "$ok" in
        *" $folder "*) ;;
        *) echo "$file includes $inc: $folder is not below $layer"; bad=1 ;;
      esac
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    if { [ "$layer" = play ] || [ "$layer" = search ]; } &&
      grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<SDL' "$file"; then
      echo "$file includes SDL: $layer uses the standard library only"
      bad=1
    fi
    # A static or thread_local variable (not a constant, not a function) in the search.
    if [ "$layer" = search ] &&
      grep -nE '^[^/]*\b(thread_local|static)\b' "$file" | grep -vE '\b(static_assert|static_cast|constexpr)\b|\(.*\)[[:space:]]*(const[[:space:]]*)?\{?[[:space:]]*$' |
      grep -q .; then
      echo "$file keeps a static or thread_local variable: the search's state is the Search object's"
      bad=1
    fi
  done < <(find "$layer" -name '*.cpp' -o -name '*.h' | sort)
done

[ "$bad" = 0 ] && echo "every include points downwards"
exit "$bad"
