#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Real key presses in a real X window under Xvfb: a player name with a 'p'
# leaves the game unpaused, so Space starts a run whose clock runs; the PrtSc
# key (Print on X11) writes cap000.lbm and the bottom line says so.
# Arguments: the build directory and the source directory. With BURK_SHOTS
# set to a directory, the screenshots are kept there.
set -u
build=$(cd "$1" && pwd)
game=$build/burrowkin

if [ "${BURK_INSIDE_XVFB:-}" != 1 ]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "xvfb-run is not installed: skipping the real-window test"
    exit 0
  fi
  for tool in xdotool import convert compare; do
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
keep() { [ -n "${BURK_SHOTS:-}" ] && cp "$1" "$BURK_SHOTS/$2"; true; }

printf 'leak:libX11\nleak:libxcb\nleak:libSDL\n' >lsan.supp
USER=tester LSAN_OPTIONS="suppressions=$work/lsan.supp" SDL_AUDIODRIVER=dummy "$game" -w -q >out.txt 2>err.txt &
pid=$!

window=$(timeout 10 xdotool search --sync --name '^SdlBurrowkin$' | head -1)
[ -n "$window" ] || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$window")"   # X, Y, WIDTH, HEIGHT
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

# An area of the game's screen in a shot, as its own picture.
crop() {   # shot x y w h out
  convert "$1" -crop "$4x$5+$((X + $2))+$((Y + $3))" +repage "$6"
}
brightest() {   # shot x y w h
  convert "$1" -crop "$4x$5+$((X + $2))+$((Y + $3))" +repage -colorspace Gray -format '%[fx:maxima]' info:
}
lit() { awk -v v="$1" 'BEGIN { exit !(v > 0.5) }'; }
differ() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" != 0 ]; }

for try in $(seq 1 50); do
  import -window root demo.png
  lit "$(brightest demo.png 8 36 24 24)" && break
  sleep 0.2
done
lit "$(brightest demo.png 8 36 24 24)" || fail "no demonstration on the screen"

# Waits (at most 10 s) until the area is lit, or dark with "dark".
wait_for() {   # lit|dark x y w h
  for try in $(seq 1 50); do
    import -window root now.png
    v=$(brightest now.png "$2" "$3" "$4" "$5")
    if [ "$1" = lit ]; then lit "$v" && return 0; else awk -v v="$v" 'BEGIN { exit !(v == 0) }' && return 0; fi
    sleep 0.2
  done
  return 1
}

# The first frame runs about a second after the first picture; keys that
# come before it all fall into that one frame.
sleep 1.2

# The menu, then the name: "tester" rubbed out, "pam" typed, Return.
xdotool key space
wait_for dark 8 36 24 24 || fail "no menu"
xdotool key F5
wait_for lit 140 468 200 12 || fail "no name entry"
for k in 1 2 3 4 5 6; do xdotool key BackSpace; done
xdotool key --delay 80 p a m Return
wait_for dark 140 468 200 12 || fail "the name entry did not end"
import -window root named.png
keep named.png menu-after-name.png

# Space starts the first unsolved level; the right key held, the clock runs.
xdotool key space
wait_for lit 8 36 24 24 || fail "Space started no game"
sleep 0.3
import -window root start.png
keep start.png level-start.png
crop start.png 32 24 576 12 status1.png
xdotool keydown Right
running=no
for try in $(seq 1 40); do
  sleep 0.25
  import -window root run2.png
  crop run2.png 32 24 576 12 status2.png
  differ status1.png status2.png && { running=yes; break; }
done
xdotool keyup Right
[ $running = yes ] || fail "the clock on the status line does not run: paused?"

# PrtSc: cap000.lbm in the working directory, named on the bottom line.
crop run2.png 216 444 208 12 words1.png
xdotool key Print
for try in $(seq 1 25); do
  [ -s cap000.lbm ] && break
  sleep 0.2
done
[ -s cap000.lbm ] || fail "Print wrote no cap000.lbm"
[ "$(head -c 4 cap000.lbm)" = FORM ] || fail "cap000.lbm is no IFF file"
sleep 0.3
import -window root captured.png
keep captured.png capture-words.png
crop captured.png 216 444 208 12 words2.png
differ words1.png words2.png || fail "the bottom line does not tell of the capture"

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
grep -q PAM burk/player.nam || fail "the name was not kept"
echo "a name with p left the game running, Print wrote cap000.lbm and said so"
