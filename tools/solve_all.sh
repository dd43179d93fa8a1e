#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Re-solves the shipped levels and keeps, for each, the better of its master
# movie and the new run, by the game's own order: escaped first, then the
# higher score, then fewer ticks. Better runs replace content/movies/NNN.txt.
#   tools/solve_all.sh BUILD_DIR [--seconds S] [--jobs J] [--threads T] [--levels "1 2 ..."] [--dry-run]
# S is each level's budget (default 60), J the levels solved at once (default:
# the CPUs this process may use), T the threads of each (default 1). Rebuild
# afterwards so that masters.bkl carries the new movies.
set -euo pipefail
build=${1:?usage: tools/solve_all.sh BUILD_DIR [--seconds S] [--jobs J] [--threads T] [--levels LIST] [--dry-run]}
shift
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
jobs=$(nproc 2>/dev/null || echo 2)
threads=1
levels=""
dry=0
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --levels) levels=$2; shift 2 ;;
    --dry-run) dry=1; shift ;;
    *) echo "solve_all.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
tool=$build/burrowkin-tool
store=$build/data/masters.bkl
[ -x "$tool" ] && [ -f "$store" ] || { echo "solve_all.sh: build $build first (no $tool or $store)" >&2; exit 2; }
if [ -z "$levels" ]; then
  levels=$(ls "$root/content/levels" | sed -n 's/^\([0-9][0-9][0-9]\)\.txt$/\1/p' | sed 's/^0*//')
fi
work=$(mktemp -d /tmp/burk-solve-all-XXXXXX)
trap 'rm -rf "$work"' EXIT

value() { sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<" $1"; }

# rank LINE: a number that orders runs as the game does (bigger is better).
rank() {
  local outcome score ticks
  outcome=$(value "$1" outcome)
  score=$(value "$1" score)
  ticks=$(value "$1" ticks)
  if [ "$outcome" != escaped ]; then echo 0; return; fi
  echo $(( (1 << 40) + (score + 100000) * 100000 + (99999 - ticks) ))
}

solve_one() {
  local n=$1 file
  file=$(printf '%03d' "$n")
  "$tool" replay "$n" --store "$store" > "$work/$file.old" 2>/dev/null || true
  "$tool" solve "$n" --store "$store" --seconds "$seconds" --threads "$threads" --quiet --name master \
    --save "$work/$file.txt" > "$work/$file.new" 2>/dev/null || true
}
export -f solve_one
export tool store seconds threads work

printf '%s\n' $levels | xargs -P "$jobs" -I{} bash -c 'solve_one {}'

improved=0 penalties=0 worse_kept=0 total=0 changed=""
for n in $levels; do
  file=$(printf '%03d' "$n")
  total=$((total + 1))
  old=$(head -1 "$work/$file.old" 2>/dev/null || true)
  new=$(head -1 "$work/$file.new" 2>/dev/null || true)
  kept=$old
  if [ -s "$work/$file.txt" ] && [ "$(rank "$new")" -gt "$(rank "$old")" ]; then
    improved=$((improved + 1))
    kept=$new
    echo "level $n: $(value "$old" score)/$(value "$old" ticks) -> $(value "$new" score)/$(value "$new" ticks) penalties=$(value "$new" penalties)"
    [ $dry -eq 1 ] || cp "$work/$file.txt" "$root/content/movies/$file.txt"
    changed="$changed $n"
  else
    worse_kept=$((worse_kept + 1))
  fi
  p=$(value "$kept" penalties)
  [ -n "$p" ] && [ "$p" != 0 ] && penalties=$((penalties + 1))
done
echo "solve_all: $total levels, $improved improved, $worse_kept kept their master, $penalties with a penalty; $seconds s each, $jobs at once"

# The tests keep each master's run-state track and the level table: both
# follow the new movies once masters.bkl is built from them.
if [ -n "$changed" ]; then
  if [ -f "$build/CMakeCache.txt" ]; then
    cmake --build "$build" >/dev/null
    for n in $changed; do
      "$tool" track "$n" "$(printf '%s/content/movies/%03d.track' "$root" "$n")" --store "$store"
    done
    "$root/tools/level_table.sh" "$build" --write
  else
    echo "solve_all: rebuild, then run '$tool track N content/movies/NNN.track' for levels$changed and tools/level_table.sh BUILD --write"
  fi
fi
