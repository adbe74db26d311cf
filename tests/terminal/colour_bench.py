#!/usr/bin/env python3
"""The picture in 256 and in 16 colours as the eye sees it: the terminal front
end and Debian's chafa at its best settings, each against the picture itself.

The source is the picture as the program shows it in 24-bit colours on a
terminal of 320x100 cells of 10x24 pixels, where each half cell is one pixel
of the PC's 320x200 screen. At 80x25 and 240x75 the program then runs with
256 colours, with 16 against xterm's palette (which the pty tells it as
xterm does, OSC 4) and with 16 against the VGA's (nothing told, as on the
Linux console); chafa gets the source picture and draws it at the same size
in cells with half blocks, over a grid of its settings (colour space, dither,
grain, with and without the 16 themed colours), of which the best counts.

Each output is read back with a small terminal model and drawn as a terminal
shows it, each half cell its colour over its square, beside the source at the
same size (area-averaged in linear light). Both are blurred as the eye blurs
them at a normal viewing distance (S-CIELAB: an opponent colour space, each
channel its own sum of Gaussians; an 8x16-pixel cell at 96 dpi seen from
60 cm, so a half cell spans 0.2 degrees), then compared in CIELAB:

- dE00: the mean CIEDE2000 between the two blurred pictures;
- hue: the hue angle error of the picture's areas (squares of a degree, each
  its blurred colours' mean) where the source's area is chromatic (C* of 8 or
  more): the mean, and the share off by more than 30 degrees.

The text over the picture is left out: the areas of its cells show the source
in every output. The renders (source, ours, chafa's best; above as shown,
below as blurred) go to OUTDIR as PNG files.

A first row at each size gives the 24-bit colours' figures: the least that
half cells of the picture's own colours can do.

usage: colour_bench.py [--ours] PROGRAM OUTDIR  (--ours: without chafa)
"""
import itertools
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bytes_per_key_bench import Model  # noqa: E402
from tmux_terminal_test import PtyProgram, picture_layout  # noqa: E402

SIZES = [(80, 25), (240, 75)]
SAMPLES = 4  # per half cell's side
HALF_CELL_DEGREES = 0.2
CHROMATIC = 8.0
HUE_OFF = 30.0
BLOCKS = {" ", "\u2580", "\u2584", "\u2588"}
CUBE = [0, 95, 135, 175, 215, 255]
XTERM_16 = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205), (0, 205, 205),
            (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0), (255, 255, 0), (92, 92, 255),
            (255, 0, 255), (0, 255, 255), (255, 255, 255)]
# The VGA's text colours in the terminal's (red-first) numbering.
VGA_16 = [(0, 0, 0), (170, 0, 0), (0, 170, 0), (170, 85, 0), (0, 0, 170), (170, 0, 170), (0, 170, 170),
          (170, 170, 170), (85, 85, 85), (255, 85, 85), (85, 255, 85), (255, 255, 85), (85, 85, 255),
          (255, 85, 255), (85, 255, 255), (255, 255, 255)]


def palette_256(basic):
    colours = list(basic)
    for i in range(216):
        colours.append((CUBE[i // 36], CUBE[i // 6 % 6], CUBE[i % 6]))
    colours += [(8 + 10 * i,) * 3 for i in range(24)]
    return colours


class Target:
    """A way of showing colours: what the program is told and what the terminal shows for each SGR colour."""

    def __init__(self, name, settings, answers, basic):
        self.name, self.settings, self.answers, self.basic = name, settings, answers, basic
        self.palette = palette_256(basic)

    def colour(self, sgr):
        if sgr is None:
            return (0, 0, 0)
        if len(sgr) == 5:  # 38;2;r;g;b
            return tuple(sgr[2:5])
        if len(sgr) == 3:  # 38;5;n
            return self.palette[sgr[2]]
        v = sgr[0]
        return self.basic[v % 10 + (8 if v >= 90 else 0)]


def osc4_answers(basic):
    return b"".join(f"\x1b]4;{n};rgb:{r:02x}{r:02x}/{g:02x}{g:02x}/{b:02x}{b:02x}\x07".encode()
                    for n, (r, g, b) in enumerate(basic))


ATTRIBUTES = b"\x1b[?62;22c"
DIRECT = Target("24-bit", {"COLORTERM": "truecolor"}, b"", XTERM_16)
TARGETS = [
    Target("256", {"TERM": "xterm-256color", "COLORTERM": ""}, b"", XTERM_16),
    Target("16 xterm", {"TERM": "xterm"}, osc4_answers(XTERM_16) + ATTRIBUTES, XTERM_16),
    Target("16 VGA", {"TERM": "xterm"}, ATTRIBUTES, VGA_16),
]


def half_cells(snapshot, target, left, top, width, height):
    """The half cells' colours (height x width x 3) and whether each shows text."""
    colours = np.zeros((height, width, 3))
    text = np.zeros((height, width), bool)
    for h in range(height):
        for x in range(width):
            char, fg, bg = snapshot[top + h // 2][left + x]
            lower = h % 2
            if char in ("\u2580", "\u2584"):
                on_fg = (char == "\u2580") != bool(lower)
                colours[h, x] = target.colour(fg if on_fg else bg)
            elif char == "\u2588":
                colours[h, x] = target.colour(fg)
            else:
                colours[h, x] = target.colour(bg)
                text[h, x] = char not in BLOCKS
    return colours, text


def run_program(program, columns, rows, settings, answers=b"", cell_pixels=(0, 0)):
    run = PtyProgram(program, columns, rows, settings=settings, cell_pixels=cell_pixels)
    try:
        if answers:
            run.read_until(lambda data: b"\x1b[c" in data, "the start-up questions")
            run.write(answers)
        run.to_picture(0.5)
        model = Model(columns, rows)
        model.feed(bytes(run.received))
        run.write(b"bye\r")
        run.wait()
        return model.snapshot()
    finally:
        run.close()


def source_picture(program):
    """The 320x200 picture in 24-bit colours, and which of its pixels are the text's cells."""
    snapshot = run_program(program, 320, 100, DIRECT.settings, cell_pixels=(10, 24))
    pixels, text = half_cells(snapshot, DIRECT, 0, 0, 320, 200)
    # A text character marks its whole graphics cell (8x8 pixels): the text's
    # run is packed from its left edge, its cells' pixels the glyphs.
    cells = text.reshape(25, 8, 40, 8).any(axis=(1, 3))
    return pixels, np.kron(cells, np.ones((8, 8), bool))


# --- Colour science -----------------------------------------------------------------------

def linear(srgb):
    v = np.asarray(srgb, float) / 255
    return np.where(v <= 0.04045, v / 12.92, ((v + 0.055) / 1.055) ** 2.4)


def to_srgb(lin):
    v = np.clip(lin, 0, 1)
    return np.round(255 * np.where(v <= 0.0031308, 12.92 * v, 1.055 * v ** (1 / 2.4) - 0.055)).astype(np.uint8)


RGB_TO_XYZ = np.array([[0.4124564, 0.3575761, 0.1804375], [0.2126729, 0.7151522, 0.0721750],
                       [0.0193339, 0.1191920, 0.9503041]])
XYZ_TO_OPPONENT = np.array([[0.279, 0.72, -0.107], [-0.449, 0.29, -0.077], [0.086, -0.59, 0.501]])
WHITE = RGB_TO_XYZ.sum(axis=1)
# S-CIELAB's filters: per opponent channel, (weight, spread in degrees) of each Gaussian.
FILTERS = [[(1.00327, 0.0500), (0.114416, 0.2250), (-0.117686, 7.0000)],
           [(0.616725, 0.0685), (0.383275, 0.8260)],
           [(0.567885, 0.0920), (0.432115, 0.6451)]]


def resample(image, height, width):
    """`image` (h x w x c, linear light) area-averaged onto height x width."""
    def weights(n_out, n_in):
        w = np.zeros((n_out, n_in))
        for o in range(n_out):
            a, b = o * n_in / n_out, (o + 1) * n_in / n_out
            for i in range(int(a), min(n_in, int(np.ceil(b)))):
                w[o, i] = min(b, i + 1) - max(a, i)
        return w / w.sum(axis=1, keepdims=True)
    wy, wx = weights(height, image.shape[0]), weights(width, image.shape[1])
    return np.einsum("yjc,xj->yxc", np.einsum("yi,ijc->yjc", wy, image), wx)


def gaussian_filter(channel, spread):
    """`channel` convolved with exp(-r^2/spread^2) (spread in samples), normalised; black outside."""
    radius = int(np.ceil(3 * spread))
    x = np.arange(-radius, radius + 1)
    kernel = np.exp(-(x / spread) ** 2)
    kernel /= kernel.sum()
    out = channel
    for axis in (0, 1):
        n = out.shape[axis] + 2 * radius
        size = 1 << int(np.ceil(np.log2(n + len(kernel))))
        spectrum = np.fft.rfft(out, size, axis=axis) * np.expand_dims(np.fft.rfft(kernel, size), 1 - axis)
        full = np.fft.irfft(spectrum, size, axis=axis)
        out = np.take(full, np.arange(radius, radius + out.shape[axis]), axis=axis)
    return out


def blurred_lab(lin):
    """A linear-light picture as the eye blurs it, in CIELAB."""
    samples_per_degree = SAMPLES / HALF_CELL_DEGREES
    opponent = lin @ (XYZ_TO_OPPONENT @ RGB_TO_XYZ).T
    filtered = np.zeros_like(opponent)
    for c, parts in enumerate(FILTERS):
        for weight, spread in parts:
            filtered[..., c] += weight * gaussian_filter(opponent[..., c], spread * samples_per_degree)
    xyz = filtered @ np.linalg.inv(XYZ_TO_OPPONENT).T
    return lab_of_xyz(xyz), xyz


def lab_of_xyz(xyz):
    t = xyz / WHITE
    f = np.where(t > (6 / 29) ** 3, np.cbrt(np.maximum(t, 0)), t / (3 * (6 / 29) ** 2) + 4 / 29)
    return np.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]), 200 * (f[..., 1] - f[..., 2])], -1)


def ciede2000(lab1, lab2):
    l1, a1, b1 = np.moveaxis(lab1, -1, 0)
    l2, a2, b2 = np.moveaxis(lab2, -1, 0)
    c_mean = (np.hypot(a1, b1) + np.hypot(a2, b2)) / 2
    g = 0.5 * (1 - np.sqrt(c_mean ** 7 / (c_mean ** 7 + 25.0 ** 7)))
    a1p, a2p = (1 + g) * a1, (1 + g) * a2
    c1p, c2p = np.hypot(a1p, b1), np.hypot(a2p, b2)
    h1p, h2p = np.degrees(np.arctan2(b1, a1p)) % 360, np.degrees(np.arctan2(b2, a2p)) % 360
    dlp, dcp = l2 - l1, c2p - c1p
    dh = h2p - h1p
    dh = np.where(dh > 180, dh - 360, np.where(dh < -180, dh + 360, dh))
    dh = np.where(c1p * c2p == 0, 0, dh)
    dhp = 2 * np.sqrt(c1p * c2p) * np.sin(np.radians(dh / 2))
    lp_mean, cp_mean = (l1 + l2) / 2, (c1p + c2p) / 2
    h_sum = h1p + h2p
    hp_mean = np.where(c1p * c2p == 0, h_sum,
                       np.where(np.abs(h1p - h2p) <= 180, h_sum / 2,
                                np.where(h_sum < 360, (h_sum + 360) / 2, (h_sum - 360) / 2)))
    t = (1 - 0.17 * np.cos(np.radians(hp_mean - 30)) + 0.24 * np.cos(np.radians(2 * hp_mean))
         + 0.32 * np.cos(np.radians(3 * hp_mean + 6)) - 0.20 * np.cos(np.radians(4 * hp_mean - 63)))
    d_theta = 30 * np.exp(-(((hp_mean - 275) / 25) ** 2))
    rc = 2 * np.sqrt(cp_mean ** 7 / (cp_mean ** 7 + 25.0 ** 7))
    sl = 1 + 0.015 * (lp_mean - 50) ** 2 / np.sqrt(20 + (lp_mean - 50) ** 2)
    sc, sh = 1 + 0.045 * cp_mean, 1 + 0.015 * cp_mean * t
    rt = -np.sin(np.radians(2 * d_theta)) * rc
    return np.sqrt((dlp / sl) ** 2 + (dcp / sc) ** 2 + (dhp / sh) ** 2 + rt * (dcp / sc) * (dhp / sh))


class Reference:
    """The source at one output size: its blurred CIELAB, its chromatic areas, the text's areas."""

    def __init__(self, source, text, width, height):
        self.height, self.width = SAMPLES * height, SAMPLES * width
        self.linear = resample(linear(source), self.height, self.width)
        self.text = resample(text[..., None].astype(float), self.height, self.width)[..., 0] > 0
        self.lab, self.xyz = blurred_lab(self.linear)
        self.chroma = np.hypot(self.lab[..., 1], self.lab[..., 2])

    def shown(self, cells, text):
        """Half cells as a terminal shows them, over the source where text is."""
        lin = np.kron(linear(cells), np.ones((SAMPLES, SAMPLES, 1)))
        masked = self.text | np.kron(text, np.ones((SAMPLES, SAMPLES), bool))
        lin[masked] = self.linear[masked]
        return lin, masked

    def measure(self, cells, text):
        lin, masked = self.shown(cells, text)
        lab, xyz = blurred_lab(lin)
        keep = ~masked
        de = ciede2000(self.lab, lab)[keep].mean()
        # An area's hue is its mean colour's: over squares of a degree, the
        # blurred colours' mean (XYZ) of each, where the text leaves most of it.
        side = int(round(SAMPLES / HALF_CELL_DEGREES))
        h, w = (self.height // side) * side, (self.width // side) * side

        def squares(a):
            return a[:h, :w].reshape(h // side, side, w // side, side, *a.shape[2:]).mean(axis=(1, 3))
        shown_lab, source_lab = lab_of_xyz(squares(xyz)), lab_of_xyz(squares(self.xyz))
        whole = squares(keep.astype(float)) > 0.5
        chromatic = whole & (np.hypot(source_lab[..., 1], source_lab[..., 2]) >= CHROMATIC)
        hue = np.degrees(np.arctan2(shown_lab[..., 2], shown_lab[..., 1]) -
                         np.arctan2(source_lab[..., 2], source_lab[..., 1]))
        hue = np.abs((hue + 180) % 360 - 180)[chromatic]
        return {"de": de, "hue": hue.mean(), "off": 100 * (hue > HUE_OFF).mean(), "linear": lin, "xyz": xyz}


def xyz_to_srgb(xyz):
    return to_srgb(xyz @ np.linalg.inv(RGB_TO_XYZ).T)


# --- chafa ----------------------------------------------------------------------------------

def chafa_settings(target):
    colours = ["240", "256"] if target.name == "256" else ["16"]
    for count, space, dither in itertools.product(colours, ["rgb", "din99d"], ["none", "ordered", "diffusion"]):
        grains = ["4x4"] if dither == "none" else ["4x4", "8x4", "2x2"]
        for grain in grains:
            yield ["-c", count, "--color-space", space, "--dither", dither, "--dither-grain", grain]


def run_chafa(image, options, target, width, rows):
    result = subprocess.run(["chafa", *options, "--work", "9", "--symbols", "vhalf", "--size", f"{width}x{rows}",
                             "--stretch", "--animate", "off", "--polite", "on", image],
                            capture_output=True, check=True, timeout=120)
    model = Model(width, rows)
    for line, row in enumerate(result.stdout.split(b"\n")[:rows]):
        model.row, model.column = line, 0
        model.feed(row)
    return half_cells(model.snapshot(), target, 0, 0, width, 2 * rows)


# --- Output ---------------------------------------------------------------------------------

def write_render(path, reference, columns):
    """Source, ours and chafa's best side by side; above as shown, below as the eye blurs them."""
    scale = max(1, 600 // reference.width)
    top = [to_srgb(reference.linear)] + [to_srgb(c["linear"]) for c in columns]
    bottom = [xyz_to_srgb(reference.xyz)] + [xyz_to_srgb(c["xyz"]) for c in columns]
    gap = np.zeros((reference.height, 4, 3), np.uint8) + 255
    rows = [np.concatenate(sum([[img, gap] for img in row], [])[:-1], axis=1) for row in (top, bottom)]
    picture = np.concatenate([rows[0], np.zeros((4, rows[0].shape[1], 3), np.uint8) + 255, rows[1]], axis=0)
    Image.fromarray(picture).resize((picture.shape[1] * scale, picture.shape[0] * scale), Image.NEAREST).save(path)


def print_row(colours, columns, rows, name, m, settings):
    print(f"  {colours:9} {columns}x{rows:<4} {name:8} {m['de']:5.2f} {m['hue']:5.1f}° {m['off']:5.1f}%  {settings}",
          flush=True)


def main():
    args = [a for a in sys.argv[1:] if a != "--ours"]
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    program, out = os.path.abspath(args[0]), args[1]
    os.makedirs(out, exist_ok=True)
    have_chafa = shutil.which("chafa") is not None and "--ours" not in sys.argv
    source, text = source_picture(program)
    folder = tempfile.mkdtemp(prefix="chatterlode-colour-bench-")
    try:
        image = os.path.join(folder, "picture.png")
        Image.fromarray(source.astype(np.uint8)).save(image)
        print("The picture as the eye sees it (S-CIELAB blur, half cell 0.2 deg): mean CIEDE2000, and the hue "
              f"error of its chromatic areas (1-degree squares, C* >= {CHROMATIC:g}): mean, share off by more than "
              f"{HUE_OFF:g} deg")
        print(f"  {'colours':9} {'size':7} {'program':8} {'dE00':>5} {'hue':>6} {'off':>6}  settings")
        for columns, rows in SIZES:
            left, top, width, height = picture_layout(columns, rows)
            reference = Reference(source, text, width, height)
            snapshot = run_program(program, columns, rows, DIRECT.settings)
            m = reference.measure(*half_cells(snapshot, DIRECT, left, top, width, height))
            print_row(DIRECT.name, columns, rows, "ours", m, "(the least that half cells give)")
            for target in TARGETS:
                snapshot = run_program(program, columns, rows, target.settings, target.answers)
                ours = reference.measure(*half_cells(snapshot, target, left, top, width, height))
                shown = [ours]
                lines = [("ours", ours, "")]
                if have_chafa:
                    best = None
                    for options in chafa_settings(target):
                        theirs = reference.measure(*run_chafa(image, options, target, width, height // 2))
                        if best is None or theirs["de"] < best[0]["de"]:
                            best = (theirs, " ".join(options))
                    shown.append(best[0])
                    lines.append(("chafa", best[0], best[1] + " --work 9 --symbols vhalf"))
                for name, m, settings in lines:
                    print_row(target.name, columns, rows, name, m, settings)
                path = os.path.join(out, f"picture_{target.name.replace(' ', '_')}_{columns}x{rows}.png")
                write_render(path, reference, shown)
        if not have_chafa:
            print("  chafa not found (tools/install_deps.sh test installs it)")
        print(f"  renders (source, ours, chafa; below as blurred): {os.path.abspath(out)}/picture_*.png")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
