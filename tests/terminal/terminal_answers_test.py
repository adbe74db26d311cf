#!/usr/bin/env python3
"""What the terminal tells the front end, end to end: its answers to the
start-up questions (24-bit colours, its 16 colours, its cell size), its
character set, and real terminals that answer or do not: a Debian xterm under
an X server of the test's own, and tmux.

Most cases run the program on a pty of the test's own and play the terminal
themselves: they see the questions and answer them, with keys typed in
between, and read the bytes the program writes through a small terminal
model.

usage: terminal_answers_test.py PROGRAM CASE, or --list for the case names
"""
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bytes_per_key_bench import Model  # noqa: E402
from tmux_terminal_test import (PROMPT_LINE, WAIT_SECONDS, Failure, Pane, PtyProgram, chosen_case,  # noqa: E402
                                count_line, expect, run_case, text_position, words)
from harness import poll, settled, start_xvfb  # noqa: E402  (tests/support, on the path through tmux_terminal_test)

ATTRIBUTES_QUESTION = b"\x1b[c"
ATTRIBUTES_ANSWER = b"\x1b[?64;1;2;6;22c"
DIRECT_ANSWER = b"\x1bP1$r0;48:2::1:2:3m\x1b\\"
UPPER = "\u2580"


def questions(run):
    """Waits for the start-up questions; gives their bytes."""
    run.read_until(lambda data: ATTRIBUTES_QUESTION in data, "the start-up questions")
    data = bytes(run.received)
    return data[:data.index(ATTRIBUTES_QUESTION) + len(ATTRIBUTES_QUESTION)]


def model_of(run, columns, rows):
    return screen_of(bytes(run.received), columns, rows)


def screen_of(data, columns, rows):
    model = Model(columns, rows)
    model.feed(data)
    return model.snapshot()


def echo_line(snapshot, columns=80, rows=25):
    """The line being typed, as the picture screen shows it."""
    row, left = text_position(columns, rows, 1, 4)
    return words("".join(char for char, _, _ in snapshot[row]), left).strip()


def picture_cells(snapshot):
    return [cell for line in snapshot for cell in line if cell[0] == UPPER]


def picture_extent(snapshot):
    """Columns and rows of the cells that show half blocks: (left, top, width, rows)."""
    cells = [(x, y) for y, row in enumerate(snapshot) for x, (char, _, _) in enumerate(row) if char == UPPER]
    xs = [x for x, _ in cells]
    ys = [y for _, y in cells]
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def finish(run, before=b"hello\r"):
    """Ends the conversation: `before` (one line, or the end of the one typed), then bye."""
    run.write(before + b"bye\r")
    expect(run.wait() == 0, "the program ends with 0")
    expect(count_line(2).encode() in bytes(run.received), "the farewell with its count")


# --- the cases -------------------------------------------------------------------------


def expect_picture_in_24_bits(snapshot):
    picture = picture_cells(snapshot)
    expect(picture and all(len(cell[1]) == 5 and len(cell[2]) == 5 for cell in picture),
           "the picture in 24-bit colours")


def expect_line_in_24_bits(run, line):
    """Once the greeting is drawn: the typed keys alone in the line, the picture in 24-bit colours by the answers."""
    run.read_until(lambda data: b"Tovik!" in data, "the greeting", quiet_seconds=0.5)
    snapshot = model_of(run, 80, 25)
    echo = echo_line(snapshot)
    expect(echo == line, f"the typed keys alone in the line: {echo!r}, not {line!r}")
    expect_picture_in_24_bits(snapshot)


def case_direct_answer_between_keys(program):
    """A terminal that keeps 24-bit colours says so between typed keys: the picture comes in 24 bits, the keys stay keys."""
    run = PtyProgram(program, settings={"TERM": "xterm-256color"})
    try:
        asked = questions(run)
        expect(b"\x1b[48:2::1:2:3m\x1bP$qm\x1b\\" in asked, f"the direct colour question: {asked!r}")
        expect(b"\x1b]4;" not in asked, "no palette question where 256 colours are at hand")
        # Space (to start), the answer, two letters, the last answer: all within the deadline.
        run.write(b" " + DIRECT_ANSWER + b"ab" + ATTRIBUTES_ANSWER)
        expect_line_in_24_bits(run, "ab")
        finish(run, b"\r")
    finally:
        run.close()


def case_answers_late_split_stalled_endless(program):
    """Answers split a byte a write, late (ESC alone 150 ms before the rest), stalled 600 ms, never ended, and Alt+], keys typed around each: the line holds exactly the keys."""
    run = PtyProgram(program, settings={"TERM": "xterm-256color"})
    try:
        questions(run)
        run.write(b" ab")
        run.write(b"\x1b")  # 24-bit colours, the ESC late
        settle(run, 0.15)
        run.write(DIRECT_ANSWER[1:] + b"cd")
        for byte in b"\x1bP1+r524742\x1b\\":  # the RGB capability, a byte a write
            run.write(bytes([byte]))
            settle(run, 0.02)
        run.write(b"ef\x1b[6;16")  # the cell's pixels, stalled
        settle(run, 0.6)
        run.write(b";8tgh" + ATTRIBUTES_ANSWER)
        run.write(b"\x1b]4;1;rgb:cd")  # never ended
        settle(run, 2.0)
        run.write(b"ij\x1b]kl")  # then Alt+] and keys at once
        expect_line_in_24_bits(run, "abcdefghijkl")
        finish(run, b"\r")
    finally:
        run.close()


def case_no_answer_costs_little(program):
    """A terminal that answers nothing: 256 colours and the title all the same, a late answer consumed whole."""
    run = PtyProgram(program, settings={"TERM": "xterm-256color"})
    try:
        questions(run)
        run.read_until(lambda data: PROMPT_LINE.encode() in data, "the title screen with no answer at all")
        expect(b"\x1b[38;5;63m" in bytes(run.received), "the title in the 256 colours")
        # An answer after the deadline is still no key; it still counts.
        run.write(b"\x1b]4;1;rgb:cdcd/0000/0000\x1b\\" + b" " + ATTRIBUTES_ANSWER)
        run.read_until(lambda data: b"Tovik!" in data, "the greeting", quiet_seconds=0.4)
        echo = echo_line(model_of(run, 80, 25))
        expect(echo == "", f"nothing of the late answer in the line: {echo!r}")
        expect(b"48;5;" in bytes(run.received), "the picture in 256 colours")
        finish(run)
    finally:
        run.close()


def case_colorterm_empty_asks_nothing(program):
    """COLORTERM set to nothing keeps what TERM says: no colour question."""
    run = PtyProgram(program, settings={"TERM": "xterm-256color", "COLORTERM": ""})
    try:
        asked = questions(run)
        expect(b"$qm" not in asked and b"+q" not in asked, f"no colour question: {asked!r}")
        run.to_picture(0.4)
        finish(run)
    finally:
        run.close()


# The 16 colours of xterm's default theme, which the picture's face and wood
# turned yellow against when the VGA's were taken for them.
XTERM_16 = ["000000", "cd0000", "00cd00", "cdcd00", "0000ee", "cd00cd", "00cdcd", "e5e5e5",
            "7f7f7f", "ff0000", "00ff00", "ffff00", "5c5cff", "ff00ff", "00ffff", "ffffff"]


def picture_in_16(program, answer_palette):
    run = PtyProgram(program, settings={"TERM": "xterm"})
    try:
        asked = questions(run)
        expect(all(f"\x1b]4;{n};?\x1b\\".encode() in asked for n in range(16)), f"OSC 4 for 0-15: {asked!r}")
        answers = b""
        if answer_palette:
            for n, colour in enumerate(XTERM_16):
                r, g, b = colour[0:2], colour[2:4], colour[4:6]
                answers += f"\x1b]4;{n};rgb:{r}{r}/{g}{g}/{b}{b}\x07".encode()
        run.write(answers + ATTRIBUTES_ANSWER)
        run.to_picture(0.4)
        snapshot = model_of(run, 80, 25)
        finish(run)
        return [(fg, bg) for line in snapshot for char, fg, bg in line if char in (UPPER, " ") and bg]
    finally:
        run.close()


def case_palette_answer(program):
    """An OSC 4 answer changes the 16-colour mapping of the picture; without one the VGA's colours count."""
    vga = picture_in_16(program, False)
    themed = picture_in_16(program, True)
    expect(len(vga) == len(themed), "the same cells")
    changed = sum(1 for a, b in zip(vga, themed) if a != b)
    yellow = lambda cells: sum(1 for fg, bg in cells for c in (fg, bg) if c and c[0] in (33, 43, 93, 103))
    print(f"cells mapped otherwise: {changed} of {len(vga)}; yellow halves {yellow(vga)} -> {yellow(themed)}")
    expect(changed > len(vga) // 10, f"the answer changes the mapping ({changed} of {len(vga)} cells)")
    expect(yellow(themed) < yellow(vga), "fewer yellow halves against xterm's own yellow")


def case_picture_sizes(program):
    """The picture's width and height in cells: 4:3 at each size, from the cell's pixels where told."""
    table = [
        # columns, rows, pixels a cell from TIOCGWINSZ, answer to CSI 16 t, expected width and rows in cells
        (80, 24, (0, 0), None, 64, 24),
        (80, 25, (0, 0), None, 66, 25),
        (100, 30, (0, 0), None, 80, 30),
        (200, 60, (0, 0), None, 160, 60),
        (80, 25, (5, 12), None, 80, 25),
        (80, 25, (0, 0), b"\x1b[6;12;8t", 50, 25),
    ]
    for columns, rows, pixels, cell_answer, width, height in table:
        run = PtyProgram(program, columns, rows, settings={"TERM": "xterm-256color", "COLORTERM": "truecolor"},
                         cell_pixels=pixels)
        try:
            asked = questions(run)
            expect((b"\x1b[16t" in asked) == (pixels == (0, 0)), f"the cell size asked only where unknown: {asked!r}")
            run.write((cell_answer or b"") + ATTRIBUTES_ANSWER)
            run.to_picture(0.4)
            left, top, got_width, got_rows = picture_extent(model_of(run, columns, rows))
            what = f"{columns}x{rows} cell {pixels} {cell_answer!r}"
            expect((got_width, got_rows) == (width, height), f"{what}: picture {got_width}x{got_rows}")
            expect(left == (columns - width) // 2, f"{what}: centred, left {left}")
            finish(run)
        finally:
            run.close()


# Cell shapes a terminal (or a visitor) may report: columns, rows, the cell's
# pixels in the window size, an answer to CSI 16 t. Nearly square, square,
# 4:1 and 1:4, a zero width (in the size, then in the answer) and 400 columns.
ODD_SHAPES = [
    ("nearly square", 80, 24, (10, 11), None),
    ("square", 80, 24, (10, 10), None),
    ("4:1", 80, 24, (16, 4), None),
    ("1:4", 80, 24, (4, 16), None),
    ("zero width", 80, 24, (0, 16), b"\x1b[6;16;0t"),
    ("square by its answer", 80, 25, (0, 0), b"\x1b[6;10;10t"),
    ("400 columns", 400, 120, (9, 9), None),
    ("400 columns, 24 rows", 400, 24, (0, 0), None),
]
FORTY_LETTERS = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN"
MOST_CPU_SECONDS = 1.0  # a whole short conversation costs a fraction; a loop that spins costs all there is


def children_cpu():
    import resource
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def set_size(run, columns, rows, cell_pixels):
    import fcntl
    import struct
    import termios
    fcntl.ioctl(run.master, termios.TIOCSWINSZ,
                struct.pack("HHHH", rows, columns, columns * cell_pixels[0], rows * cell_pixels[1]))


def settle(run, seconds):
    """Reads what the program writes for `seconds`."""
    run.read_until(lambda data: True, "anything", quiet_seconds=seconds)


def type_long_line(run):
    """40 letters, shown to the last column of the text, then their reply shown."""
    run.write(FORTY_LETTERS)
    settle(run, 0.3)
    run.write(b"\r")
    settle(run, 0.5)


def case_odd_cell_shapes(program):
    """Each odd cell shape: a line of 40 letters and a reply, then the farewell, with little CPU; and shapes changed mid-run."""
    for name, columns, rows, pixels, answer in ODD_SHAPES:
        before = children_cpu()
        run = PtyProgram(program, columns, rows, settings={"TERM": "xterm-256color", "COLORTERM": "truecolor"},
                         cell_pixels=pixels)
        try:
            questions(run)
            run.write((answer or b"") + ATTRIBUTES_ANSWER)
            run.to_picture(0.4)
            type_long_line(run)
            finish(run, b"")
            cpu = children_cpu() - before
            print(f"{name} {columns}x{rows} cell {pixels}: farewell, {cpu:.2f} s CPU")
            expect(cpu < MOST_CPU_SECONDS, f"{name}: {cpu:.2f} s of CPU")
        finally:
            run.close()
    # The size and the cell's pixels changing under a running conversation.
    before = children_cpu()
    run = PtyProgram(program, 80, 24, controlling=True, settings={"TERM": "xterm-256color", "COLORTERM": "truecolor"},
                     cell_pixels=(8, 16))
    try:
        questions(run)
        run.write(ATTRIBUTES_ANSWER)
        run.to_picture(0.4)
        for columns, rows, pixels in [(80, 24, (10, 11)), (400, 120, (16, 4)), (90, 30, (0, 0)), (80, 24, (4, 16))]:
            set_size(run, columns, rows, pixels)
            settle(run, 0.3)
            type_long_line(run)
        run.write(b"bye\r")
        expect(run.wait() == 0, "the program ends with 0")
        expect(count_line(5).encode() in bytes(run.received), "the farewell with its count")
        cpu = children_cpu() - before
        print(f"four shapes in one run: farewell, {cpu:.2f} s CPU")
        expect(cpu < MOST_CPU_SECONDS, f"shapes changed mid-run: {cpu:.2f} s of CPU")
    finally:
        run.close()


def make_locale(folder, source, charmap):
    """The locale `source`.`charmap` made by localedef in `folder` (a LOCPATH of the test's own); gives its name."""
    name = f"{source}.{charmap}"
    # -c: Shift_JIS is not ASCII at 0x5C and 0x7E for localedef's taste; made all the same.
    subprocess.run(["localedef", "-c", "-i", source, "-f", charmap, os.path.join(folder, name)],
                   capture_output=True, timeout=120)
    expect(os.path.isdir(os.path.join(folder, name)), f"localedef made {name}")
    return name


def case_iso_8859_2(program):
    """pl_PL.ISO-8859-2: "ś" typed as 0xB6 is read as "ś" and echoed as 0xB6; no UTF-8, no C1 byte is ever written."""
    folder = tempfile.mkdtemp(prefix="chatterlode-locale-")
    try:
        name = make_locale(folder, "pl_PL", "ISO-8859-2")
        run = PtyProgram(program, settings={"TERM": "xterm-256color", "COLORTERM": "truecolor", "LOCPATH": folder,
                                            "LC_ALL": name})
        try:
            run.to_picture(0.4)
            del run.received[:]
            run.write(b"\xb6wit")
            run.read_until(lambda data: b"wit" in data, "the echo", quiet_seconds=0.3)
            echoed = bytes(run.received)
            expect(b"\xb6" in echoed and b"\xc5\x9b" not in echoed, f"ś echoed as 0xB6: {echoed!r}")
            finish(run, b"\r")
            everything = bytes(run.received)
            c1 = sorted({b for b in everything if 0x80 <= b <= 0x9F})
            expect(not c1, f"C1 bytes written: {[hex(b) for b in c1]}")
            expect(b"\xc2" not in everything and b"\xe2\x96\x80" not in everything, "no UTF-8 at all")
        finally:
            run.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# Each locale's own characters, some with an ASCII second byte; the line
# holds those that code page 852 has, and nothing else.
LOCALES = [
    # source, character map, Python's codec, typed, the line
    ("pl_PL", "UTF-8", "utf-8", "a\u015b\u0105\u20ac\u00a7b", "a\u015b\u0105\u00a7b"),
    ("pl_PL", "ISO-8859-2", "iso8859_2", "a\u015b\u0105\u017c\u00a7b", "a\u015b\u0105\u017c\u00a7b"),
    ("zh_TW", "BIG5", "big5", "a\u8a31\u529f\u84cb\u00a7b", "a\u00a7b"),
    # ĉ and ą are four bytes, two of them digits.
    ("zh_CN", "GB18030", "gb18030", "a\u4e02\u4e57\u0109\u0105\u00e9\u00a7b", "a\u0105\u00e9\u00a7b"),
    ("ja_JP", "SHIFT_JIS", "shift_jis", "a\u8868\u30bd\u00a7b", "a\u00a7b"),
    ("ja_JP", "EUC-JP", "euc_jp", "a\u8868\u0105\u00a7b", "a\u0105\u00a7b"),
]


def as_shown(line, codec):
    """The line as the program writes it: in a code set other than UTF-8, a character whose bytes hold a C1 code as "?"."""
    if codec == "utf-8":
        return line
    return "".join("?" if any(0x80 <= b <= 0x9F for b in char.encode(codec)) else char for char in line)


def case_locales_typed_byte_by_byte(program):
    """Each locale (made by localedef in a folder of the test's own) typing its characters a byte a read: the line holds them or nothing, never other keys."""
    folder = tempfile.mkdtemp(prefix="chatterlode-locales-")
    try:
        for source, charmap, codec, typed, line in LOCALES:
            name = make_locale(folder, source, charmap)
            run = PtyProgram(program, settings={"TERM": "xterm-256color", "COLORTERM": "truecolor", "LOCPATH": folder,
                                                "LC_ALL": name})
            try:
                run.to_picture(0.4)
                for byte in typed.encode(codec):
                    run.write(bytes([byte]))
                    settle(run, 0.03)  # a read of its own
                settle(run, 0.3)
                shown = bytes(run.received).decode(codec, "replace").encode("utf-8")
                echo = echo_line(screen_of(shown, 80, 25))
                print(f"{name}: typed {typed!r} a byte a read, the line {echo!r}")
                expect(echo == as_shown(line, codec), f"{name}: the line {echo!r}, not {as_shown(line, codec)!r}")
                finish(run, b"\r")
            finally:
                run.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def case_tmux_256_type_ahead(pane):
    """tmux with no RGB feature and no COLORTERM: 256 colours; keys typed during start-up arrive whole."""
    pane.start()
    pane.type(" hi")  # at once, while the program asks and waits
    row, left = text_position(80, 25, 1, 4)
    pane.wait_for(lambda: words(pane.row(row), left).rstrip() == "hi", "the keys typed ahead in the line")
    coloured = pane.lines(colours=True)
    expect(any("48;5;" in line for line in coloured[5:20]), "the picture in 256 colours")
    expect(not any("48;2;" in line for line in coloured), "no 24-bit colour")
    pane.keys("Enter")
    pane.type("bye")
    pane.keys("Enter")
    pane.wait_for_exit(0)
    expect(count_line(2) in pane.text(), "the farewell with its count")
    pane.check_restored()


def case_nonblocking_terminal(program):
    """A terminal whose description a program that shared it left non-blocking, so that writes and reads
    may answer EAGAIN: the same screens as on a blocking one (a large one in 24 bits, more than the pty
    holds at once), and in the line mode the same lines, to the farewell with its count."""
    columns, rows = 200, 60
    for term in ("xterm-256color", "dumb"):
        shown = []
        for nonblocking in (False, True):
            run = PtyProgram(program, columns, rows, settings={"TERM": term, "COLORTERM": "truecolor"},
                             nonblocking=nonblocking)
            try:
                run.read_until(lambda data: PROMPT_LINE.encode() in data, f"{term}: the title screen")
                run.write(b" \n" if term == "dumb" else b" ")
                run.read_until(lambda data: b"Tovik!" in data, f"{term}, non-blocking {nonblocking}: the greeting",
                               quiet_seconds=0.5)
                # The line mode's lines up to its first prompt; the screen with a line typed (the
                # replies are drawn by chance).
                if term == "dumb":
                    shown.append(bytes(run.received))
                    run.write(b"hello\n")
                else:
                    run.write(b"hello")
                    run.read_until(lambda data: b"hello" in data, f"{term}: the echo", quiet_seconds=0.5)
                    shown.append(model_of(run, columns, rows))
                    run.write(b"\r")
                run.write(b"bye\r" if term != "dumb" else b"bye\n")
                expect(run.wait() == 0, f"{term}: the program ends with 0")
                expect(count_line(2).encode() in bytes(run.received), f"{term}: the farewell with its count")
            finally:
                run.close()
        expect(shown[0] == shown[1], f"{term}: the same screen as on a blocking terminal")


# --- a real xterm ------------------------------------------------------------------------


class XServer:
    """Xvfb on a display it picks itself (-displayfd), ended by its pid."""

    def __init__(self):
        self.process, self.display = start_xvfb(1024, 768)
        if not self.display:
            self.close()
        expect(self.display, "Xvfb names its display")

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=WAIT_SECONDS)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def xdotool(display, *args):
    return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), capture_output=True, text=True,
                          timeout=WAIT_SECONDS)


def xterm_missing():
    if not shutil.which("xterm") or not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("skipped: xterm, Xvfb or xdotool is not installed (tools/install_deps.sh test installs them)")
        return True
    return False


@contextlib.contextmanager
def xterm_session(program, *options):
    """Debian's xterm under an X server of its own, running the program (with no display of its own: it
    is the terminal front end's), its bytes logged in a folder of its own; gives (the display, the
    xterm's process, its window, focused, and the folder), all ended and removed afterwards."""
    folder = tempfile.mkdtemp(prefix="chatterlode-xterm-")
    server = XServer()
    terminal = None
    try:
        env = {k: v for k, v in os.environ.items() if k not in ("COLORTERM", "WAYLAND_DISPLAY")}
        env.update(DISPLAY=server.display, TERM="xterm-256color")
        terminal = subprocess.Popen(["xterm", *options, "-l", "-lf", os.path.join(folder, "log"), "-e", "env",
                                     "-u", "DISPLAY", program], env=env, cwd=folder, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        window = poll(lambda: xdotool(server.display, "search", "--onlyvisible", "--class", "xterm").stdout.split("\n")[0].strip(),
                      4 * WAIT_SECONDS)  # a loaded machine starts an X client slowly
        expect(window, "the xterm window")
        # The keyboard's focus on it, and the pointer over it (there is no
        # window manager to give either).
        xdotool(server.display, "mousemove", "--window", window, "20", "20")
        xdotool(server.display, "windowfocus", "--sync", window)
        yield server.display, terminal, window, folder
    finally:
        if terminal and terminal.poll() is None:
            terminal.kill()
            terminal.wait()
        server.close()
        shutil.rmtree(folder, ignore_errors=True)


def logged(folder):
    try:
        with open(os.path.join(folder, "log"), "rb") as f:
            return f.read()
    except OSError:
        return b""


def wait_log(folder, predicate, what):
    if not poll(lambda: predicate(logged(folder)), WAIT_SECONDS):
        raise Failure(f"timed out waiting for {what}: {logged(folder)[-300:]!r}")


def case_xterm(program):
    """Debian's xterm, TERM=xterm-256color and no COLORTERM: 24-bit colours by its answer; keys typed during start-up intact."""
    if xterm_missing():
        return
    with xterm_session(program, "-geometry", "80x25") as (display, terminal, _, folder):
        # Typed at once: the program may still be asking and waiting.
        xdotool(display, "type", "--delay", "20", " hi")

        # The answers come back between the typed keys; none of them may
        # show in the line. (xterm tells its cell's pixels, so the picture's
        # columns are its own: the line is found by its words.)
        def typed_line_alone(data):
            rows = ["".join(char for char, _, _ in row) for row in screen_of(data, 80, 25)]
            return b"Tovik!" in data and any(words(row, 0).split() == ["hi"] for row in rows)

        wait_log(folder, typed_line_alone, "the greeting and the keys typed ahead, alone in the line")
        expect_picture_in_24_bits(screen_of(logged(folder), 80, 25))
        xdotool(display, "key", "Return")
        xdotool(display, "type", "--delay", "20", "bye")
        xdotool(display, "key", "Return")
        try:
            terminal.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure(f"xterm did not end with the program: {logged(folder)[-300:]!r}")
        expect(count_line(2).encode() in logged(folder), "the farewell with its count")


def line_then_bye(display, folder, text):
    """Types `text` and Enter, then bye, in the xterm; once the farewell has come, gives what was
    written to the normal screen after the alternate one was left."""
    xdotool(display, "type", "--delay", "20", text)
    xdotool(display, "key", "Return")
    xdotool(display, "type", "--delay", "20", "bye")
    xdotool(display, "key", "Return")
    wait_log(folder, lambda data: count_line(2).encode() in data, "the farewell with its count")
    data = logged(folder)
    return data[data.rindex(b"\x1b[?1049l") + len(b"\x1b[?1049l"):]


def case_xterm_reports_left_on(program):
    """xterm with mouse and focus reports left on (as a program that died leaves them): clicks, focus
    changes and moves during the conversation type nothing; the line holds the keys alone."""
    if xterm_missing():
        return
    folder = tempfile.mkdtemp(prefix="chatterlode-reports-")
    try:
        launcher = os.path.join(folder, "launch")
        with open(launcher, "w") as f:
            f.write(f"#!/bin/sh\nprintf '\\033[?1000h\\033[?1003h\\033[?1004h'\nexec '{program}'\n")
        os.chmod(launcher, 0o755)
        with xterm_session(launcher, "-geometry", "80x25") as (display, terminal, window, log_folder):
            xdotool(display, "type", "--delay", "20", " ")
            wait_log(log_folder, lambda data: b"Tovik!" in data, "the greeting")
            xdotool(display, "type", "--delay", "20", "ab")
            for x, y in ((60, 60), (200, 150), (300, 250)):
                xdotool(display, "mousemove", "--window", window, str(x), str(y))
                xdotool(display, "click", "1")
            xdotool(display, "type", "--delay", "20", "cd")
            # The typed line itself, in the conversation above the farewell.
            normal = line_then_bye(display, log_folder, "").split(b"\r\n")
            expect(b"abcd" in normal, f"the line of the keys alone: {normal[:4]!r}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def screenshot(display, window):
    """The window's pixels: (width, height, rows of (r, g, b))."""
    data = subprocess.run(["import", "-display", display, "-window", window, "-depth", "8", "ppm:-"],
                          capture_output=True, timeout=WAIT_SECONDS).stdout
    fields = data.split(maxsplit=4)
    expect(len(fields) == 5 and fields[0] == b"P6" and fields[3] == b"255", "a screenshot of the xterm")
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4][-width * height * 3:]
    return width, height, [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
                           for y in range(height)]


def luminance(pixel):
    r, g, b = pixel
    return (299 * r + 587 * g + 114 * b) // 1000


def case_light_xterm(program):
    """xterm with a white background: the picture's bars are black, and what stays on the normal screen
    (the conversation, the farewell, its copyright) is plain text in the terminal's own black on white."""
    if xterm_missing():
        return
    columns, rows = 140, 30
    with xterm_session(program, "-bg", "white", "-fg", "black", "-hold", "-geometry", f"{columns}x{rows}") as (
            display, _, window, folder):
        xdotool(display, "type", "--delay", "20", " ")
        wait_log(folder, lambda data: b"Tovik!" in data, "the greeting")
        # A column left of the picture, all the way down, is a bar.
        left = picture_extent(screen_of(logged(folder), columns, rows))[0]
        expect(left >= 2, f"bars beside the picture: it starts at column {left}")

        def bars_fault(shot):
            width, height, pixels = shot
            bar = [pixels[y][int(width / columns * (left // 2 + 0.5))] for y in range(4, height - 4)]
            return "" if all(luminance(p) < 16 for p in bar) else f"the bars black: {sorted(set(bar))[-3:]}"

        expect_drawn(display, window, bars_fault)

        normal = line_then_bye(display, folder, "hello")
        expect(b"\x1b" not in normal, f"no escape sequence on the normal screen: {normal[:200]!r}")
        lines = normal.split(b"\r\n")[-rows:]

        def ink_fault(shot):
            # Ink only in the terminal's black on its white, and on every row that holds text.
            width, height, pixels = shot
            mid = [p for row in pixels for p in row if 40 <= luminance(p) <= 215]
            if len(mid) >= width:
                return f"{len(mid)} pixels neither black nor white"
            cell_height = height / rows
            for index, line in enumerate(lines):
                band = pixels[int(index * cell_height) + 1:int((index + 1) * cell_height) - 1]
                if line.strip() and not any(luminance(p) < 40 for row in band for p in row):
                    return f"line {line!r} readable"
            return ""

        expect_drawn(display, window, ink_fault)


def expect_drawn(display, window, fault):
    """The xterm's window once it shows what its log holds: its screenshots
    until two in a row are alike and `fault` finds nothing in them (xterm logs
    the bytes before it draws them); `fault` says what is wrong at the bound."""
    shot, _ = settled(lambda: screenshot(display, window), lambda shot: not fault(shot), WAIT_SECONDS)
    expect(not fault(shot), fault(shot))

CASES = {
    "direct_answer_between_keys": (case_direct_answer_between_keys, None),
    "no_answer_costs_little": (case_no_answer_costs_little, None),
    "answers_late_split_stalled_endless": (case_answers_late_split_stalled_endless, None),
    "colorterm_empty_asks_nothing": (case_colorterm_empty_asks_nothing, None),
    "palette_answer": (case_palette_answer, None),
    "picture_sizes": (case_picture_sizes, None),
    "odd_cell_shapes": (case_odd_cell_shapes, None),
    "iso_8859_2": (case_iso_8859_2, None),
    "locales_typed_byte_by_byte": (case_locales_typed_byte_by_byte, None),
    "tmux_256_type_ahead": (case_tmux_256_type_ahead, {"TERM": "tmux-256color", "COLORTERM": None}),
    "nonblocking_terminal": (case_nonblocking_terminal, None),
    "xterm": (case_xterm, None),
    "light_xterm": (case_light_xterm, None),
    "xterm_reports_left_on": (case_xterm_reports_left_on, None),
}


def main():
    chosen = chosen_case(CASES)
    if isinstance(chosen, int):
        return chosen
    program, name = chosen
    run, pane_env = CASES[name]
    return run_case(name, run, program, Pane(program, name, 80, 25, pane_env) if pane_env is not None else None)


if __name__ == "__main__":
    sys.exit(main())
