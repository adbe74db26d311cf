#!/usr/bin/python3
"""Not a test: what the program's start costs against a C++ hello world built
here with the same compiler, without a display (headless: standard input at
its end, so the title screen is printed and the input ends), two ways:

  whole run        spawn to exit, the output discarded;
  to first screen  spawn to the first byte of the output on a pipe.

Both programs run pinned to one processor, in pairs (which of the two goes
first alternates), many times; the medians of each and the median of the
pairs' ratios are printed. The goals: the whole run within 1.2 times the hello
world's, the first screen within 1.05 times. The window's SDL2 and X11 are
loaded only where a display is named, so neither is in these runs.

  startup_ratio.py PROGRAM [RUNS]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

HELLO = '#include <iostream>\nint main() { std::cout << "Hello, world!\\n"; }\n'
WHOLE_RUN_GOAL = 1.2
FIRST_SCREEN_GOAL = 1.05


def whole_run(argv, env):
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


def first_output(argv, env):
    """Seconds from spawn to the first byte on standard output (a pipe)."""
    null = os.open(os.devnull, os.O_RDWR)
    reader, writer = os.pipe()
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=[
            (os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, writer, 1), (os.POSIX_SPAWN_DUP2, null, 2),
            (os.POSIX_SPAWN_CLOSE, reader)])
        os.close(writer)
        writer = -1
        first = os.read(reader, 1)
        elapsed = time.perf_counter() - start
        while os.read(reader, 65536):
            pass
        os.waitpid(pid, 0)
        if not first:
            sys.exit(f"{argv[0]} wrote nothing")
        return elapsed
    finally:
        os.close(null)
        os.close(reader)
        if writer >= 0:
            os.close(writer)


def shared_objects(path):
    out = subprocess.run(["ldd", path], capture_output=True, text=True).stdout
    return sum(1 for line in out.splitlines() if ".so" in line)


def paired(measure, ours, theirs, env, runs):
    mine, hello, ratios = [], [], []
    for i in range(runs):
        if i % 2:
            b = measure(theirs, env)
            a = measure(ours, env)
        else:
            a = measure(ours, env)
            b = measure(theirs, env)
        mine.append(a)
        hello.append(b)
        ratios.append(a / b)
    return statistics.median(mine), statistics.median(hello), statistics.median(ratios)


def main():
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 400
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    cpu = max(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {cpu})  # the children inherit it
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "hello.cpp")
        hello = os.path.join(scratch, "hello")
        open(source, "w").write(HELLO)
        subprocess.run([os.environ.get("CXX", "c++"), "-O2", source, "-o", hello], check=True)
        for _ in range(20):  # warm the page cache
            whole_run([program], env)
            whole_run([hello], env)
        print(f"start-up on processor {cpu}, {runs} pairs; the program has {shared_objects(program)} shared "
              f"objects, the hello world {shared_objects(hello)}")
        for name, measure, goal in (("whole run", whole_run, WHOLE_RUN_GOAL),
                                    ("to first screen", first_output, FIRST_SCREEN_GOAL)):
            a, b, ratio = paired(measure, [program], [hello], env, runs)
            print(f"start-up, {name}: program median {a * 1000:.3f} ms, hello world {b * 1000:.3f} ms; "
                  f"ratio {ratio:.3f} (median of pairs; goal at most {goal})")


if __name__ == "__main__":
    main()
