#!/usr/bin/env python3
"""The picture in 256 colours: how much of it keeps its hue, and how close it
stays, for the terminal front end and for Debian's chafa side by side.

The built program runs on a pty of its own at each size twice: with 24-bit
colours, which give each half cell's true colour (the mean of the pixels it
covers), and with 256. chafa gets those true half cells as an image of one
pixel a half cell and draws it at the same size in 256 colours with half
blocks and ordered dithering. Both outputs are read back the same way (a
small terminal model, the cell's character telling which colour is above and
which below) and held against the true colours in OKLab:

- grey: of the half cells whose true colour is clearly coloured (its
  channels spread more than 40 of 255 apart), the share shown as a grey;
- distance: the mean OKLab distance to the true colour, against the mean of
  the best that any one of the 240 (16-255) could do for each half cell.

usage: colour_256_bench.py PROGRAM
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bytes_per_key_bench import Model  # noqa: E402
from tmux_terminal_test import PtyProgram, picture_layout  # noqa: E402

SIZES = [(80, 25), (240, 75)]
CLEAR_SPREAD = 40
UPPER, LOWER, FULL = "\u2580", "\u2584", "\u2588"
CUBE = [0, 95, 135, 175, 215, 255]
BASIC = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205), (0, 205, 205), (229, 229, 229),
         (127, 127, 127), (255, 0, 0), (0, 255, 0), (255, 255, 0), (92, 92, 255), (255, 0, 255), (0, 255, 255),
         (255, 255, 255)]


def xterm_colour(index):
    if index < 16:
        return BASIC[index]
    if index >= 232:
        grey = 8 + 10 * (index - 232)
        return (grey, grey, grey)
    cube = index - 16
    return (CUBE[cube // 36], CUBE[cube // 6 % 6], CUBE[cube % 6])


def oklab(rgb):
    def linear(v):
        v /= 255
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(v) for v in rgb)
    l = (0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b) ** (1 / 3)
    m = (0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b) ** (1 / 3)
    s = (0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b) ** (1 / 3)
    return (0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s)


def distance(x, y):
    return sum((a - b) ** 2 for a, b in zip(x, y)) ** 0.5


PALETTE = [oklab(xterm_colour(i)) for i in range(256)]


def colour_of(sgr):
    """An SGR colour of the model as 0xRRGGBB-like tuple: (r, g, b)."""
    if sgr is None:
        return (0, 0, 0)
    if len(sgr) == 5:  # 38;2;r;g;b
        return tuple(sgr[2:5])
    if len(sgr) == 3:  # 38;5;n
        return xterm_colour(sgr[2])
    raise ValueError(f"colour {sgr}")


def half_cells(snapshot, left, top, width, rows):
    """The picture's half cells, row after row: (upper, lower) colours of each
    cell, None where the cell shows text."""
    out = []
    for y in range(top, top + rows):
        line = []
        for x in range(left, left + width):
            char, fg, bg = snapshot[y][x]
            if char == " ":
                line.append((colour_of(bg), colour_of(bg)))
            elif char == UPPER:
                line.append((colour_of(fg), colour_of(bg)))
            elif char == LOWER:
                line.append((colour_of(bg), colour_of(fg)))
            elif char == FULL:
                line.append((colour_of(fg), colour_of(fg)))
            else:
                line.append(None)
        out.append(line)
    return out


def run_program(program, columns, rows, settings):
    run = PtyProgram(program, columns, rows, settings=settings)
    try:
        run.read_until(lambda data: b"Now press space" in data, "the title screen")
        run.write(b" ")
        run.read_until(lambda data: b"Tovik!" in data, "the greeting", quiet_seconds=0.5)
        model = Model(columns, rows)
        model.feed(bytes(run.received))
        run.write(b"bye\r")
        run.wait()
        return model.snapshot()
    finally:
        run.close()


def run_chafa(truth, width, rows):
    """chafa's half cells for the true half cells, drawn at width x rows cells."""
    folder = tempfile.mkdtemp(prefix="chatterlode-chafa-")
    try:
        image = os.path.join(folder, "picture.ppm")
        pixels = bytearray()
        for half in range(2 * rows):
            for x in range(width):
                cell = truth[half // 2][x]
                pixels.extend(cell[half % 2] if cell else (0, 0, 0))
        with open(image, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (width, 2 * rows) + bytes(pixels))
        result = subprocess.run(["chafa", "-c", "256", "--symbols", "vhalf", "--dither", "ordered",
                                 "--size", f"{width}x{rows}", "--stretch", "--animate", "off", image],
                                capture_output=True, check=True, timeout=60)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    # Its rows one after another, each ended by a newline.
    model = Model(width, rows)
    for line, row in enumerate(result.stdout.split(b"\n")[:rows]):
        model.row, model.column = line, 0
        model.feed(row)
    return half_cells(model.snapshot(), 0, 0, width, rows)


def figures(truth, shown):
    total = best = 0.0
    halves = coloured = grey = 0
    for truth_row, shown_row in zip(truth, shown):
        for t, s in zip(truth_row, shown_row):
            if t is None or s is None:
                continue
            for true_colour, shown_colour in zip(t, s):
                lab = oklab(true_colour)
                total += distance(lab, oklab(shown_colour))
                best += min(distance(lab, p) for p in PALETTE[16:])
                halves += 1
                if max(true_colour) - min(true_colour) > CLEAR_SPREAD:
                    coloured += 1
                    grey += shown_colour[0] == shown_colour[1] == shown_colour[2]
    return grey, coloured, total / best


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.abspath(sys.argv[1])
    have_chafa = shutil.which("chafa") is not None
    print("256 colours: clearly coloured half cells shown grey, and the mean OKLab distance against the best one colour's")
    for columns, rows in SIZES:
        left, top, width, height = picture_layout(columns, rows)
        cell_rows = (height + 1) // 2
        exact = run_program(program, columns, rows, {"COLORTERM": "truecolor"})
        mapped = run_program(program, columns, rows, {"COLORTERM": "", "TERM": "xterm-256color"})
        truth = half_cells(exact, left, top, width, cell_rows)
        ours = half_cells(mapped, left, top, width, cell_rows)
        grey, coloured, ratio = figures(truth, ours)
        print(f"  {columns}x{rows} ({width}x{cell_rows} cells)  ours:  grey {grey} of {coloured} "
              f"({100 * grey / coloured:.1f} %), distance {ratio:.2f} x the best")
        if have_chafa:
            theirs = run_chafa(truth, width, cell_rows)
            grey, coloured, ratio = figures(truth, theirs)
            print(f"  {columns}x{rows} ({width}x{cell_rows} cells)  chafa: grey {grey} of {coloured} "
                  f"({100 * grey / coloured:.1f} %), distance {ratio:.2f} x the best")
        else:
            print("  chafa not found (tools/install_deps.sh test installs it)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
