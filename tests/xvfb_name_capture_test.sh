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

. "$(dirname "$0")/support/xwindow.sh"
enter_xvfb_work_dir "$build" 1024x768x24 "$0" "$@"
keep() { [ -n "${BURK_SHOTS:-}" ] && cp "$1" "$BURK_SHOTS/$2"; true; }

USER=tester LSAN_OPTIONS="suppressions=$work/lsan.supp" SDL_AUDIODRIVER=dummy "$game" -w -q >out.txt 2>err.txt &
pid=$!

find_window || fail "no window"

# An area of the game's screen in a shot, as its own picture.
crop() {   # shot x y w h out
  convert "$1" -crop "$4x$5+$((X + $2))+$((Y + $3))" +repage "$6"
}

await_screen demo.png area_lit demo.png 8 36 24 24 || fail "no demonstration on the screen"

# Waits until the area is lit, or dark with "dark".
wait_for() {   # lit|dark x y w h
  local how=$1
  shift
  await_screen now.png "area_$how" now.png "$@"
}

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
await_still start.png 32 24 576 12
keep start.png level-start.png
crop start.png 32 24 576 12 status1.png
xdotool keydown Right
clock_moved() { crop run2.png 32 24 576 12 status2.png && ! same status1.png status2.png; }
await_screen run2.png clock_moved
running=$?
xdotool keyup Right
[ $running = 0 ] || fail "the clock on the status line does not run: paused?"

# PrtSc: cap000.lbm in the working directory, named on the bottom line.
crop run2.png 216 444 208 12 words1.png
xdotool key Print
await test -s cap000.lbm || fail "Print wrote no cap000.lbm"
[ "$(head -c 4 cap000.lbm)" = FORM ] || fail "cap000.lbm is no IFF file"
told() { crop captured.png 216 444 208 12 words2.png && ! same words1.png words2.png; }
await_screen captured.png told
keep captured.png capture-words.png
told || fail "the bottom line does not tell of the capture"

quit_with_alt_x $pid || fail "the game did not end on Alt+x"
wait $pid
status=$?
[ $status = 0 ] || fail "exit status $status"
grep -q PAM burk/player.nam || fail "the name was not kept"
echo "a name with p left the game running, Print wrote cap000.lbm and said so"
