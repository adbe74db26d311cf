#!/bin/sh
# Installs the Debian packages that building (`build`), testing (`test`),
# building the page (`web`) or the benchmarks (`bench`) need and that are
# missing. As root with apt-get it installs them; otherwise it prints the
# exact command to run and stops.
# The page's tests take playwright-core from npm, the npm of the machine's
# Node.js (its package brings npm along, and Debian's npm would conflict).
set -eu

build_packages="cmake make g++ libsdl2-dev libx11-dev libxext-dev"
web_packages="cmake make emscripten nodejs zopfli"
test_packages="$build_packages googletest libgtest-dev libgmock-dev libbenchmark-dev tmux
  libgif-dev libstb-dev imagemagick python3 python3-pil python3-numpy clang libclang-rt-dev xvfb xdotool xclip strace
  g++-aarch64-linux-gnu libx11-dev libxtst-dev x11-xkb-utils $web_packages chromium dosbox
  lintian desktop-file-utils dbus-x11 file openbox xterm openssh-server openssh-client chafa locales xorriso binaryen
  emacs-nox"
# The benchmark's photograph comes from a package that no test needs, and so
# does the emulator that counts the DOS program's instructions.
bench_packages="$test_packages plasma-workspace-wallpapers python3-unicorn"

case "${1:-build}" in
  build) wanted=$build_packages ;;
  test) wanted=$test_packages ;;
  web) wanted=$web_packages ;;
  bench) wanted=$bench_packages ;;
  *) echo "usage: $0 build|test|web|bench" >&2; exit 2 ;;
esac

missing=""
for package in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
  echo "This needs the Debian packages:$missing" >&2
  echo "Install them with your system's package manager, then run make again." >&2
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y$missing" >&2
  exit 1
fi
echo "Installing:$missing"
# Another install may hold dpkg's lock (a second build on the same machine): wait for it.
apt-get -o DPkg::Lock::Timeout=600 update
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends $missing
