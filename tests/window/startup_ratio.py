#!/usr/bin/python3
"""Not a test: how long the program takes from exec to its first screen and
exit without a display (headless: standard input empty, so the title screen
is printed and the input ends), against a C++ hello world built here with
the same compiler. The two run in turns, many times; the medians and their
ratio are printed. The goal is a ratio within 1.5: the window's SDL2 and X11
are loaded only where a display is named.

  startup_ratio.py PROGRAM [RUNS]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

HELLO = '#include <iostream>\nint main() { std::cout << "Hello, world!\\n"; }\n'


def spawn_time(argv, env):
    """Seconds from spawn to exit, standard input empty and output discarded."""
    null = os.open(os.devnull, os.O_RDWR)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=[
            (os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)])
        os.waitpid(pid, 0)
        return time.perf_counter() - start
    finally:
        os.close(null)


def shared_objects(path):
    out = subprocess.run(["ldd", path], capture_output=True, text=True).stdout
    return sum(1 for line in out.splitlines() if ".so" in line)


def main():
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "hello.cpp")
        hello = os.path.join(scratch, "hello")
        open(source, "w").write(HELLO)
        subprocess.run([os.environ.get("CXX", "c++"), "-O2", source, "-o", hello], check=True)
        for _ in range(20):  # warm the page cache
            spawn_time([program], env)
            spawn_time([hello], env)
        ours, theirs = [], []
        for _ in range(runs):
            ours.append(spawn_time([program], env))
            theirs.append(spawn_time([hello], env))
        a, b = statistics.median(ours), statistics.median(theirs)
        print(f"program, headless start to exit: median {a * 1000:.2f} ms ({shared_objects(program)} shared objects)")
        print(f"C++ hello world:                  median {b * 1000:.2f} ms ({shared_objects(hello)} shared objects)")
        print(f"start-up ratio: {a / b:.2f} over {runs} paired runs (goal: at most 1.5)")


if __name__ == "__main__":
    main()
