#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A pack in a real window under Xvfb: burrowkin-tool pack builds one from
# three level files, the game opens it with -p, its level 3 starts (F4) and
# shows as burrowkin-tool renders it, with its name; a run by real key
# presses passes it; after Alt+x the player's run is in the player's own
# copy and the pack file is as it was built.
# Arguments: the build directory and the source directory.
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
game=$build/burrowkin
tool=$build/burrowkin-tool

. "$(dirname "$0")/support/xwindow.sh"
enter_xvfb_work_dir "$build" 1024x768x24 "$0" "$@"

fixtures=$source/tests/fixtures/pack
"$tool" pack mine.bkl "$fixtures/one.txt" "$fixtures/two.txt" "$fixtures/three.txt" >pack.txt 2>&1 ||
  fail "pack: $(cat pack.txt)"
grep -q "3 levels, 2 masters, every master replays" pack.txt || fail "pack said: $(cat pack.txt)"
cp mine.bkl built.bkl

LSAN_OPTIONS="suppressions=$work/lsan.supp" SDL_AUDIODRIVER=dummy "$game" -w -q -S 1 -p mine.bkl -l 3 \
  >out.txt 2>err.txt &
pid=$!
find_window || fail "no window"
copy=burk/packs/mine/levels.bkl
[ -f "$copy" ] || fail "no copy of the pack in the player's directory"
grep -q "^003 .* Wall Run: run to the wall, then up" burk/packs/mine/levelnames.txt ||
  fail "the pack's names are not beside its copy"

# The demonstration, then F4: level 3 as a run starts, waiting for a move.
await_screen demo.png area_lit demo.png 8 36 24 24 || fail "no demonstration on the screen"
xdotool key F4
"$tool" render 3 render.png --store "$copy" 2>render.err || fail "render: $(cat render.err)"
# Below the status line: the field, and the level's name and hint under it.
field_as_rendered() {
  convert "$1" -crop "640x432+$X+$((Y + 48))" +repage shot-area.png &&
    convert render.png -crop 640x432+0+48 +repage render-area.png &&
    same shot-area.png render-area.png
}
await_screen play.png field_as_rendered play.png || fail "level 3 does not show as burrowkin-tool renders it"
area_lit play.png 240 444 160 12 || fail "no name under the field"

# To the wall (the run stands there however long Right is held), then up the
# ladder that appears, until the tally has stored the run.
run_stored() { "$tool" list --store "$copy" 2>/dev/null | grep -q '^level=3 .*name="'; }
xdotool keydown Right
sleep 2
xdotool keyup Right
xdotool keydown Up
await run_stored
stored=$?
xdotool keyup Up
[ $stored = 0 ] || fail "the run was not stored in the player's copy"
xdotool key space
quit_with_alt_x $pid || fail "the game did not end on Alt+x"
wait $pid
status=$?
pid=
[ $status = 0 ] || fail "exit status $status"

cmp -s mine.bkl built.bkl || fail "the pack file was written"
"$tool" verify --store "$copy" >verify.txt 2>&1 || fail "a run in the copy does not replay: $(cat verify.txt)"
echo "pack opened, its level shown with its name, the player's run kept in $copy, the pack unchanged"
