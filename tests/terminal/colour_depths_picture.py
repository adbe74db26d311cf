#!/usr/bin/env python3
"""The picture screen in 24-bit, 256 and 16 colours, side by side in one PNG.

Runs the built program in three tmux panes of 80x25 (one per colour depth),
moves on to the picture with its greeting, reads each pane with
`tmux capture-pane -e` and draws the cells as a terminal would: 8x16 pixels a
cell, the console's own 8x16 glyphs, half blocks as two colours.

usage: colour_depths_picture.py PROGRAM OUT.png
"""
import os
import re
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_terminal_test import GREETING, Pane, wait_for_title, words  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = os.path.join(HERE, "..", "..", "src", "platform", "host", "pc", "font_data.cpp")
VGA = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170), (170, 85, 0),
       (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255), (255, 85, 85),
       (255, 85, 255), (255, 255, 85), (255, 255, 255)]
ANSI_TO_VGA = [0, 4, 2, 6, 1, 5, 3, 7]  # SGR's red-first order to the VGA's blue-first one


def load_font():
    source = open(FONT).read()
    table = source[source.index("kCp852ToUnicode[256]"):]
    codes = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{4})", table[:table.index("};")])]
    glyphs_src = source[source.index("kGlyphs8x16[256][16]"):]
    rows = re.findall(r"\{([^}]*)\}", glyphs_src[:glyphs_src.index("};\n")])
    glyphs = [[int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{2})", row)] for row in rows]
    return {code: glyphs[i] for i, code in enumerate(codes) if code}, glyphs


def xterm(index):
    if index < 16:
        return VGA[[0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15][index]]
    if index >= 232:
        g = 8 + 10 * (index - 232)
        return (g, g, g)
    levels = [0, 95, 135, 175, 215, 255]
    i = index - 16
    return (levels[i // 36], levels[i // 6 % 6], levels[i % 6])


def parse(line):
    """Cells of one captured line: (character, foreground, background)."""
    cells, fg, bg = [], (170, 170, 170), (0, 0, 0)
    i = 0
    while i < len(line):
        m = re.match(r"\x1b\[([0-9;]*)m", line[i:])
        if m:
            values = [int(v) if v else 0 for v in m.group(1).split(";")] or [0]
            j = 0
            while j < len(values):
                v = values[j]
                if v == 0:
                    fg, bg = (170, 170, 170), (0, 0, 0)
                elif v in (38, 48) and values[j + 1] == 2:
                    colour = tuple(values[j + 2:j + 5])
                    j += 4
                    fg, bg = (colour, bg) if v == 38 else (fg, colour)
                elif v in (38, 48) and values[j + 1] == 5:
                    colour = xterm(values[j + 2])
                    j += 2
                    fg, bg = (colour, bg) if v == 38 else (fg, colour)
                elif v == 39:
                    fg = (170, 170, 170)
                elif v == 49:
                    bg = (0, 0, 0)
                elif 30 <= v <= 37 or 90 <= v <= 97:
                    fg = VGA[ANSI_TO_VGA[v % 10] + (8 if v >= 90 else 0)]
                elif 40 <= v <= 47 or 100 <= v <= 107:
                    bg = VGA[ANSI_TO_VGA[v % 10] + (8 if v >= 100 else 0)]
                j += 1
            i += m.end()
            continue
        cells.append((line[i], fg, bg))
        i += 1
    return cells


def draw(lines, font, blank, columns=80, rows=25):
    image = [[(0, 0, 0)] * (columns * 8) for _ in range(rows * 16)]
    for r, line in enumerate(lines[:rows]):
        for c, (char, fg, bg) in enumerate(parse(line)[:columns]):
            glyph = font.get(ord(char), blank) if char != "\u2580" else [0xFF] * 8 + [0] * 8
            for y in range(16):
                bits = glyph[y]
                row = image[r * 16 + y]
                for x in range(8):
                    row[c * 8 + x] = fg if bits & (0x80 >> x) else bg
    return image


def write_png(path, image):
    height, width = len(image), len(image[0])
    raw = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel) for row in image)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    font, glyphs = load_font()
    panels = []
    for name, env in (("24", {"COLORTERM": "truecolor"}), ("256", {"COLORTERM": None}),
                      ("16", {"TERM": "xterm", "COLORTERM": None})):
        pane = Pane(program, "depths" + name, 80, 25, env)
        try:
            pane.open()
            pane.start()
            wait_for_title(pane)
            pane.type(" ")
            pane.wait_for(lambda: words(pane.row(2)).startswith(GREETING), "the greeting")
            pane.wait_for(lambda: pane.lines(colours=True) == pane.lines(colours=True), "a settled screen")
            panels.append(draw(pane.lines(colours=True), font, glyphs[0]))
            pane.type("bye")
            pane.keys("Enter")
            pane.wait_for_exit(0)
        finally:
            pane.close()
    gap = [(255, 255, 255)] * 16
    image = [panels[0][y] + gap + panels[1][y] + gap + panels[2][y] for y in range(len(panels[0]))]
    write_png(out, image)
    print(f"wrote {out}: 24-bit, 256 and 16 colours, left to right")
    return 0


if __name__ == "__main__":
    sys.exit(main())
