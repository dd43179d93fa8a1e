#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The game in a real X window under Xvfb: wait for the demonstration, press
# Space, check from a screenshot that the menu shows, quit with Alt+x.
# Arguments: the build directory and the source directory.
set -u
build=$(cd "$1" && pwd)
game=$build/burrowkin

if [ "${BURK_INSIDE_XVFB:-}" != 1 ]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "xvfb-run is not installed: skipping the real-window test"
    exit 0
  fi
  for tool in xdotool import convert; do
    command -v $tool >/dev/null || { echo "FAIL: $tool is needed"; exit 1; }
  done
  [ -x "$game" ] || { echo "FAIL: no $game"; exit 1; }
  [ -f "$build/data/redbrick.lbm" ] && [ -f "$build/data/levels.bkl" ] ||
    { echo "FAIL: no game data in $build/data"; exit 1; }
  BURK_INSIDE_XVFB=1 exec xvfb-run -a -s '-screen 0 1024x768x24' bash "$0" "$@"
fi

work=$(mktemp -d)
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
ln -s "$build/data" data
fail() { echo "FAIL: $*"; cat out.txt err.txt 2>/dev/null; exit 1; }

# A sanitizer build would turn the X libraries' own leaks into status 1.
printf 'leak:libX11\nleak:libxcb\nleak:libSDL\n' >lsan.supp
LSAN_OPTIONS="suppressions=$work/lsan.supp" SDL_AUDIODRIVER=dummy "$game" -w -q >out.txt 2>err.txt &
pid=$!

window=$(timeout 10 xdotool search --sync --name '^SdlBurrowkin$' | head -1)
[ -n "$window" ] || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$window")"   # X, Y, WIDTH, HEIGHT
[ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || fail "window is ${WIDTH}x$HEIGHT"
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

# The brightest value (0 to 1) of an area of the game's screen in a shot.
brightest() {   # shot x y w h
  convert "$1" -crop "$4x$5+$((X + $2))+$((Y + $3))" +repage -colorspace Gray -format '%[fx:maxima]' info:
}
dark() { awk -v v="$1" 'BEGIN { exit !(v == 0) }'; }
lit() { awk -v v="$1" 'BEGIN { exit !(v > 0.5) }'; }

# The demonstration: the frame around the field is drawn (the first frame
# comes after about a second).
for try in $(seq 1 50); do
  import -window root demo.png
  lit "$(brightest demo.png 8 36 24 24)" && break
  sleep 0.2
done
lit "$(brightest demo.png 8 36 24 24)" || fail "no demonstration on the screen"

xdotool key space
sleep 0.5
import -window root menu.png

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

# Held as a player holds it: Alt down across the frame in which x comes.
xdotool keydown alt
sleep 0.1
xdotool key x
sleep 0.1
xdotool keyup alt
for try in $(seq 1 50); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.2
done
kill -0 $pid 2>/dev/null && fail "the game did not end on Alt+x"
wait $pid
status=$?
[ $status = 0 ] || fail "exit status $status"
grep -qx 'End.' out.txt || fail "no End. on standard output"
echo "menu shown, Alt+x ended the game with status 0"
