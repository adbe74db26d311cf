#!/usr/bin/python3
"""The DOS program's instructions, measured in DOSBox at fixed cycles.

DOSBox with `cycles=fixed N` runs N instructions of the emulated processor
each millisecond and keeps pace with the clock, so a stretch of the program
that takes I instructions takes I / N milliseconds more. Each stretch is the
difference between two key scripts that end at successive key waits (the
harness ends the program when its script runs out); each script runs at three
settings, the fastest of a few runs kept, and the fit of that time difference
against 1 / N gives I as its slope (and DOSBox's own start-up, the same in both
scripts, cancels out). One reply is too short to time, so that stretch is a
number of lines, each brought back with Ctrl-F and sent, and is given per line. The firmware and DOS services that DOSBox answers in
its own code count nothing; the program's code and the harness's count.

usage: dos_cycles.py DOSBOX CHATTER.COM KEYFEED.COM
"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dos"))
import dosbox_run  # noqa: E402

SETTINGS = (3000, 6000, 12000)  # cycles per millisecond
RUNS = 3
PIXELS = 64000

SPACE, CTRL_F, ENTER = 0x20, 6, 13
LINE = [SPACE] + [ord(c) for c in "hello"] + [ENTER]
REPLIES = 20  # one reply is too short a stretch to time: this many, each line brought back by Ctrl-F

# name: (script up to the stretch, script through it, times the stretch repeats), keys as INT 16h words
STRETCHES = {
    "space bar to the picture drawn": ([], [SPACE], 1),
    "Enter to the reply (a line)": (LINE, LINE + [CTRL_F, ENTER] * REPLIES, REPLIES),
}


def seconds(box, program, words, cycles):
    """The fastest of RUNS whole DOSBox runs of the program over `words`."""
    config = dosbox_run.CONFIG
    dosbox_run.CONFIG = config.replace("cycles=max", "cycles=fixed %d" % cycles)
    try:
        best = None
        for _ in range(RUNS):
            start = time.monotonic()
            run = box.run(program, words, timeout=120)
            took = time.monotonic() - start
            if not run.dumps or run.dumps[-1].kind != dosbox_run.KIND_SCRIPT_ENDED:
                raise SystemExit("dos_cycles: the run did not end at its script's end")
            best = took if best is None else min(best, took)
        return best
    finally:
        dosbox_run.CONFIG = config


def fit(xs, ys):
    """Least squares: slope, intercept and the share of the variance explained."""
    n = len(xs)
    mx, my = sum(xs) / n, sum(ys) / n
    sxx = sum((x - mx) ** 2 for x in xs)
    sxy = sum((x - mx) * (y - my) for x, y in zip(xs, ys))
    slope = sxy / sxx
    intercept = my - slope * mx
    ss = sum((y - my) ** 2 for y in ys)
    residual = sum((y - intercept - slope * x) ** 2 for x, y in zip(xs, ys))
    return slope, intercept, 1 - residual / ss if ss > 0 else 1.0


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    dosbox, program, harness = sys.argv[1:]
    if not shutil.which(dosbox):
        print("DOS program in DOSBox: not measured, DOSBox is not installed")
        return 0
    for path in (program, harness):
        if not os.path.exists(path):
            print("DOS program in DOSBox: not measured, %s was not built" % path)
            return 0
    box = dosbox_run.DosBox(dosbox, harness)
    print("\nThe DOS program in DOSBox at fixed cycles (fastest of %d runs at each setting)" % RUNS)
    print("%-32s %s %14s %10s %6s" % ("stretch", " ".join("%9s" % ("%d/ms" % c) for c in SETTINGS),
                                      "instructions", "per pixel", "fit r2"))
    for name, (before, through, repeats) in STRETCHES.items():
        differences = [(seconds(box, program, through, c) - seconds(box, program, before, c)) / repeats
                       for c in SETTINGS]
        slope, _, r2 = fit([1.0 / (c * 1000.0) for c in SETTINGS], differences)
        per_pixel = "%10.1f" % (slope / PIXELS) if "picture" in name else "%10s" % ""
        print("%-32s %s %14.0f %s %6.3f" % (name, " ".join("%8.0fms" % (d * 1000) for d in differences), slope,
                                           per_pixel, r2))
    print("times: the second script's run less the first's (a reply: %d lines, each brought back by Ctrl-F, "
          "then Enter; per line);\ninstructions: the fit's slope against 1 / cycles." % REPLIES)
    return 0


if __name__ == "__main__":
    sys.exit(main())
