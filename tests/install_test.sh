#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The installed game: cmake --install into a DESTDIR gives exactly the files a
# distribution ships, the desktop entry and metainfo pass their validators,
# the package built from it has no lintian errors, and the burrowkin command
# keeps the player's files in ~/.burrowkin, not in the working directory.
# Arguments: build directory, source directory.
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/burk-install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli lintian dpkg-shlibdeps man; do
  command -v $tool >/dev/null || fail "$tool is missing (./build.sh test installs it)"
done

cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
prefix=$(cache CMAKE_INSTALL_PREFIX)
version=$(cache CMAKE_PROJECT_VERSION)
id=$(cache BURK_APP_ID)
dest=$tmp/dest
DESTDIR=$dest cmake --install "$build" >/dev/null
root=$dest$prefix

# Every file the data builder made, plus these.
expected=$( (cat <<EOF2
games/burrowkin
games/burrowkin-tool
lib/games/burrowkin/burrowkin
share/applications/$id.desktop
share/doc/burrowkin/changelog.gz
share/doc/burrowkin/copyright
share/icons/hicolor/128x128/apps/burrowkin.png
share/icons/hicolor/16x16/apps/burrowkin.png
share/icons/hicolor/32x32/apps/burrowkin.png
share/icons/hicolor/48x48/apps/burrowkin.png
share/icons/hicolor/64x64/apps/burrowkin.png
share/man/man6/burrowkin-tool.6.gz
share/man/man6/burrowkin.6.gz
share/metainfo/$id.metainfo.xml
EOF2
  cd "$build/data" && find . -type f ! -name .stamp | sed 's|^\./|share/games/burrowkin/|') | sort)
for f in levels.bkl masters.bkl levelnames.txt redbrick.lbm regularguy.lbm badguy.lbm spiral.lbm burk.bmp dig.wav; do
  grep -qx "share/games/burrowkin/$f" <<<"$expected" || fail "the data builder made no $f"
done
got=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$got" = "$expected" ] || fail "installed files differ:$(diff <(echo "$expected") <(echo "$got") || true)"
outside=$(cd "$dest" && find . -type f | grep -v "^\.$prefix/" || true)
[ -z "$outside" ] || fail "files outside the prefix: $outside"

for f in games/burrowkin games/burrowkin-tool lib/games/burrowkin/burrowkin; do
  [ -x "$root/$f" ] || fail "$f is not executable"
done
for f in $(cd "$root" && find share -type f); do
  [ "$(stat -c %a "$root/$f")" = 644 ] || fail "$f has mode $(stat -c %a "$root/$f"), not 644"
done
# Each icon a PNG of its own size (IHDR width and height).
for s in 16 32 48 64 128; do
  png=$root/share/icons/hicolor/${s}x$s/apps/burrowkin.png
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "${s}px icon is no PNG"
  [ "$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ')" = " 0 0 0 $s 0 0 0 $s" ] || fail "${s}px icon has the wrong size"
done
for m in burrowkin burrowkin-tool; do
  gzip -t "$root/share/man/man6/$m.6.gz" || fail "$m.6.gz is not gzip"
  warnings=$(man -l --warnings -E UTF-8 "$root/share/man/man6/$m.6.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$m(6): $warnings"
  zgrep -q "$prefix/share/games/burrowkin" "$root/share/man/man6/$m.6.gz" || fail "$m(6) names no data directory"
done
grep -q "GPL-2.0+" "$root/share/doc/burrowkin/copyright" || fail "copyright names no licence"

desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$root/share/metainfo/$id.metainfo.xml" >"$tmp/as.out" 2>&1 ||
  fail "appstreamcli: $(cat "$tmp/as.out")"
grep -q "<release version=\"$version\"" "$root/share/metainfo/$id.metainfo.xml" || fail "metainfo lacks release $version"
grep -q "<screenshot" "$root/share/metainfo/$id.metainfo.xml" || fail "metainfo lacks screenshots"
[ "$(HOME=$tmp "$root/games/burrowkin-tool" --version)" = "burrowkin-tool $version" ] || fail "burrowkin-tool --version"

# The package, built from the same tree into the temporary directory. A
# package is for /usr (./build.sh package configures it so); this tree may
# be made for /usr/local, so it is packed as if for /usr: lintian judges the
# layout and the control data, which do not depend on the prefix.
(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" \
   -D CPACK_PACKAGING_INSTALL_PREFIX=/usr >"$tmp/cpack.out" 2>&1) ||
  fail "cpack: $(cat "$tmp/cpack.out")"
deb=$(ls "$tmp"/pkg/burrowkin_"$version"_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libsdl1.2debian* && $depends == *libpng16* ]] || fail "package depends on: $depends"
lintian --fail-on error "$deb" >"$tmp/lintian.out" 2>&1 ||
  fail "lintian: $(grep -v 'root privileges' "$tmp/lintian.out")"

# The burrowkin command from a fresh working directory: the player's
# directory is made (0700) and every file the game writes lands there.
mkdir "$tmp/home" "$tmp/work"
cd "$tmp/work"
export HOME=$tmp/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
[ "$("$root/games/burrowkin" -v)" = "$(printf '\nSDL Burrowkin version 1.4.5.2 (11/23/2010)\n')" ] || fail "burrowkin -v"
[ "$(stat -c %a "$HOME/.burrowkin")" = 700 ] || fail "~/.burrowkin has mode $(stat -c %a "$HOME/.burrowkin")"
# The staged data stands in for the prefix's: the game searches ./data
# (in the player's directory, where it runs) before the installed directory.
ln -s "$root/share/games/burrowkin" "$HOME/.burrowkin/data"
"$root/games/burrowkin" -w -q >"$tmp/game.out" 2>"$tmp/game.err" &
game=$!
for _ in $(seq 100); do
  [ -f "$HOME/.burrowkin/burk/burkrc" ] || ! kill -0 $game 2>/dev/null && break
  sleep 0.1
done
sleep 1
kill -TERM $game 2>/dev/null || true
status=0
wait $game || status=$?
[ $status = 0 ] || fail "the game ended with $status: $(cat "$tmp/game.err")"
for f in BURKINFO.LOG burk/levels.bkl burk/burkrc; do
  [ -f "$HOME/.burrowkin/$f" ] || fail "no ~/.burrowkin/$f"
done
cmp -s "$HOME/.burrowkin/burk/levels.bkl" "$root/share/games/burrowkin/levels.bkl" || fail "store not copied"
[ -z "$(ls -A "$tmp/work")" ] || fail "files in the working directory: $(ls -A "$tmp/work")"

# Where the player's directory cannot be made: the path and reason, status 1.
status=0
HOME=$tmp/no/such "$root/games/burrowkin" -v >/dev/null 2>"$tmp/err" || status=$?
[ $status = 1 ] || fail "burrowkin without a home ended with $status"
grep -q "cannot create $tmp/no/such/.burrowkin: No such file or directory" "$tmp/err" ||
  fail "message: $(cat "$tmp/err")"
echo "installed: $(wc -l <<<"$got") files, package $(basename "$deb")"
