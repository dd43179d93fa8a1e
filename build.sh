#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up a Debian 12 machine for Burrowkin, builds the game and its data,
# then plays it (./build.sh play) or runs the whole test suite (./build.sh test).
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ make pkg-config libsdl1.2-dev libgtest-dev libbenchmark-dev
          libpng-dev netpbm imagemagick sox xvfb xdotool xauth clang libclang-rt-14-dev)

install_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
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
    install_packages
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBURK_TESTS=OFF -DBURK_BENCH=OFF
    cmake --build build -j "$jobs"
    cd build
    exec ./burrowkin -w "$@"
    ;;
  test)
    install_packages
    # The suite runs under AddressSanitizer and UndefinedBehaviorSanitizer.
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DBURK_SANITIZE=ON -DBURK_BENCH=OFF
    cmake --build build-test -j "$jobs"
    (cd build-test && ctest --output-on-failure -j "$jobs")
    # The picture reader's fuzzer, a fixed short run.
    if [ -f tests/fuzz/CMakeLists.txt ]; then
      CXX=clang++ CC=clang cmake -S tests/fuzz -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DBURK_ROOT="$PWD"
      cmake --build build-fuzz -j "$jobs"
      ./build-fuzz/run_fuzzers.sh
    fi
    ;;
  bench)
    install_packages
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBURK_TESTS=OFF -DBURK_BENCH=ON
    cmake --build build-bench -j "$jobs"
    for b in build-bench/bench/*_bench; do "$b"; done
    ;;
  *)
    echo "usage: ./build.sh play [game options] | test | bench" >&2
    exit 2
    ;;
esac
