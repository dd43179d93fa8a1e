#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What the running demonstration costs the machine: the game in a real X
# window under Xvfb for a while, measured from /proc. Reports the share of a
# core it uses (and its X server's), its threads, wake-ups per second
# (voluntary + involuntary context switches, per thread) and X round trips
# per frame (counted by a small preload that wraps xcb_wait_for_reply).
# With --kgoldrunner, KGoldrunner's demo runs at the same time on its own
# X server and is measured the same way, for a ratio under the same load.
#
#   bench/idle_load.sh [--build DIR] [--seconds S] [--runs N] [--kgoldrunner]
#                      [--screen WxHxD] [-- game options]
set -u
export PATH=$PATH:/usr/games   # where Debian puts KGoldrunner
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
seconds=30
runs=1
warmup=6
kgr=0
screen=1024x768x24
game_args=(-w)
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --kgoldrunner) kgr=1; shift ;;
    --screen) screen=$2; shift 2 ;;
    --) shift; game_args+=("$@"); break ;;
    *) echo "usage: $0 [--build DIR] [--seconds S] [--runs N] [--kgoldrunner] [--screen WxHxD] [-- options]" >&2
       exit 2 ;;
  esac
done
build=$(cd "$build" && pwd)
game=$build/burrowkin
[ -x "$game" ] || { echo "no $game" >&2; exit 1; }
[ -f "$build/data/redbrick.lbm" ] || { echo "no game data in $build/data" >&2; exit 1; }
for tool in Xvfb xdotool; do command -v $tool >/dev/null || { echo "$tool is needed" >&2; exit 1; }; done
if [ "$kgr" = 1 ] && ! command -v kgoldrunner >/dev/null; then
  echo "kgoldrunner is not installed" >&2
  exit 1
fi

work=$(mktemp -d /tmp/burk-idle-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The round-trip counter: every reply waited for goes through libxcb.
cat >"$work/rt.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>
static volatile uint64_t* counter;
static uint64_t dummy;
__attribute__((constructor)) static void open_counter(void) {
  counter = &dummy;
  const char* path = getenv("BURK_RT_FILE");
  if (!path) return;
  int fd = open(path, O_RDWR | O_CREAT, 0600);
  if (fd < 0 || ftruncate(fd, 8) != 0) return;
  void* p = mmap(0, 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (p != MAP_FAILED) counter = p;
}
void* xcb_wait_for_reply(void* c, unsigned int request, void** e) {
  static void* (*real)(void*, unsigned int, void**);
  if (!real) real = (void* (*)(void*, unsigned int, void**))dlsym(RTLD_NEXT, "xcb_wait_for_reply");
  __atomic_fetch_add(counter, 1, __ATOMIC_RELAXED);
  return real(c, request, e);
}
void* xcb_wait_for_reply64(void* c, uint64_t request, void** e) {
  static void* (*real)(void*, uint64_t, void**);
  if (!real) real = (void* (*)(void*, uint64_t, void**))dlsym(RTLD_NEXT, "xcb_wait_for_reply64");
  __atomic_fetch_add(counter, 1, __ATOMIC_RELAXED);
  return real(c, request, e);
}
EOF
preload=""
if cc -shared -fPIC -O2 -o "$work/rt.so" "$work/rt.c" -ldl 2>"$work/cc.txt"; then
  preload=$work/rt.so
else
  echo "(no C compiler: round trips not counted)"
fi

hz=$(getconf CLK_TCK)

# Starts an X server; sets xpid and xdisplay.
start_x() {
  local fdfile=$work/display.$1
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fdfile" >/dev/null 2>"$work/xvfb.$1.log" &
  xpid=$!
  pids+=("$xpid")
  for _ in $(seq 1 100); do
    [ -s "$fdfile" ] && break
    sleep 0.05
  done
  xdisplay=:$(head -1 "$fdfile")
  for _ in $(seq 1 100); do
    DISPLAY=$xdisplay xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.05
  done
}

# CPU ticks (user + system) of a process or one of its threads.
cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "$1/stat" 2>/dev/null || echo 0; }
# Voluntary and involuntary context switches (the second grow with the
# machine's load: preemptions, not wake-ups of the program's own).
switches() {
  awk '/^voluntary_ctxt_switches/ { v = $2 } /^nonvoluntary_ctxt_switches/ { i = $2 }
       END { print v + 0, i + 0 }' "$1/status" 2>/dev/null || echo 0 0
}

# One line per thread: tid cpu-ticks switches.
snapshot() {
  local t
  for t in /proc/"$1"/task/*; do echo "${t##*/} $(cpu_ticks "$t") $(switches "$t")"; done
}

rt_count() { [ -f "$1" ] && od -An -tu8 "$1" | tr -d ' ' || echo 0; }

# Report for one program: name pid xpid rtfile, from snapshots taken at
# the start (.0) and end (.1) of the window.
report() {
  local name=$1 pid=$2 xp=$3 rtfile=$4 dt=$5
  local cpu0 cpu1 x0 x1 rt0 rt1
  cpu0=$(cat "$work/$name.cpu0"); cpu1=$(cat "$work/$name.cpu1")
  x0=$(cat "$work/$name.x0"); x1=$(cat "$work/$name.x1")
  rt0=$(cat "$work/$name.rt0"); rt1=$(cat "$work/$name.rt1")
  awk -v name="$name" -v hz="$hz" -v dt="$dt" -v c0="$cpu0" -v c1="$cpu1" -v x0="$x0" -v x1="$x1" \
      -v r0="$rt0" -v r1="$rt1" -v main="$pid" '
    FNR == NR { v0[$1] = $3; i0[$1] = $4; next }
    { tid = $1; v = ($3 - v0[tid]) / dt; i = ($4 - i0[tid]) / dt; w = v + i
      threads++; all += w
      if (tid == main) { mainw = w; mainv = v; maini = i } else { others = others sprintf(" %.0f", w) } }
    END {
      printf "%-12s cpu %5.2f %%  X server %5.2f %%  threads %d  wake-ups/s %5.0f (main %.0f = %.0f + %.0f involuntary; others%s)  round trips/s %6.1f = %.2f per 20 ms\n",
        name, 100 * (c1 - c0) / hz / dt, 100 * (x1 - x0) / hz / dt, threads, all, mainw, mainv, maini,
        others == "" ? " none" : others, (r1 - r0) / dt, (r1 - r0) / dt / 50
    }' "$work/$name.t0" "$work/$name.t1"
}

one_run() {
  local names=() pidof=() xof=() rtof=()
  start_x game
  local gdir=$work/game
  rm -rf "$gdir"; mkdir -p "$gdir"; ln -s "$build/data" "$gdir/data"
  printf 'leak:libX11\nleak:libxcb\nleak:libSDL\n' >"$work/lsan.supp"
  : >"$work/game.rt"
  (cd "$gdir" && DISPLAY=$xdisplay SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} BURK_RT_FILE=$work/game.rt \
      LD_PRELOAD=$preload LSAN_OPTIONS=suppressions=$work/lsan.supp exec "$game" "${game_args[@]}" \
      >"$work/game.out" 2>&1 </dev/null) &
  pids+=("$!"); names+=(burrowkin); pidof+=("$!"); xof+=("$xpid"); rtof+=("$work/game.rt")
  if [ "$kgr" = 1 ]; then
    start_x kgr
    rm -rf "$work/home" && mkdir -p "$work/home" && chmod 700 "$work/home"
    : >"$work/kgr.rt"
    rm -f "$work/kgr.pid"
    HOME=$work/home XDG_RUNTIME_DIR=$work/home DISPLAY=$xdisplay QT_QPA_PLATFORM=xcb \
        BURK_RT_FILE=$work/kgr.rt LD_PRELOAD=$preload dbus-run-session -- \
        sh -c 'echo $$ >"$0"; exec kgoldrunner' "$work/kgr.pid" >"$work/kgr.out" 2>&1 </dev/null &
    pids+=("$!")
    for _ in $(seq 1 100); do
      [ -s "$work/kgr.pid" ] && break
      sleep 0.05
    done
    pids+=("$(cat "$work/kgr.pid")")
    names+=(kgoldrunner); pidof+=("$(cat "$work/kgr.pid")"); xof+=("$xpid"); rtof+=("$work/kgr.rt")
  fi
  sleep "$warmup"
  local i w
  # KGoldrunner holds its demo while its window lacks the focus, and there
  # is no window manager to give it one.
  if [ "$kgr" = 1 ] && command -v xdotool >/dev/null; then
    for w in $(DISPLAY=$xdisplay xdotool search --pid "${pidof[1]}" 2>/dev/null); do
      DISPLAY=$xdisplay xdotool windowfocus "$w" 2>/dev/null
    done
    sleep 1
  fi
  for i in "${!names[@]}"; do
    kill -0 "${pidof[$i]}" 2>/dev/null || { echo "${names[$i]} ended early ($xdisplay):"; cat "$work"/*.out "$work"/xvfb.*.log; return 1; }
  done
  local start end
  start=$(date +%s.%N)
  for i in "${!names[@]}"; do
    local n=${names[$i]}
    snapshot "${pidof[$i]}" >"$work/$n.t0"
    cpu_ticks "/proc/${pidof[$i]}" >"$work/$n.cpu0"
    cpu_ticks "/proc/${xof[$i]}" >"$work/$n.x0"
    rt_count "${rtof[$i]}" >"$work/$n.rt0"
  done
  sleep "$seconds"
  for i in "${!names[@]}"; do
    local n=${names[$i]}
    snapshot "${pidof[$i]}" >"$work/$n.t1"
    cpu_ticks "/proc/${pidof[$i]}" >"$work/$n.cpu1"
    cpu_ticks "/proc/${xof[$i]}" >"$work/$n.x1"
    rt_count "${rtof[$i]}" >"$work/$n.rt1"
  done
  end=$(date +%s.%N)
  local dt
  dt=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  for i in "${!names[@]}"; do report "${names[$i]}" "${pidof[$i]}" "${xof[$i]}" "${rtof[$i]}" "$dt"; done
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  pids=()
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)   ${seconds} s per run, screen $screen, game: ${game_args[*]}"
for r in $(seq 1 "$runs"); do
  echo "run $r:"
  # A server that another Xvfb on this machine raced for, or a program that
  # did not start: try again, three times at most.
  for try in 1 2 3; do
    one_run >"$work/run.txt" 2>&1 && break
    echo "  (try $try failed: $(grep -m1 -i 'couldn\|ended' "$work/run.txt"))"
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    pids=()
  done
  sed 's/^/  /' "$work/run.txt"
  grep ' cpu ' "$work/run.txt" >>"$work/all.txt"
done
if [ "$runs" -gt 1 ]; then
  echo "over $runs runs (min / median of the CPU share):"
  for n in burrowkin kgoldrunner; do
    grep "^$n " "$work/all.txt" | awk '{ print $3 }' | sort -g | awk -v n="$n" '
      { v[NR] = $1 } END { if (NR) printf "  %-12s min %.2f %%  median %.2f %%\n", n, v[1], v[int((NR + 1) / 2)] }'
  done
  if [ "$kgr" = 1 ]; then
    paste <(grep '^burrowkin ' "$work/all.txt" | awk '{ print $3 }') \
          <(grep '^kgoldrunner ' "$work/all.txt" | awk '{ print $3 }') |
      awk '$2 > 0 { print $1 / $2 }' | sort -g |
      awk '{ r[NR] = $1 } END { if (NR) printf "  ratio burrowkin/kgoldrunner per run: min %.2f  median %.2f  max %.2f\n", r[1], r[int((NR + 1) / 2)], r[NR] }'
  fi
fi
