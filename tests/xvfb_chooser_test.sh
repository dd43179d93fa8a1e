#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The level chooser in a real window under Xvfb (1280 x 1024, so scale 2):
# opened from the menu with F9, its twelve pictures are those of
# `burrowkin-tool render` of the same levels, scaled down to a quarter; a
# typed number and then a click choose a level, and its run starts.
# Arguments: the build directory and the source directory.
set -u
build=$(cd "$1" && pwd)
game=$build/burrowkin

. "$(dirname "$0")/support/xwindow.sh"
enter_xvfb_work_dir "$build" 1280x1024x24 "$0" "$@"
export HOME=$work

LSAN_OPTIONS="suppressions=$work/lsan.supp" SDL_AUDIODRIVER=dummy "$game" -w -q >out.txt 2>err.txt &
pid=$!
find_window || fail "no window"
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 960 ] || fail "window is ${WIDTH}x$HEIGHT"
n=2

# The game's picture in a shot, back at 640 x 480.
small() { convert "$1" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage -sample "640x480!" "$2"; }
# Pixels that differ between two pictures.
differ() { compare -metric AE "$1" "$2" null: 2>&1; }
g_lit() { area_lit "$1" $(($2 * n)) $(($3 * n)) $(($4 * n)) $(($5 * n)); }
g_dark() { area_dark "$1" $(($2 * n)) $(($3 * n)) $(($4 * n)) $(($5 * n)); }

await_screen shot.png g_lit shot.png 8 36 24 24 || fail "no demonstration"
xdotool key space
await_screen shot.png g_dark shot.png 8 36 24 24 || fail "no menu"
xdotool key F9
# The chooser is up when the first picture's frame (the selection) is lit.
await_screen shot.png g_lit shot.png 13 27 150 2 || fail "no chooser"
await_still shot.png
small shot.png chooser.png

# Slot i of the page shows level i + 1; its picture lies at (14 + 158 c,
# 30 + 136 r), 144 x 90, and is the field of the run's start, every fourth pixel.
for i in $(seq 0 11); do
  level=$((i + 1))
  "$build/burrowkin-tool" render $level "render$level.png" --store "$build/data/levels.bkl" >/dev/null 2>&1 ||
    "$build/burrowkin-tool" --store "$build/data/levels.bkl" render $level "render$level.png" >/dev/null ||
    fail "render $level"
  convert "render$level.png" -crop 576x360+32+60 +repage -sample 144x90! "want$level.png"
  convert chooser.png -crop 144x90+$((14 + 158 * (i % 4)))+$((30 + 136 * (i / 4))) +repage "got$level.png"
  d=$(differ "want$level.png" "got$level.png")
  [ "$d" = 0 ] || fail "the picture of level $level differs from its render in $d pixels"
done

# A typed number picks level 12; Return plays it: the window shows its
# render's field.
field_is() {   # level
  small shot.png now.png &&
    convert now.png -crop 576x360+32+60 +repage now-field.png &&
    convert "render$1.png" -crop 576x360+32+60 +repage want-field.png &&
    same now-field.png want-field.png
}
xdotool key 1 2 Return
await_screen shot.png field_is 12 || fail "typing 12 did not start level 12"

# From play F9 again, and a click on the sixth picture plays level 6.
xdotool key F9
await_screen shot.png g_lit shot.png 0 0 640 20 || fail "no chooser from play"
await_still shot.png
xdotool mousemove --window "$window" $(((172 + 60) * n)) $(((166 + 40) * n)) click 1
await_screen shot.png field_is 6 || fail "a click on level 6 did not start it"

quit_with_alt_x $pid || fail "did not end on Alt+x"
echo "PASS: the chooser's twelve pictures match render; 12 typed and a click on 6 start those levels"
