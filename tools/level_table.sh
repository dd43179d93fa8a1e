#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Prints the Markdown table of the shipped levels: each level's own title line
# from content/levels, its enemies and special cells, and its master movie's
# time and score from masters.bkl.
#   tools/level_table.sh BUILD_DIR            print the table
#   tools/level_table.sh BUILD_DIR --write    rewrite the table in docs/levels.md
#                                             (--readme, its old name, too)
#   tools/level_table.sh BUILD_DIR --check    fail when docs/levels.md is out of date
set -euo pipefail
build=${1:?usage: tools/level_table.sh BUILD_DIR [--write|--check]}
root=$(cd "$(dirname "$0")/.." && pwd)
page=$root/docs/levels.md

# The special cells a level uses, in the order a player meets them.
features() {
  local cells f=()
  cells=$(grep -v '^;' "$1")
  [[ $cells == *X* ]] && f+=("false bricks")
  [[ $cells == *S* ]] && f+=("escape ladders")
  [[ $cells == *'*'* ]] && f+=("flashing object")
  [[ $cells == *%* ]] && f+=("hidden monster")
  local IFS=,
  echo "${f[*]:-}" | sed 's/,/, /g'
}

table() {
  echo "| Level | About | Enemies | Features | Master time | Master score |"
  echo "|---:|---|---:|---|---:|---:|"
  "$build/burrowkin-tool" list --store "$build/data/masters.bkl" |
  while read -r line; do
    level=$(sed -n 's/^level=\([0-9]*\).*/\1/p' <<<"$line")
    time=$(sed -n 's/.* movie=\([^ ]*\).*/\1/p' <<<"$line")
    score=$(sed -n 's/.* score=\([^ ]*\).*/\1/p' <<<"$line")
    file=$(printf '%s/content/levels/%03d.txt' "$root" "$level")
    title=$(sed -n '1s/^; *//p' "$file")
    enemies=$(sed -n 's/.* enemies=\([0-9]*\).*/\1/p' <<<"$line")
    echo "| $level | ${title//|//} | ${enemies:-0} | $(features "$file") | ${time:-none} | ${score:-} |"
  done
}

case "${2:-}" in
  "") table ;;
  --write|--readme|--check)
    new=$(mktemp)
    awk -v t="$(table)" '
      /<!-- levels:begin -->/ { print; print t; skip = 1; next }
      /<!-- levels:end -->/ { skip = 0 }
      !skip { print }' "$page" > "$new"
    if [ "$2" != --check ]; then
      mv "$new" "$page"
    elif ! cmp -s "$new" "$page"; then
      diff "$page" "$new" | head -20
      rm -f "$new"
      echo "docs/levels.md's level table is out of date: run tools/level_table.sh $build --write" >&2
      exit 1
    else
      rm -f "$new"
    fi
    ;;
  *) echo "unknown option $2" >&2; exit 2 ;;
esac
