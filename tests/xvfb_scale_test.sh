#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The window at whole scales under Xvfb: on a 1920 x 1080 screen the game
# opens 1280 x 960, as it does on 1280 x 1024 (also asked for 8), --scale 3 on a big screen gives 1920 x 1440, and each,
# scaled back down, shows the very pixels of the 640 x 480 window. The
# picture compared is the level editor's (F3), which stands still, with the
# mouse on the same game pixel. Then a click paints a cell at scale 2 (and
# the first Alt+x after it asks about the unsaved cell), and full screen
# keeps the desktop's 1920 x 1080 with the picture at scale 2.
# Arguments: the build directory and the source directory.
set -u
build=$(cd "$1" && pwd)
game=$build/burrowkin

XWINDOW_SH=$(cd "$(dirname "$0")" && pwd)/support/xwindow.sh
export XWINDOW_SH
. "$XWINDOW_SH"
need_x_and_game "$build"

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
. "$XWINDOW_SH"
find_window || fail "no window"
[ "$WIDTH" = "$want_w" ] && [ "$HEIGHT" = "$want_h" ] || fail "window is ${WIDTH}x$HEIGHT, not ${want_w}x$want_h"
# A scale that does not fit is said, with the one used.
case " $* " in
  *" -S 8 "*) grep -q "scale 8 does not fit the 1280x1024 desktop; using scale 2" err.txt || fail "scale 8 not said" ;;
  *) ! grep -q "does not fit" err.txt || fail "a fitting scale was said not to fit" ;;
esac
# Where the picture lies in the window: the borders of full screen around it.
ox=$(((WIDTH - 640 * n) / 2)) oy=$(((HEIGHT - 480 * n) / 2))
# An area of the game's picture (game pixels, the picture centred in the
# window) lit, or dark.
game_area() {   # lit|dark shot x y w h
  local X=$((X + (WIDTH - 640 * n) / 2)) Y=$((Y + (HEIGHT - 480 * n) / 2))
  "area_$1" "$2" $(($3 * n)) $(($4 * n)) $(($5 * n)) $(($6 * n))
}
game_lit() { game_area lit "$@"; }
game_dark() { game_area dark "$@"; }
menu_shown() { game_dark "$1" 8 36 24 24 && game_lit "$1" 140 130 360 12; }
await_screen shot.png game_lit shot.png 8 36 24 24 || fail "no demonstration"
if [ "$ox" -gt 0 ] || [ "$oy" -gt 0 ]; then
  # f on the menu: a window of the largest scale, then back; Escape returns
  # to the demonstration.
  xdotool key space
  await_screen shot.png menu_shown shot.png || fail "no menu"
  # The window is made anew; the key goes to it once it has the focus and
  # shows the menu. A key that found no window is pressed again, after a
  # long wait for it.
  sized() {   # w h
    window=$(xdotool search --name '^SdlBurrowkin$' | head -1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]
  }
  toggle() {   # the size f should give
    local try
    for try in 1 2 3; do
      window=$(xdotool search --name '^SdlBurrowkin$' | head -1)
      xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
      xdotool key f
      WAIT_LIMIT=15 await sized "$1" "$2" && await_screen shot.png menu_shown shot.png && return 0
    done
    return 1
  }
  toggle $((640 * n)) $((480 * n)) || fail "f gave a ${WIDTH}x$HEIGHT window"
  toggle "$want_w" "$want_h" || fail "f again gave ${WIDTH}x$HEIGHT"
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
  xdotool key Escape
  await_screen shot.png game_lit shot.png 8 36 24 24 || fail "Escape did not go back to the demonstration"
  [ "$(convert shot.png -crop "${ox}x$HEIGHT+$X+$Y" +repage -format '%[fx:maxima]' info:)" = 0 ] ||
    fail "the left border is not black"
fi
X=$((X + ox)) Y=$((Y + oy)) WIDTH=$((640 * n)) HEIGHT=$((480 * n))
xdotool mousemove --window "$window" $((ox + 300 * n)) $((oy + 200 * n))
xdotool key F3
# The editor is up when its help line is drawn above the status line (the
# frame's right edge, under x 592 on, is lit in the demonstration too).
await_screen shot.png area_lit shot.png 0 $((4 * n)) $((640 * n)) $((16 * n)) || fail "no level editor"
await_still shot.png   # the editor's first frames settle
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
  area() { convert "$1" -crop "$2" +repage "$3"; }
  area "$work/$tag.png" 24x24+$((cx - 12))+$((cy - 12)) cell-before.png
  small() { convert "$1" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage -sample "640x480!" "$2"; }
  xdotool mousemove --window "$window" $((ox + 172 * n)) $((oy + 462 * n)) mousedown 1 sleep 0.1 mouseup 1
  # The cell is painted while the button is held: it stays down until the
  # cell shows it, however late the frame.
  xdotool mousemove --window "$window" $((ox + cx * n)) $((oy + cy * n)) mousedown 1
  cell_painted() {
    small painted.png painted-small.png && area painted-small.png 24x24+$((cx - 12))+$((cy - 12)) cell-after.png &&
      ! same cell-before.png cell-after.png
  }
  await_screen painted.png cell_painted
  xdotool mouseup 1
  xdotool mousemove --window "$window" $((ox + 300 * n)) $((oy + 200 * n))   # the cursor back where it was
  await_still painted.png
  small painted.png painted-small.png
  area painted-small.png 24x24+$((cx - 12))+$((cy - 12)) cell-after.png
  changed=$(compare -metric AE cell-before.png cell-after.png null: 2>&1)
  [ "$changed" != 0 ] || fail "the click at scale 2 painted nothing"
  # Away from the cell and its shaded neighbours nothing changed.
  area "$work/$tag.png" 570x200+8+200 rest-before.png
  area painted-small.png 570x200+8+200 rest-after.png
  [ "$(compare -metric AE rest-before.png rest-after.png null: 2>&1)" = 0 ] || fail "the click changed more than its cell"
  echo "($tag: the click painted $changed pixels of the cell)"
  # The painted cell is unsaved work: Alt+x first says so on the top line
  # and the game goes on; Alt+x again ends it.
  top_line="$((576 * n))x$((8 * n))+$((X + 32 * n))+$((Y + 24 * n))"
  area painted.png "$top_line" line-before.png
  # Both stay down until the words show: a frame sees them together.
  xdotool keydown alt keydown x
  line_changed() { area asked.png "$top_line" line-after.png && ! same line-before.png line-after.png; }
  await_screen asked.png line_changed || fail "Alt+x with unsaved work said nothing"
  xdotool keyup x keyup alt
  ended $pid && fail "Alt+x with unsaved work ended the game at once"
fi
quit_with_alt_x $pid || fail "did not end on Alt+x"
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
run 1280x1024x24 exact 1280 960 2 -w -q
run 1280x1024x24 eight 1280 960 2 -w -q -S 8
run 1024x768x24 one 640 480 1 -w -q
run 2048x1536x24 three 1920 1440 3 -w -q --scale 3
run 1920x1080x24 full 1920 1080 2 -q

for tag in two exact eight three full; do
  differing=$(compare -metric AE "$work/$tag.png" "$work/one.png" null: 2>&1)
  [ "$differing" = 0 ] || fail "$tag, scaled down, differs from the 640 x 480 window in $differing pixels"
done
echo "PASS: 1280 x 960 on 1920 x 1080 and on 1280 x 1024 (also asked for 8), 640 x 480 on 1024 x 768, 1920 x 1440 with --scale 3, full screen"\
  "1920 x 1080 at scale 2 with black borders; the same picture"
