# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by the real-window tests: what they need, the game's window,
# areas of screenshots, and waits. Each wait polls until what it waits for
# is there or WAIT_LIMIT seconds have passed, so a busy machine makes a test
# slower, never wrong; only a screen that never comes fails.

WAIT_LIMIT=${WAIT_LIMIT:-60}

# Skips the test (status 0) without xvfb-run; fails without the X tools or
# the built game and its data.
need_x_and_game() {   # build directory
  if ! command -v xvfb-run >/dev/null; then
    echo "xvfb-run is not installed: skipping the real-window test"
    exit 0
  fi
  local tool
  for tool in xdotool import convert compare; do
    command -v $tool >/dev/null || { echo "FAIL: $tool is needed"; exit 1; }
  done
  [ -x "$1/burrowkin" ] || { echo "FAIL: no $1/burrowkin"; exit 1; }
  [ -f "$1/data/redbrick.lbm" ] && [ -f "$1/data/levels.bkl" ] ||
    { echo "FAIL: no game data in $1/data"; exit 1; }
}

# Finds the game's window and gives it the keyboard; sets window and X, Y,
# WIDTH, HEIGHT (its place on the screen).
find_window() {
  window=$(timeout "$WAIT_LIMIT" xdotool search --sync --name '^SdlBurrowkin$' | head -1)
  [ -n "$window" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
}

# The brightest value (0 to 1) of an area of the game's screen in a shot.
brightest() {   # shot x y w h
  convert "$1" -crop "$4x$5+$((X + $2))+$((Y + $3))" +repage -colorspace Gray -format '%[fx:maxima]' info:
}
dark() { awk -v v="$1" 'BEGIN { exit !(v == 0) }'; }
lit() { awk -v v="$1" 'BEGIN { exit !(v > 0.5) }'; }
area_lit() { lit "$(brightest "$@")"; }     # shot x y w h
area_dark() { dark "$(brightest "$@")"; }   # shot x y w h

# Runs the check (a command and its arguments) until it succeeds; status 1
# if it never did.
await() {   # check...
  local end=$((SECONDS + WAIT_LIMIT))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# Takes screenshots into the shot until the check, run after each, succeeds.
await_screen() {   # shot check...
  await shot_then "$@"
}
shot_then() { import -window root "$1" && "${@:2}"; }

# Takes screenshots into the shot until two in a row are the same, in the
# area given or else in the whole: nothing is being drawn there.
await_still() {   # shot [x y w h]
  import -window root "$1" && await still_since "$@"
}
still_since() {
  mv "$1" "$1.before.png"
  sleep 0.1
  import -window root "$1" || return 1
  if [ $# = 5 ]; then
    local place="$4x$5+$((X + $2))+$((Y + $3))"
    convert "$1.before.png" -crop "$place" +repage "$1.area-before.png"
    convert "$1" -crop "$place" +repage "$1.area.png"
    same "$1.area-before.png" "$1.area.png"
  else
    same "$1.before.png" "$1"
  fi
}
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

ended() { ! kill -0 "$1" 2>/dev/null; }

# Alt+x as a player types it, x while Alt is held; both stay down until the
# game has ended, so however late its next frame comes it sees them together.
quit_with_alt_x() {   # pid
  xdotool keydown alt
  xdotool keydown x
  await ended "$1"
  local status=$?
  xdotool keyup x keyup alt 2>/dev/null
  return $status
}

# Runs the test again inside Xvfb on a screen of the size given (skipped
# without xvfb-run, as need_x_and_game says); there, enters a fresh working
# directory with the build's data and lsan.supp, the X libraries' leaks a
# sanitizer build would turn into status 1. At the end the game ($pid, when
# set) is killed and the directory removed; fail says why, with the game's
# output.
enter_xvfb_work_dir() {   # build screen script [arguments...]
  local build=$1 screen=$2 script=$3
  shift 3
  if [ "${BURK_INSIDE_XVFB:-}" != 1 ]; then
    need_x_and_game "$build"
    # Another server starting at the same moment can take the display
    # number xvfb-run picked, and the game finds no display: such a start
    # is tried again.
    local try status log
    log=$(mktemp "${TMPDIR:-/tmp}/burk-xvfb.XXXXXX")
    for try in 1 2 3; do
      BURK_INSIDE_XVFB=1 xvfb-run -a -s "-screen 0 $screen" bash "$script" "$@" >"$log" 2>&1
      status=$?
      [ $status -ne 0 ] && grep -q "FAIL: no window" "$log" || break
    done
    cat "$log"
    rm -f "$log"
    exit $status
  fi
  work=$(mktemp -d)
  pid=
  trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$work"' EXIT
  cd "$work" || exit 1
  ln -s "$build/data" data
  printf 'leak:libX11\nleak:libxcb\nleak:libSDL\n' >lsan.supp
  fail() { echo "FAIL: $*"; cat out.txt err.txt 2>/dev/null; exit 1; }
}
