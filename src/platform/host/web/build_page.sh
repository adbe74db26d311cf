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
