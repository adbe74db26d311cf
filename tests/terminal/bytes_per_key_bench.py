#!/usr/bin/env python3
"""Bytes written per typed key by the terminal front end, against the least
that the changed cells need.

The built program runs on a pty of its own at 80x25 and 240x75. A line is
typed over the picture one key at a time (letters, Backspace, Enter); after
each key the bytes it caused are counted and played into a small terminal
model, which tells which cells changed. The least for those cells is what a
perfect writer would send from the terminal's state at that moment: per run
of changed cells in a row, the cheapest cursor move (none when the cursor is
there already), each colour change that the run needs, and the characters.
Prints the ratio of the two per size and colour depth; 1.0 is the least.

usage: bytes_per_key_bench.py PROGRAM
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_terminal_test import PtyProgram  # noqa: E402

KEYS = [b"h", b"e", b"l", b"l", b"o", b" ", b"t", b"h", b"e", b"r", b"e", b"\x7f", b"\x7f", b"e", b"\r",
        b"n", b"i", b"c", b"e", b"\r"]
CSI = re.compile(rb"\x1b\[([0-9;?]*)([A-Za-z])")


class Model:
    """The part of a terminal that the front end uses: cursor moves, SGR colours, text, clear."""

    def __init__(self, columns, rows):
        self.columns, self.rows = columns, rows
        self.cells = [[(" ", None, None)] * columns for _ in range(rows)]
        self.row = self.column = 0
        self.fg = self.bg = None

    def sgr(self, params):
        values = [int(p) if p else 0 for p in params.split(";")] if params else [0]
        i = 0
        while i < len(values):
            v = values[i]
            if v == 0:
                self.fg = self.bg = None
            elif v in (38, 48):
                n = 5 if values[i + 1] == 2 else 3
                colour = tuple(values[i: i + n])
                i += n - 1
                if v == 38:
                    self.fg = colour
                else:
                    self.bg = colour
            elif v == 39:
                self.fg = None
            elif v == 49:
                self.bg = None
            elif 30 <= v <= 37 or 90 <= v <= 97:
                self.fg = (v,)
            elif 40 <= v <= 47 or 100 <= v <= 107:
                self.bg = (v,)
            i += 1

    def feed(self, data):
        i = 0
        while i < len(data):
            m = CSI.match(data, i)
            if m:
                params, final = m.group(1).decode(), m.group(2).decode()
                if final == "H":
                    r, _, c = params.partition(";")
                    self.row, self.column = int(r or 1) - 1, int(c or 1) - 1
                elif final == "G":
                    self.column = int(params or 1) - 1
                elif final == "m":
                    self.sgr(params)
                elif final == "J":
                    self.cells = [[(" ", None, None)] * self.columns for _ in range(self.rows)]
                i = m.end()
                continue
            byte = data[i]
            if byte == 0x1B:  # another escape (a private mode change): skip to its final byte
                m = re.compile(rb"\x1b[^A-Za-z]*[A-Za-z]").match(data, i)
                i = m.end() if m else len(data)
                continue
            if byte == 0x08:
                self.column = max(0, self.column - 1)
                i += 1
                continue
            if byte < 0x20:
                i += 1
                continue
            length = 1 if byte < 0x80 else 2 if byte < 0xE0 else 3 if byte < 0xF0 else 4
            char = data[i: i + length].decode("utf-8", "replace")
            i += length
            if 0 <= self.row < self.rows and 0 <= self.column < self.columns:
                self.cells[self.row][self.column] = (char, self.fg if char != " " else None, self.bg)
            if self.column < self.columns - 1:
                self.column += 1

    def snapshot(self):
        return [list(row) for row in self.cells]


def sgr_text(colour, background):
    if colour is None:
        return "49" if background else "39"
    if len(colour) == 1:
        return str(colour[0])
    return ";".join(str(v) for v in colour)


def least_bytes(before, after, row0, column0, fg0, bg0):
    """The least a writer could send to turn `before` into `after` from that cursor and pen."""
    total = 0
    row_at, column_at, fg, bg = row0, column0, fg0, bg0
    for r, (old, new) in enumerate(zip(before, after)):
        c = 0
        while c < len(new):
            if old[c] == new[c]:
                c += 1
                continue
            # the cheapest way to get the cursor to (r, c)
            if (r, c) != (row_at, column_at):
                moves = [len(f"\x1b[{r + 1};{c + 1}H")]
                if r == row_at:
                    moves.append(len(f"\x1b[{c + 1}G"))
                    if 0 < column_at - c:
                        moves.append(column_at - c)
                total += min(moves)
            while c < len(new) and old[c] != new[c]:
                char, want_fg, want_bg = new[c]
                parts = []
                if char != " " and want_fg != fg:
                    parts.append(sgr_text(want_fg, False))
                    fg = want_fg
                if want_bg != bg:
                    parts.append(sgr_text(want_bg, True))
                    bg = want_bg
                if parts:
                    total += len("\x1b[" + ";".join(parts) + "m")
                total += len(char.encode())
                c += 1
            row_at, column_at = r, c
    return total


def measure(program, columns, rows, env):
    run = PtyProgram(program, columns, rows, settings=env)
    model = Model(columns, rows)
    try:
        run.to_picture(0.5)
        model.feed(bytes(run.received))
        ours = least = 0
        worst = 0.0
        for key in KEYS:
            del run.received[:]
            before = model.snapshot()
            state = (model.row, model.column, model.fg, model.bg)
            run.write(key)
            run.read_until(lambda d: len(d) > 0, "the key's output", quiet_seconds=0.25)
            sent = bytes(run.received)
            model.feed(sent)
            need = least_bytes(before, model.snapshot(), *state)
            ours += len(sent)
            least += need
            if need:
                worst = max(worst, len(sent) / need)
        run.write(b"bye\r")
        run.wait()
        return ours, least, worst
    finally:
        run.close()


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.abspath(sys.argv[1])
    print(f"{'size':>8} {'colours':>8} {'keys':>5} {'bytes':>7} {'least':>7} {'ratio':>6} {'worst key':>9}")
    for columns, rows in ((80, 25), (240, 75)):
        for name, env in (("24-bit", {"TERM": "xterm-256color", "COLORTERM": "truecolor"}),
                          ("256", {"TERM": "xterm-256color"}),
                          ("16", {"TERM": "xterm"})):
            ours, least, worst = measure(program, columns, rows, env)
            print(f"{columns}x{rows:<5} {name:>8} {len(KEYS):>5} {ours:>7} {least:>7} {ours / least:>6.2f} {worst:>9.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
