#!/usr/bin/python3
"""End-to-end tests of the desktop window under Xvfb.

Each case starts its own X server on a free display, runs the real program in
it, types with xdotool and reads the window back from the server:

  title_screen   the title screen's rows in their colours
  title_screen_no_shm  the same from a server without MIT-SHM
  conversation   the picture pixel for pixel against giflib's decoding, the
                 greeting, echo and reply cells in their colour indexes, the
                 4:3 shape at two window sizes, a Polish letter typed through
                 the text input reaching the keyword rules, the farewell
                 screen, and the end after it
  paste          the middle button types the primary selection, Ctrl+Shift+V
                 the clipboard, through the same CP852 table, line breaks as
                 Enter; a paste of 10^4 lines types every one, as the copy
                 then shows, though it is long enough to come in parts
  copy_wm        Ctrl+Shift+C under openbox: the conversation so far on the
                 clipboard (xclip reads it), the lines typed just before it
                 included, a note in the title for a moment; at the farewell
                 screen too, which stays, and there with the C key of a
                 Russian and a Greek layout; Ctrl+Shift+V of an empty
                 clipboard says so
  close          closing the window ends the program at once with code 0
  destroyed      a window destroyed by another client (XDestroyWindow, as
                 `xdotool windowclose` does) at the title, conversation and
                 farewell screens, windowed and fullscreen (F11), ends the
                 run with code 0 within 2 s
  destroyed_wm   the same under a real window manager (openbox)
  close_wm       Alt+F4 under openbox ends the run with code 0
  signals_wm     SIGTERM, SIGHUP and SIGINT at each screen and right after a
                 destroy, under openbox: each run dies of its signal within
                 1 s
  segment        every shared-memory segment the program makes is its own
                 user's alone (mode 0600), read while the window shows
  no_programs    the window starts no other program (strace -f, execve),
                 with no D-Bus session bus to be found
  server_lost    the X server killed under the window: exit code 69 and a
                 line on standard error
  no_module      a copy of the program without its window module, with a
                 display: a note on standard error, then the headless run
  measure        not a test: prints idle CPU and input-to-screen latency

Expected colours come from the VGA's text palette and, in the graphics mode,
from the picture's own colour table (8-bit entries loaded into the 6-bit
colour registers and widened back to 8 bits by repeating their top bits).
"""

import argparse
import ctypes
import io
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from harness import poll, settled, start_xvfb  # noqa: E402

TITLE = "The Chatterlode ]["
TITLE_PATTERN = r"^The Chatterlode \]\[$"  # for xdotool's regular expressions
VGA_TEXT = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
# Rows (1-based) and their colours; rows not named are blank. Row 25 holds the
# cursor and is left out.
TITLE_ROWS = {2: 9, 3: 15, 5: 13, 6: 14, 8: 15, 9: 15, 10: 15, **{r: 7 for r in range(12, 19)},
              20: 10, 22: 10, 24: 15}
FAREWELL_ROWS = {2: 9, 3: 15, 5: 13, 6: 14, 8: 15, 9: 15, 10: 15, **{r: 7 for r in range(13, 20)},
                 21: 10, 23: 11}
GREETING = "Hi, I'm Tovik! Let's talk!"


class Failure(Exception):
    pass


def die_with_parent():
    """For the servers and programs the tests start: should the test itself be
    killed (a CTest timeout), they end with it."""
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def check(condition, message):
    if not condition:
        raise Failure(message)


# --- The program's font, read from its generated data ---------------------------

def read_font(source):
    text = open(os.path.join(source, "src/platform/host/pc/font_data.cpp")).read()

    def table(name, width):
        body = text[text.index(name):]
        body = body[:body.index("};")]
        rows = re.findall(r"\{([^{}]*)\},\s*// 0x([0-9A-F]{2})", body)
        glyphs = {}
        for values, code in rows:
            glyphs[int(code, 16)] = [int(v, 16) for v in values.split(",")]
        check(len(glyphs) == 256 and all(len(g) == width for g in glyphs.values()), "font table " + name)
        return glyphs

    body = text[text.index("kCp852ToUnicode"):]
    body = body[:body.index("};")]
    unicode = [int(v, 16) for v in re.findall(r"0x([0-9A-F]{4})", body)]
    check(len(unicode) == 256, "code page table")
    to_cp852 = {chr(u): b for b, u in enumerate(unicode) if b >= 0x20}
    return table("kGlyphs8x8", 8), to_cp852


# --- X server, program, window ------------------------------------------------------

class Desktop:
    def __init__(self, width=1920, height=1200, options=(), window_manager=False):
        self.width, self.height = width, height
        self.manager = None
        self.server, display = start_xvfb(width, height, options, preexec_fn=die_with_parent)
        check(display, "Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=display)
        for name in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER"):
            self.env.pop(name, None)
        if window_manager:
            self.manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
            # Managing once it answers for the desktops it keeps.
            def managing():
                check(self.manager.poll() is None, f"openbox ended with {self.manager.returncode}")
                return subprocess.run(["xdotool", "get_num_desktops"], env=self.env, capture_output=True,
                                      timeout=30).returncode == 0

            check(poll(managing, 20, 0.1), "openbox did not start")

    def run(self, *args, **kwargs):
        return subprocess.run(list(args), env=self.env, check=True, capture_output=True, text=True, timeout=30,
                              **kwargs).stdout

    def close(self):
        if self.manager:
            self.manager.terminate()
            self.manager.wait(timeout=10)
        self.server.terminate()
        self.server.wait(timeout=10)


class Program:
    def __init__(self, desktop, program, prefix=(), env=None):
        self.desktop = desktop
        self.process = subprocess.Popen([*prefix, program], env=env or desktop.env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=die_with_parent)
        # Under a tracer the window's process is the tracer's child: by name.
        by_pid = [] if prefix else ["--pid", str(self.process.pid)]

        def window():
            if self.process.poll() is not None:
                return "ended"
            return subprocess.run(["xdotool", "search", *by_pid, "--name", TITLE_PATTERN], env=desktop.env,
                                  capture_output=True, text=True, timeout=30).stdout.split()[:1]

        found = poll(window, 20, 0.1)
        self.window = found[0] if isinstance(found, list) else None
        check(self.window, "no window titled %r (exit %s)" % (TITLE, self.process.poll()))
        self.desktop.run("xdotool", "windowmove", self.window, "0", "0")

    def resize(self, width, height):
        self.desktop.run("xdotool", "windowsize", self.window, str(width), str(height))
        check(poll(lambda: f"Geometry: {width}x{height}" in self.desktop.run("xdotool", "getwindowgeometry",
                                                                             self.window), 10),
              f"window did not take the size {width}x{height}")

    def shot(self):
        data = subprocess.run(["import", "-window", self.window, "png:-"], env=self.desktop.env,
                              capture_output=True, check=True, timeout=30).stdout
        return Image.open(io.BytesIO(data)).convert("RGB")

    def settle(self, predicate=lambda image: True, timeout=10, what="the expected screen"):
        """The window once two shots in a row are alike and the predicate holds.
        The bottom text row, where the cursor blinks, is left out of the likeness."""
        image, done = settled(self.shot, predicate, timeout,
                              lambda image: image.crop((0, 0, image.width, image.height * 24 // 25)).tobytes())
        if not done:
            image.save(os.path.join(tempfile.gettempdir(), "window_e2e_failure.png"))
            raise Failure("timed out waiting for " + what)
        return image

    def type(self, text):
        self.desktop.run("xdotool", "type", "--delay", "30", "--window", self.window, text)

    def key(self, *keys):
        self.desktop.run("xdotool", "key", "--delay", "30", "--window", self.window, *keys)

    def last_key(self, key):
        """A key that ends the program: xdotool fails once the window is gone."""
        subprocess.run(["xdotool", "key", "--window", self.window, key], env=self.desktop.env,
                       capture_output=True, timeout=30)

    def end_with_key(self):
        """A key on the last screen ends the run with exit code 0."""
        self.last_key("space")
        code = self.wait()
        check(code == 0, f"exit code {code} after a key on the last screen")

    def wait(self, timeout=10):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within %d s" % timeout)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


# --- Text screens --------------------------------------------------------------------

def is_shade_of(pixel, colour):
    """Whether the pixel is the colour blended with black (the sharp scaler's
    edges), the colour itself or black."""
    factors = [p / c for p, c in zip(pixel, colour) if c]
    if any(p > 3 for p, c in zip(pixel, colour) if c == 0):
        return False
    return max(factors) - min(factors) <= 0.03


def check_text_rows(image, rows, what):
    """Each named row shows its colour and only shades of it; the others are
    black. Rows are read inside their cells, clear of the sharp scaler's seams."""
    width, height = image.size
    pixels = image.load()
    for row in range(1, 25):
        top = ((row - 1) * 16 + 1) * height // 400 + 1
        bottom = ((row - 1) * 16 + 15) * height // 400 - 1
        colour = VGA_TEXT[rows[row]] if row in rows else None
        pure = 0
        for y in range(top, bottom):
            for x in range(width):
                p = pixels[x, y]
                if colour is None:
                    check(p == (0, 0, 0), f"{what}: row {row} should be blank, has {p} at {x},{y}")
                    continue
                check(is_shade_of(p, colour), f"{what}: row {row} should be in {colour}, has {p} at {x},{y}")
                pure += p == colour
        if colour is not None:
            check(pure >= 100, f"{what}: row {row} hardly shows its colour {colour} ({pure} pixels)")


def row_has_colour(image, row, colour):
    """Whether the text row (1-based) shows the colour anywhere."""
    width, height = image.size
    y0, y1 = (row - 1) * 16 * height // 400, row * 16 * height // 400
    return any(image.getpixel((x, y)) == colour for y in range(y0, y1) for x in range(0, width, 3))


def prompt_shown(image):
    """Row 24 of the title screen (the prompt) is drawn."""
    return row_has_colour(image, 24, VGA_TEXT[15])


# --- The graphics mode ----------------------------------------------------------------

def widen(v):
    return (v << 2) | (v >> 4)


class Picture:
    """giflib's decoding of the carried picture, as the screen shows it."""

    def __init__(self, gif_pixels, path):
        with tempfile.NamedTemporaryFile() as out:
            size = subprocess.run([gif_pixels, path, out.name], check=True, capture_output=True,
                                  text=True).stdout.split()
            data = open(out.name, "rb").read()
        self.width, self.height = int(size[0]), int(size[1])
        check((self.width, self.height) == (320, 200), "the picture is not 320x200")
        self.indexes = data[:64000]
        table = data[64000:64000 + 768]
        # The program loads each 8-bit entry into a 6-bit colour register.
        self.colours = [tuple(widen(table[3 * i + k] >> 2) for k in range(3)) for i in range(256)]

    def pixel(self, x, y):
        return self.colours[self.indexes[y * 320 + x]]


def sample(image, x, y):
    """The screen pixel of source pixel x, y at the 5x6 whole multiple
    (320x200 shown at 1600x1200): the middle of its block."""
    return image.getpixel((5 * x + 2, 6 * y + 3))


def cells_text(image, picture, glyphs, to_cp852, column, row, text, colour_index):
    """Whether the cells from (column, row) show the text: glyph dots in the
    colour index, the rest of each cell in index 0."""
    fg, bg = picture.colours[colour_index], picture.colours[0]
    for i, char in enumerate(text):
        glyph = glyphs[to_cp852[char]]
        for dy in range(8):
            for dx in range(8):
                want = fg if glyph[dy] & (0x80 >> dx) else bg
                if sample(image, 8 * (column + i) + dx, 8 * row + dy) != want:
                    return False
    return True


def cells_blank(image, picture, column, row, count):
    bg = picture.colours[0]
    return all(sample(image, 8 * c + dx, 8 * row + dy) == bg
               for c in range(column, column + count) for dy in range(8) for dx in range(8))


def cells_picture(image, picture, column, row, count):
    """Whether the cells show the picture: nothing was drawn there."""
    return all(sample(image, 8 * c + dx, 8 * row + dy) == picture.pixel(8 * c + dx, 8 * row + dy)
               for c in range(column, column + count) for dy in range(8) for dx in range(8))


def lit_box(image):
    """The bounding box of the pixels that are not black."""
    return image.point(lambda v: 255 if v else 0).convert("L").point(lambda v: 255 if v else 0).getbbox()


def check_shape(program, picture, width, height):
    program.resize(width, height)
    image = program.settle(lambda im: im.size == (width, height), what=f"the window at {width}x{height}")
    # Where the 4:3 screen goes: as large as fits, centred.
    if width * 3 >= height * 4:
        dw, dh = round(height * 4 / 3), height
    else:
        dw, dh = width, round(width * 3 / 4)
    x0, y0 = (width - dw) // 2, (height - dh) // 2
    # The picture's own lit box in source pixels, mapped onto that rectangle.
    black = (0, 0, 0)
    xs = [x for x in range(320) if any(picture.pixel(x, y) != black for y in range(200))]
    ys = [y for y in range(200) if any(picture.pixel(x, y) != black for x in range(320))]
    want = (x0 + xs[0] * dw / 320, y0 + ys[0] * dh / 200, x0 + (xs[-1] + 1) * dw / 320, y0 + (ys[-1] + 1) * dh / 200)
    got = lit_box(image)
    check(got is not None, f"nothing shown at {width}x{height}")
    check(all(abs(g - w) <= 2 for g, w in zip(got, want)),
          f"at {width}x{height} the screen spans {got}, not {tuple(round(w) for w in want)}")
    shown_w, shown_h = got[2] - got[0], got[3] - got[1]
    check(abs(shown_w / shown_h - (xs[-1] + 1 - xs[0]) / (ys[-1] + 1 - ys[0]) * 200 / 320 * 4 / 3) < 0.01,
          f"at {width}x{height} the screen is not 4:3: {shown_w}x{shown_h}")


# --- Cases -----------------------------------------------------------------------------

def case_title_screen(args, options=()):
    desktop = Desktop(options=options)
    program = Program(desktop, args.program)
    try:
        # 1440x1080: twice the width of the 720x400 text screen and 2.7 times
        # its height, so the sharp scaler works in one direction.
        program.resize(1440, 1080)
        image = program.settle(prompt_shown, what="the title screen")
        check_text_rows(image, TITLE_ROWS, "title screen")
    finally:
        program.kill()
        desktop.close()


def case_title_screen_no_shm(args):
    """A server without shared memory (a remote display): the pixels travel
    in the requests, and the screen is the same."""
    case_title_screen(args, options=("-extension", "MIT-SHM"))


def case_conversation(args):
    glyphs, to_cp852 = read_font(args.source)
    picture = Picture(args.gif_pixels, args.picture)
    desktop = Desktop()
    program = Program(desktop, args.program)
    try:
        program.resize(1600, 1200)  # 320x200 at exactly 5x6
        program.settle(prompt_shown, what="the title screen")
        program.key("space")
        image = program.settle(lambda im: cells_text(im, picture, glyphs, to_cp852, 1, 2, GREETING, 9),
                               what="the greeting over the picture")

        # Every pixel away from the greeting's cells is the picture's.
        greeting_cells = (8, 16, 8 * (1 + len(GREETING)), 24)
        wrong = [(x, y) for y in range(200) for x in range(320)
                 if not (greeting_cells[0] <= x < greeting_cells[2] and greeting_cells[1] <= y < greeting_cells[3])
                 and sample(image, x, y) != picture.pixel(x, y)]
        check(not wrong, "%d pixels differ from the picture, the first at %s: %s, not %s" % (
            len(wrong), wrong[0], sample(image, *wrong[0]), picture.pixel(*wrong[0])) if wrong else "")

        check_shape(program, picture, 1000, 600)   # wide: bars left and right
        check_shape(program, picture, 700, 900)    # tall: bars above and below
        program.resize(1600, 1200)

        # Alt+letter and a cursor key are extended keys that the line input
        # ignores: they type nothing before "hello".
        program.key("alt+x", "Left")
        program.type("hello")
        program.settle(lambda im: cells_text(im, picture, glyphs, to_cp852, 1, 4, "hello", 7),
                       what="the echo of 'hello' in colour index 7")
        program.key("Return")
        reply = "And hello to you!"
        program.settle(lambda im: cells_text(im, picture, glyphs, to_cp852, 1, 3, reply, 8)
                       and cells_blank(im, picture, 1, 4, 5)
                       and cells_text(im, picture, glyphs, to_cp852, 1, 2, GREETING, 9),
                       what="the reply to 'hello' in colour index 8, the echo blanked, the greeting kept")

        # Polish letters through the system's layout: the keyboard set to
        # Polish, and "cześć" typed; in CP852 it is the greeting's CZE 98 86.
        desktop.run("setxkbmap", "pl")
        program.type("cześć")
        program.settle(lambda im: cells_text(im, picture, glyphs, to_cp852, 1, 4, "cześć", 7),
                       what="the echo of 'cześć' with its Polish letters")
        program.key("Return")
        reply = 'Does it mean "hi" in Polish? Hello!'
        program.settle(lambda im: cells_text(im, picture, glyphs, to_cp852, 1, 3, reply, 8),
                       what="the Polish greeting's reply")

        program.type("bye")
        program.key("Return")
        image = program.settle(lambda im: row_has_colour(im, 5, VGA_TEXT[13]), what="the farewell screen")
        check_text_rows(image, FAREWELL_ROWS, "farewell screen")
        check(program.process.poll() is None, "the farewell screen should stay until a key")
        program.end_with_key()
    finally:
        program.kill()
        desktop.close()


def case_paste(args):
    glyphs, to_cp852 = read_font(args.source)
    picture = Picture(args.gif_pixels, args.picture)
    desktop = Desktop()
    owner = subprocess.Popen([args.probe, "select", "hi there\u20ac", "cze\u015b\u0107\n"], env=desktop.env,
                             stdout=subprocess.PIPE, text=True, preexec_fn=die_with_parent)
    program = None
    try:
        check(owner.stdout.readline().strip() == "ready", "the selections have no owner")
        program = Program(desktop, args.program)
        program.resize(1600, 1200)
        program.settle(prompt_shown, what="the title screen")
        program.key("space")
        program.settle(lambda im: cells_text(im, picture, glyphs, to_cp852, 1, 2, GREETING, 9), what="the greeting")

        # The primary selection; its euro sign has no CP852 byte and types nothing.
        desktop.run("xdotool", "mousemove", "--window", program.window, "400", "600", "click", "2")
        program.settle(lambda im: cells_text(im, picture, glyphs, to_cp852, 1, 4, "hi there", 7)
                       and cells_picture(im, picture, 9, 4, 2),
                       what="the primary selection typed: 'hi there'")
        program.key("Escape")
        program.settle(lambda im: cells_blank(im, picture, 1, 4, 8), what="the line removed")

        # The clipboard: "cześć" and a line break, which is an Enter.
        program.key("ctrl+shift+v")
        reply = 'Does it mean "hi" in Polish? Hello!'
        program.settle(lambda im: cells_text(im, picture, glyphs, to_cp852, 1, 3, reply, 8),
                       what="the reply to the pasted Polish greeting")

        # 10^4 lines, many times the PC's queue, with CR LF line ends, a
        # control character and a NUL that type nothing, more than a megabyte that
        # xclip hands over in parts: every line is typed, once and in order,
        # and the copy then holds them as UTF-8.
        owner.kill()
        owner.wait()
        lines = [f"wiersz {i:05d}" + " \u017c\u00f3\u0142w" * 14 for i in range(10000)]
        owner = subprocess.Popen(["xclip", "-i", "-quiet", "-selection", "clipboard"], env=desktop.env,
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 preexec_fn=die_with_parent)
        owner.stdin.write("".join(line + "\x07\x00\r\n" for line in lines).encode())
        owner.stdin.close()
        check(poll(lambda: clipboard_holds(desktop, lines[-1]), 10, 0.1), "xclip does not hand out the long paste")
        program.key("ctrl+shift+v", "ctrl+shift+c")
        wait_for_title(program, TITLE + " (conversation copied)", "the copy after the long paste", timeout=60)
        copied = clipboard(desktop).split("\n")
        typed = copied[3:-1:2]
        check(typed == lines, f"of the 10^4 pasted lines the copy holds {len(typed)}, the first wrong: "
              f"{next((t for t, want in zip(typed, lines) if t != want), typed[-1:])!r}")
    finally:
        if program:
            program.kill()
        owner.kill()
        owner.wait()
        desktop.close()


def wait_for_title(program, title, what, timeout=10):
    def shown():
        check(program.process.poll() is None, f"the program ended with {program.process.returncode} ({what})")
        return program.desktop.run("xdotool", "getwindowname", program.window).strip() == title

    if not poll(shown, timeout):
        now = program.desktop.run("xdotool", "getwindowname", program.window).strip()
        raise Failure(f"the title is {now!r}, not {title!r} ({what})")


def clipboard_holds(desktop, text):
    read = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=desktop.env, capture_output=True,
                          timeout=10)
    return read.returncode == 0 and text.encode() in read.stdout


def clipboard(desktop):
    """The clipboard's text as another client reads it."""
    read = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=desktop.env, capture_output=True,
                          timeout=10)
    check(read.returncode == 0, f"xclip could not read the clipboard: {read.stderr!r}")
    return read.stdout.decode("utf-8")


def case_copy_wm(args):
    desktop = Desktop(window_manager=True)
    program = Program(desktop, args.program)
    try:
        program.settle(prompt_shown, what="the title screen")
        desktop.run("xdotool", "windowactivate", "--sync", program.window)
        program.key("ctrl+shift+v")
        wait_for_title(program, TITLE + " (nothing to paste)", "a paste of an empty clipboard")
        program.key("ctrl+shift+c")
        wait_for_title(program, TITLE + " (nothing to copy yet)", "a copy before the conversation")
        wait_for_title(program, TITLE, "the note's moment over")
        program.key("space")
        program.settle(lambda im: not prompt_shown(im), what="the picture")

        # Entered and copied at once: the copy holds the line and its reply.
        long_line = "forty-one characters, one past the edge!"[:40] + "x"
        program.type("hello\r" + long_line)
        desktop.run("xdotool", "key", "--delay", "0", "--window", program.window, "Return", "ctrl+shift+c")
        wait_for_title(program, TITLE + " (conversation copied)", "the copy")
        lines = clipboard(desktop).split("\n")
        check(lines[:4] == [GREETING, "hello", "And hello to you!", long_line] and len(lines) == 6
              and lines[4] and lines[5] == "", f"the conversation copied: {lines!r}")
        wait_for_title(program, TITLE, "the note's moment over")

        program.type("bye\r")
        program.settle(farewell_shown, what="the farewell screen")
        program.key("ctrl+shift+c")
        wait_for_title(program, TITLE + " (conversation copied)", "the copy at the farewell")
        after = clipboard(desktop).split("\n")
        check(after[:5] == lines[:5] and after[5] == "bye" and len(after) == 8,
              f"the conversation copied at the farewell: {after!r}")
        check(program.process.poll() is None, "the farewell screen should stay after the copy")
        wait_for_title(program, TITLE + " (press a key to close)", "the last screen's title back")

        # On a layout without Latin letters the copy is the key where C
        # stands, and it leaves the last screen open as before.
        for layout, key in (("ru", "Cyrillic_es"), ("gr", "Greek_psi")):
            desktop.run("setxkbmap", layout)
            # Unchecked: were it a key of the program's, the window would go.
            subprocess.run(["xdotool", "key", "--window", program.window, "ctrl+shift+" + key], env=desktop.env,
                           capture_output=True, timeout=30)
            # The copy's note shows that the key was taken, and taken as the copy alone.
            wait_for_title(program, TITLE + " (conversation copied)", f"the copy on the {layout} layout")
            wait_for_title(program, TITLE + " (press a key to close)", "the last screen's title back")
        desktop.run("setxkbmap", "us")
        program.end_with_key()
    finally:
        program.kill()
        desktop.close()


def case_close(args):
    desktop = Desktop()
    try:
        for phase in ("title screen", "conversation"):
            program = Program(desktop, args.program)
            try:
                program.settle(prompt_shown, what="the title screen")
                if phase == "conversation":
                    program.key("space")
                    program.settle(lambda im: not prompt_shown(im), what="the picture")
                start = time.time()
                desktop.run(args.probe, "close", program.window)
                code = program.wait(timeout=5)
                elapsed = time.time() - start
                check(code == 0, f"closing at the {phase}: exit code {code}")
                check(elapsed < 2, f"closing at the {phase} took {elapsed:.1f} s")
                check(not program.process.stderr.read(), f"closing at the {phase} printed to stderr")
            finally:
                program.kill()
        found = subprocess.run(["xdotool", "search", "--name", TITLE_PATTERN], env=desktop.env, capture_output=True,
                               text=True).stdout.split()
        check(not found, "windows left behind: %s" % found)
    finally:
        desktop.close()


def farewell_shown(image):
    return row_has_colour(image, 5, VGA_TEXT[13])


def reach(program, phase):
    """Brings a fresh program to the title screen, the conversation or the
    farewell screen."""
    program.settle(prompt_shown, what="the title screen")
    if phase == "title screen":
        return
    program.key("space")
    program.settle(lambda im: not prompt_shown(im), what="the picture")
    if phase == "farewell":
        program.type("bye")
        program.key("Return")
        program.settle(farewell_shown, what="the farewell screen")
        check(program.process.poll() is None, "the farewell screen should stay until a key")
        title = program.desktop.run("xdotool", "getwindowname", program.window).strip()
        check(title == TITLE + " (press a key to close)", f"the last screen's title is {title!r}")


def go_fullscreen(program):
    """F11 at the title screen, where it is no key of the program's. Only a
    window manager makes a window fullscreen; without one SDL's state alone
    turns, and the window keeps its size: nothing to wait for, and nothing
    needed, since the keys and requests that follow reach the program after it."""
    program.settle(prompt_shown, what="the title screen")
    program.key("F11")
    if not program.desktop.manager:
        return
    size = f"Geometry: {program.desktop.width}x{program.desktop.height}"
    check(poll(lambda: size in program.desktop.run("xdotool", "getwindowgeometry", program.window), 10),
          "F11 did not make the window fullscreen")


def case_destroyed(args, window_manager=False):
    desktop = Desktop(window_manager=window_manager)
    try:
        for phase in ("title screen", "conversation", "farewell"):
            for fullscreen in (False, True):
                what = f"at the {phase}" + (", fullscreen" if fullscreen else "")
                program = Program(desktop, args.program)
                try:
                    if fullscreen:
                        go_fullscreen(program)
                    reach(program, phase)
                    if fullscreen and phase == "farewell":
                        # The switch back is no key that closes the last screen: the copy
                        # behind it is taken, and shows in the title.
                        program.key("F11", "ctrl+shift+c")
                        wait_for_title(program, TITLE + " (conversation copied)", "F11 on the last screen")
                    start = time.time()
                    desktop.run("xdotool", "windowclose", program.window)
                    code = program.wait(timeout=5)
                    elapsed = time.time() - start
                    check(code == 0, f"destroying the window {what}: exit code {code}")
                    check(elapsed < 2, f"destroying the window {what}: the end took {elapsed:.1f} s")
                    err = program.process.stderr.read()
                    check(not err, f"destroying the window {what} printed to stderr: {err[:300]!r}")
                finally:
                    program.kill()
    finally:
        desktop.close()


def case_destroyed_wm(args):
    case_destroyed(args, window_manager=True)


def case_close_wm(args):
    desktop = Desktop(window_manager=True)
    try:
        program = Program(desktop, args.program)
        try:
            reach(program, "conversation")
            desktop.run("xdotool", "windowactivate", "--sync", program.window)
            start = time.time()
            desktop.run("xdotool", "key", "alt+F4")  # through the server, to the window manager
            code = program.wait(timeout=5)
            elapsed = time.time() - start
            check(code == 0 and elapsed < 2, f"Alt+F4: exit code {code} after {elapsed:.1f} s")
        finally:
            program.kill()
    finally:
        desktop.close()


def case_signals_wm(args):
    desktop = Desktop(window_manager=True)
    try:
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            for phase in ("title screen", "conversation", "farewell", "destroyed"):
                what = f"{signal.Signals(number).name} at the {phase}"
                program = Program(desktop, args.program)
                try:
                    if phase == "destroyed":
                        # Stopped, so that the signal meets the destroy
                        # however fast the program would have handled it.
                        program.settle(prompt_shown, what="the title screen")
                        program.process.send_signal(signal.SIGSTOP)
                        desktop.run("xdotool", "windowclose", program.window)
                        program.process.send_signal(number)
                        start = time.time()
                        program.process.send_signal(signal.SIGCONT)
                    else:
                        reach(program, phase)
                        start = time.time()
                        program.process.send_signal(number)
                    code = program.wait(timeout=5)
                    elapsed = time.time() - start
                    check(code == -number, f"{what}: exit status {code}, not death by the signal")
                    check(elapsed < 1, f"{what}: the end took {elapsed:.1f} s")
                finally:
                    program.kill()
    finally:
        desktop.close()


def segments_of(pid):
    """The System V shared-memory segments that `pid` created: (id, mode)."""
    found = []
    with open("/proc/sysvipc/shm") as table:
        names = table.readline().split()
        for line in table:
            row = dict(zip(names, line.split()))
            if int(row["cpid"]) == pid:
                found.append((int(row["shmid"]), int(row["perms"], 8) & 0o777))
    return found


def case_segment(args):
    desktop = Desktop()
    program = Program(desktop, args.program)
    try:
        for phase in ("title screen", "conversation"):
            if phase == "title screen":
                program.settle(prompt_shown, what="the title screen")
            else:
                program.key("space")
                picture = program.settle(lambda im: not prompt_shown(im), what="the picture")
                program.type("secret")
                program.settle(lambda im: im.tobytes() != picture.tobytes(), what="the typed line drawn")
            segments = segments_of(program.process.pid)
            check(segments, f"at the {phase} the window uses no shared memory (the test would see nothing)")
            wide = [(shmid, oct(mode)) for shmid, mode in segments if mode & 0o077]
            check(not wide, f"at the {phase}, segments other users can reach: {wide}")
    finally:
        program.kill()
        desktop.close()


def case_no_programs(args):
    desktop = Desktop()
    with tempfile.TemporaryDirectory() as scratch:
        trace = os.path.join(scratch, "trace")
        runtime = os.path.join(scratch, "runtime")
        os.mkdir(runtime, 0o700)
        # No session bus anywhere: libdbus would start one (dbus-launch).
        env = {k: v for k, v in desktop.env.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
        env["XDG_RUNTIME_DIR"] = runtime
        env["HOME"] = scratch
        program = Program(desktop, args.program, prefix=("strace", "-f", "-qq", "-e", "trace=execve", "-o", trace),
                          env=env)
        try:
            reach(program, "farewell")
            # Read while the program still runs: a daemon it started would
            # keep the tracer, and so the run, from ending.
            calls = [line for line in open(trace) if "execve(" in line]
            check(len(calls) == 1 and args.program in calls[0],
                  "programs started besides the program itself:\n" + "".join(calls[1:] or calls))
            program.last_key("space")
            code = program.wait()
            check(code == 0, f"exit code {code}")
        finally:
            program.kill()
            desktop.close()


def case_server_lost(args):
    desktop = Desktop()
    program = Program(desktop, args.program)
    try:
        program.settle(prompt_shown, what="the title screen")
        desktop.server.kill()
        desktop.server.wait(timeout=10)
        code = program.wait(timeout=10)
        err = program.process.stderr.read()
        check(code == 69, f"exit code {code} when the X server went away, not 69; stderr: {err[:300]!r}")
        check(b"connection to the display was lost" in err, f"stderr: {err[:300]!r}")
    finally:
        program.kill()
        if desktop.server.poll() is None:
            desktop.close()


def case_no_module(args):
    desktop = Desktop()
    try:
        with tempfile.TemporaryDirectory() as scratch:
            alone = os.path.join(scratch, "chatterlode")
            subprocess.run(["cp", args.program, alone], check=True)
            result = subprocess.run([alone], input=b" bye\r", capture_output=True, env=desktop.env, timeout=30)
        out, err = result.stdout.decode("utf-8", "replace"), result.stderr.decode("utf-8", "replace")
        check(result.returncode == 0 and "And a nice good bye to you too!" in out and out.endswith("exit 0\n"),
              f"the headless run did not end with the farewell (exit {result.returncode}):\n{out[-500:]}")
        check(err.startswith("chatterlode: no window:") and "chatterlode-window.so" in err, f"stderr: {err!r}")
    finally:
        desktop.close()


def cpu_ticks(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def idle_cpu(pid, seconds):
    hz = os.sysconf("SC_CLK_TCK")
    before, start = cpu_ticks(pid), time.time()
    time.sleep(seconds)
    used = (cpu_ticks(pid) - before) / hz
    return 100.0 * used / (time.time() - start)


def case_measure(args):
    desktop = Desktop()
    program = Program(desktop, args.program)
    try:
        program.resize(1600, 1200)
        program.settle(prompt_shown, what="the title screen")
        pid = program.process.pid
        print("idle CPU, title screen, cursor blinking (first 10 s): %.2f %%" % idle_cpu(pid, 8))
        time.sleep(3)
        print("idle CPU, title screen, cursor steady (after 10 s):   %.2f %%" % idle_cpu(pid, 10))
        program.key("space")
        program.settle(lambda im: not prompt_shown(im), what="the picture")
        print("idle CPU, conversation, waiting for a key:           %.2f %%" % idle_cpu(pid, 10))
        # The echo row (row 4 of the 40x25 cells) at 5x6.
        print("input to screen, 1600x1200:",
              desktop.run(args.probe, "latency", program.window, "0", str(4 * 8 * 6), "1600", "48", "40").strip())
        program.resize(1024, 768)
        time.sleep(1)
        print("input to screen, 1024x768: ",
              desktop.run(args.probe, "latency", program.window, "0", str(4 * 8 * 768 // 200), "1024",
                          str(8 * 768 // 200), "40").strip())
    finally:
        program.kill()
        desktop.close()


# The cases, one CTest test each (`--list` gives them to the build); `measure`
# is the window_measure target's, not a test.
CASES = ["title_screen", "title_screen_no_shm", "conversation", "paste", "copy_wm", "close", "destroyed", "destroyed_wm",
         "close_wm", "signals_wm", "segment", "no_programs", "server_lost", "no_module"]


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(CASES))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=CASES + ["measure"])
    parser.add_argument("--program", required=True)
    parser.add_argument("--gif-pixels", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--picture", required=True)
    args = parser.parse_args()
    try:
        globals()["case_" + args.case](args)
    except Failure as failure:
        print("FAIL:", failure, file=sys.stderr)
        return 1
    print("ok:", args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
