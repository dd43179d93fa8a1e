#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The window at whole scales under Xvfb: on a 1920 x 1080 screen the game
# opens 1280 x 960, --scale 3 on a big screen gives 1920 x 1440, and each,
# scaled back down, shows the very pixels of the 640 x 480 window. The
# picture compared is the level editor's (F3), which stands still, with the
# mouse on the same game pixel. Then a click paints a cell at scale 2, and
# full screen keeps the desktop's 1920 x 1080 with the picture at scale 2.
# Arguments: the build directory and the source directory.
set -u
build=$(cd "$1" && pwd)
game=$build/burrowkin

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

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'leak:libX11\nleak:libxcb\nleak:libSDL\n' >"$work/lsan.supp"
fail() { echo "FAIL: $*"; exit 1; }

# One game on its own X server: screen size, game options, then the
# expected window size and scale; leaves the editor picture in $work/$tag.png
# (the window's pixels) and, at scale 2, paints a cell by mouse.
cat >"$work/one.sh" <<'EOF'
set -u
build=$1 work=$2 tag=$3 want_w=$4 want_h=$5 n=$6
shift 6
dir=$work/$tag
mkdir -p "$dir" && cd "$dir" && ln -s "$build/data" data
LSAN_OPTIONS="suppressions=$work/lsan.supp" SDL_AUDIODRIVER=dummy "$build/burrowkin" "$@" >out.txt 2>err.txt &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT
fail() { echo "FAIL ($tag): $*"; cat out.txt err.txt; exit 1; }
window=$(timeout 20 xdotool search --sync --name '^SdlBurrowkin$' | head -1)
[ -n "$window" ] || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = "$want_w" ] && [ "$HEIGHT" = "$want_h" ] || fail "window is ${WIDTH}x$HEIGHT, not ${want_w}x$want_h"
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
# Where the picture lies in the window: the borders of full screen around it.
ox=$(((WIDTH - 640 * n) / 2)) oy=$(((HEIGHT - 480 * n) / 2))
if [ "$ox" -gt 0 ] || [ "$oy" -gt 0 ]; then
  # f on the menu: a window of the largest scale, then back; Escape returns
  # to the demonstration.
  sleep 1.5
  xdotool key space sleep 0.5
  # The window is made anew; the key goes to it once it has the focus.
  toggle() {   # the size f should give
    local try
    for try in 1 2 3 4 5; do
      window=$(xdotool search --name '^SdlBurrowkin$' | head -1)
      xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
      xdotool key f sleep 1
      window=$(xdotool search --name '^SdlBurrowkin$' | head -1)
      eval "$(xdotool getwindowgeometry --shell "$window")"
      [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ] && return 0
    done
    return 1
  }
  toggle $((640 * n)) $((480 * n)) || fail "f gave a ${WIDTH}x$HEIGHT window"
  toggle "$want_w" "$want_h" || fail "f again gave ${WIDTH}x$HEIGHT"
  xdotool windowfocus "$window" 2>/dev/null
  xdotool key Escape
  import -window root shot.png
  [ "$(convert shot.png -crop "${ox}x$HEIGHT+$X+$Y" +repage -format '%[fx:maxima]' info:)" = 0 ] ||
    fail "the left border is not black"
fi
X=$((X + ox)) Y=$((Y + oy)) WIDTH=$((640 * n)) HEIGHT=$((480 * n))
xdotool mousemove --window "$window" $((ox + 300 * n)) $((oy + 200 * n))
sleep 1
xdotool key F3
# The editor is up when its palette column (x 592 on) is drawn.
for try in $(seq 1 50); do
  sleep 0.2
  import -window root shot.png
  convert shot.png -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage -sample "640x480!" "$work/$tag.png"
  [ "$(convert "$work/$tag.png" -crop 48x400+592+40 +repage -format '%[fx:maxima]' info:)" != 0 ] && break
done
sleep 0.5   # the editor's first frames settle
import -window root shot.png
convert shot.png -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage -sample "640x480!" "$work/$tag.png"
# Each block of n x n window pixels holds one colour: scaling up what was
# sampled gives the window back.
convert shot.png -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage full.png
convert "$work/$tag.png" -scale "${WIDTH}x$HEIGHT!" back.png
[ "$(compare -metric AE full.png back.png null: 2>&1)" = 0 ] || fail "blocks of $n x $n are not one colour each"
if [ "$n" = 2 ]; then
  # A click on the brick of the palette takes it, and a click on the empty
  # cell (5, 3) of level 1's field paints it; only that cell changes.
  cx=$((32 + 24 * 5 + 12)) cy=$((60 + 24 * 3 + 12))
  press() { xdotool mousemove --window "$window" "$1" "$2" sleep 0.1 mousedown 1 sleep 0.2 mouseup 1 sleep 0.2; }
  press $((ox + 172 * n)) $((oy + 462 * n))
  press $((ox + cx * n)) $((oy + cy * n))
  sleep 0.3
  xdotool mousemove --window "$window" $((ox + 300 * n)) $((oy + 200 * n))   # the cursor back where it was
  sleep 0.7
  import -window root painted.png
  convert painted.png -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage -sample "640x480!" painted-small.png
  area() { convert "$1" -crop "$2" +repage "$3"; }
  area "$work/$tag.png" 24x24+$((cx - 12))+$((cy - 12)) cell-before.png
  area painted-small.png 24x24+$((cx - 12))+$((cy - 12)) cell-after.png
  changed=$(compare -metric AE cell-before.png cell-after.png null: 2>&1)
  [ "$changed" != 0 ] || fail "the click at scale 2 painted nothing"
  # Away from the cell and its shaded neighbours nothing changed.
  area "$work/$tag.png" 570x200+8+200 rest-before.png
  area painted-small.png 570x200+8+200 rest-after.png
  [ "$(compare -metric AE rest-before.png rest-after.png null: 2>&1)" = 0 ] || fail "the click changed more than its cell"
  echo "($tag: the click painted $changed pixels of the cell)"
fi
xdotool keydown alt sleep 0.1 key x sleep 0.1 keyup alt
for try in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "did not end on Alt+x"
exit 0
EOF

run() {   # screen tag w h n options...
  local screen=$1
  shift
  # Another server starting at the same moment can take the display number
  # xvfb-run picked; such a start is tried again.
  local try
  for try in 1 2 3; do
    rm -rf "$work/$1"
    xvfb-run -a -s "-screen 0 $screen" bash "$work/one.sh" "$build" "$work" "$@" >"$work/log" 2>&1 && { cat "$work/log"; return; }
    grep -q "no window" "$work/log" || break
  done
  cat "$work/log"
  exit 1
}

run 1920x1080x24 two 1280 960 2 -w -q
run 1024x768x24 one 640 480 1 -w -q
run 2048x1536x24 three 1920 1440 3 -w -q --scale 3
run 1920x1080x24 full 1920 1080 2 -q

for tag in two three full; do
  differing=$(compare -metric AE "$work/$tag.png" "$work/one.png" null: 2>&1)
  [ "$differing" = 0 ] || fail "$tag, scaled down, differs from the 640 x 480 window in $differing pixels"
done
echo "PASS: 1280 x 960 on 1920 x 1080, 640 x 480 on 1024 x 768, 1920 x 1440 with --scale 3, full screen"\
  "1920 x 1080 at scale 2 with black borders; the same picture"
