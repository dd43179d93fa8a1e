#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up a Debian 12 machine for Burrowkin, builds the game and its data,
# then plays it (./build.sh play) or runs the whole test suite (./build.sh test);
# ./build.sh web builds the game for the browser into build-web/.
set -euo pipefail
cd "$(dirname "$0")"

# What building and playing need; the test and tool chain comes on top for
# ./build.sh test, the packaging tools for ./build.sh package.
play_packages=(cmake g++ make pkg-config libsdl1.2-dev libpng-dev)
test_packages=(libgtest-dev libbenchmark-dev netpbm imagemagick sox xvfb xdotool xauth
               clang libclang-rt-14-dev desktop-file-utils appstream lintian dpkg-dev file man-db)
package_packages=(dpkg-dev file lintian)
# ./build.sh web: the compiler and the browser its test drives (npm if there is none).
web_packages=(emscripten chromium)

install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

case "${1:-play}" in
  play)
    shift || true
    install_packages "${play_packages[@]}"
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBURK_TESTS=OFF -DBURK_BENCH=OFF
    cmake --build build -j "$jobs"
    cd build
    exec ./burrowkin -w "$@"
    ;;
  test)
    # ./build.sh test [preset...]: the Release build players get and the
    # ASan+UBSan build, each with the whole suite, the thread sanitizer's
    # one test, then every fuzz target for a fixed short time. Named presets
    # (release, debug, asan-ubsan, tsan) run just those suites.
    shift || true
    install_packages "${play_packages[@]}" "${test_packages[@]}"
    presets=("$@")
    [ ${#presets[@]} -gt 0 ] || presets=(release asan-ubsan tsan fuzz)
    for preset in "${presets[@]}"; do
      cmake --preset "$preset"
      cmake --build --preset "$preset" -j "$jobs"
      # The browser test runs when ./build.sh web made the page: keep it current.
      if [ "$preset" = release ] && [ -f build-web-obj/CMakeCache.txt ]; then
        NODE_PATH=/usr/share/nodejs cmake --build build-web-obj -j "$jobs"
      fi
      if [ "$preset" = fuzz ]; then
        # 15 s for each target: about three minutes for the eleven.
        ./build-fuzz/run_fuzzers.sh 15
      else
        ctest --preset "$preset" -j "$jobs"
      fi
    done
    ;;
  fuzz)
    # ./build.sh fuzz [seconds] [target...]: a longer fuzzing run.
    shift || true
    install_packages "${play_packages[@]}" clang libclang-rt-14-dev
    cmake --preset fuzz
    cmake --build --preset fuzz -j "$jobs"
    ./build-fuzz/run_fuzzers.sh "$@"
    ;;
  web)
    # The browser build: the desktop Release build makes the game data,
    # emcc the game; the browser test's Chromium and puppeteer-core come too.
    install_packages "${play_packages[@]}" "${web_packages[@]}"
    command -v npm >/dev/null || install_packages npm
    cmake --preset release
    cmake --build --preset release -j "$jobs" --target gamedata
    # Debian's emcc needs Debian's acorn for its optimiser.
    export NODE_PATH=/usr/share/nodejs
    emcmake cmake -S . -B build-web-obj -DCMAKE_BUILD_TYPE=Release -DBURK_TESTS=OFF -DBURK_BENCH=OFF \
      -DBURK_WERROR=ON -DBURK_WEB_DATA="$PWD/build-release/data" -DBURK_WEB_DIR="$PWD/build-web"
    cmake --build build-web-obj -j "$jobs"
    (cd web/test && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
    echo "The game's page is build-web/index.html; serve the folder, e.g. node web/serve.js build-web 8000"
    ;;
  bench)
    install_packages "${play_packages[@]}" libbenchmark-dev
    cmake --preset bench
    cmake --build --preset bench -j "$jobs"
    for b in build-bench/bench/*_bench; do "$b"; done
    # The browser build's time per animation frame over 30 s of the
    # demonstration, when ./build.sh web made it.
    if [ -f build-web/index.html ] && [ -d web/test/node_modules ]; then
      node web/test/browser_test.js build-web tests/golden/level0_demo_start.ppm build-bench/data/masters.bkl \
        --frame-seconds 30
      # And the time to the first picture at 1.6 Mbit/s, compressed and not.
      node web/test/first_picture.js build-web
      node web/test/first_picture.js build-web --plain
    fi
    ;;
  package)
    # A .deb for /usr (data under /usr/share/games/burrowkin), checked by lintian.
    install_packages "${play_packages[@]}" "${package_packages[@]}"
    # Debian's own compiler and linker flags, all hardening, on top of Release.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
          -DBURK_TESTS=OFF -DBURK_BENCH=OFF \
          -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
          -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
    cmake --build build-package -j "$jobs"
    (cd build-package && cpack -G DEB)
    deb=$(ls build-package/burrowkin_*.deb)
    lintian --fail-on error "$deb"
    echo "Package: $deb"
    ;;
  *)
    echo "usage: ./build.sh play [game options] | test [preset...] | fuzz [seconds] [target...] | bench | package | web" >&2
    exit 2
    ;;
esac
