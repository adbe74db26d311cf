#!/bin/sh
# Builds the page with Emscripten's toolchain: the build itself in
# BUILD/web-cmake, the page's files in BUILD/web.
#
# usage: build_page.sh BUILD [JOBS]
set -eu
[ $# -ge 1 ] || { echo "usage: $0 BUILD [JOBS]" >&2; exit 2; }
source=$(cd "$(dirname "$0")/../../../.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
# Debian's emscripten finds its node modules only through NODE_PATH.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
for tool in emcmake zopfli; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "$tool not found: install Debian's emscripten and zopfli (tools/install_deps.sh web)" >&2
    exit 1
  fi
done
if [ ! -f "$build/web-cmake/CMakeCache.txt" ]; then
  emcmake cmake -S "$source" -B "$build/web-cmake" -DCMAKE_BUILD_TYPE=Release -DCHATTERLODE_WEB_OUTPUT="$build/web"
fi
# Run from a make of its own (a CMake target of the tests' build), the page's
# build is a make of another tree with its own job count: it takes none of the
# outer make's job slots, which would have it warn and reset them.
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL cmake --build "$build/web-cmake" -j "${2:-2}"
# What the page loads on a first visit (its manifest, app icon and service
# worker too): raw, as a server gzips it as it sends it, and as the build's
# precompressed NAME.gz that a server may send instead; and the totals.
total=0
precompressed=0
for name in index.html page.css page.js chatterlode.js chatterlode.wasm manifest.webmanifest icon.png service-worker.js; do
  raw=$(wc -c < "$build/web/$name")
  case $name in
    *.png) packed=$raw kept=$raw ;;  # sent as it is: a PNG is deflated already
    *) packed=$(gzip -9c "$build/web/$name" | wc -c) kept=$(wc -c < "$build/web/$name.gz") ;;
  esac
  total=$((total + packed))
  precompressed=$((precompressed + kept))
  printf '%-20s %7d bytes, %6d gzipped, %6d as NAME.gz\n' "$name" "$raw" "$packed" "$kept"
done
printf '%-20s %7s        %6d gzipped, %6d as NAME.gz: all that the first visit loads\n' "together" "" "$total" "$precompressed"
printf '%-18s %7d bytes (the page in one file, for a disk)\n' "chatterlode-single.html" "$(wc -c < "$build/web/chatterlode-single.html")"
