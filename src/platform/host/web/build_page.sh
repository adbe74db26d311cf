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
if ! command -v emcmake >/dev/null 2>&1; then
  echo "emcmake not found: install Debian's emscripten (tools/install_deps.sh web)" >&2
  exit 1
fi
if [ ! -f "$build/web-cmake/CMakeCache.txt" ]; then
  emcmake cmake -S "$source" -B "$build/web-cmake" -DCMAKE_BUILD_TYPE=Release -DCHATTERLODE_WEB_OUTPUT="$build/web"
fi
cmake --build "$build/web-cmake" -j "${2:-2}"
# What the page loads on a first visit, raw and as a server's gzip sends it
# (its manifest, app icon and service worker too); and the total.
total=0
for name in index.html page.css page.js chatterlode.js chatterlode.wasm manifest.webmanifest icon.png service-worker.js; do
  raw=$(wc -c < "$build/web/$name")
  case $name in
    *.png) packed=$raw ;;  # sent as it is: a PNG is deflated already
    *) packed=$(gzip -9c "$build/web/$name" | wc -c) ;;
  esac
  total=$((total + packed))
  printf '%-20s %7d bytes, %6d gzipped\n' "$name" "$raw" "$packed"
done
printf '%-20s %7s        %6d gzipped, all that the first visit loads\n' "together" "" "$total"
printf '%-18s %7d bytes (the page in one file, for a disk)\n' "chatterlode-single.html" "$(wc -c < "$build/web/chatterlode-single.html")"
