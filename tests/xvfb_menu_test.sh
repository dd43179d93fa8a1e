#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The game in a real X window under Xvfb: wait for the demonstration, press
# Space, check from a screenshot that the menu shows, quit with Alt+x.
# Arguments: the build directory and the source directory.
set -u
build=$(cd "$1" && pwd)
game=$build/burrowkin

. "$(dirname "$0")/support/xwindow.sh"
enter_xvfb_work_dir "$build" 1024x768x24 "$0" "$@"

# A sanitizer build would turn the X libraries' own leaks into status 1.
LSAN_OPTIONS="suppressions=$work/lsan.supp" SDL_AUDIODRIVER=dummy "$game" -w -q >out.txt 2>err.txt &
pid=$!

find_window || fail "no window"
[ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || fail "window is ${WIDTH}x$HEIGHT"

# The demonstration: the frame around the field is drawn (the first frame
# comes after about a second).
await_screen demo.png area_lit demo.png 8 36 24 24 || fail "no demonstration on the screen"

# The menu is up once its last line is drawn and the frame is gone.
menu_up() { area_lit menu.png 140 354 360 12 && area_dark menu.png 8 36 24 24; }
xdotool key space
await_screen menu.png menu_up

# The menu: the field and its frame are gone, the fifteen lines start at
# (140, 130), 16 pixels apart, lines 2 and 4 empty, and black between them.
dark "$(brightest menu.png 8 36 24 24)" || fail "the frame is still there"
dark "$(brightest menu.png 32 24 576 12)" || fail "the status line is still there"
for k in $(seq 0 14); do
  y=$((130 + 16 * k))
  band=$(brightest menu.png 140 "$y" 360 12)
  if [ "$k" = 1 ] || [ "$k" = 3 ]; then
    dark "$band" || fail "menu line $((k + 1)) should be empty"
  else
    lit "$band" || fail "menu line $((k + 1)) is missing"
  fi
  dark "$(brightest menu.png 140 $((y + 12)) 360 4)" || fail "text between menu lines $((k + 1)) and $((k + 2))"
done
dark "$(brightest menu.png 0 0 136 480)" || fail "text left of x 140"

quit_with_alt_x $pid || fail "the game did not end on Alt+x"
wait $pid
status=$?
[ $status = 0 ] || fail "exit status $status"
grep -qx 'End.' out.txt || fail "no End. on standard output"
echo "menu shown, Alt+x ended the game with status 0"
