"""Our GIF encoder and quantiser (tools/picture/) on small fixtures: PIL must
read back exactly what was encoded, the codes must keep the promises made to
the program's decoder, and the colour table must keep the text colours.

The codes are read by the tests' one reference decoder, through
`picture_check codes`, whose path CTest gives in PICTURE_CHECK."""
import io
import os
import random
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "picture"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import gif_stream  # noqa: E402
import quantise  # noqa: E402
from harness import picture_layout  # noqa: E402

GREY = [(i, i, i) for i in range(256)]
# Where a stream with a 256-colour table and no extension block has its image data.
IMAGE_DATA_AT = picture_layout()["kImageDataAt"]


class CodeReport:
    """What the reference decoder met in a run of code bytes, and its pixels."""

    def __init__(self, lines, pixels):
        facts = dict(line.split(" ", 1) for line in lines.splitlines())
        self.ending = facts["ending"]
        self.highest_next_free = int(facts["highest_next_free"])
        self.code_above_next_free = facts["code_above_next_free"] == "1"
        self.clear_early = facts["clear_early"] == "1"
        self.pixels = pixels


def read_codes(code_bytes, min_code_size=8):
    checker = os.environ.get("PICTURE_CHECK")
    if not checker:
        raise unittest.SkipTest("PICTURE_CHECK names no picture_check (run through ctest)")
    with tempfile.TemporaryDirectory() as folder:
        codes = os.path.join(folder, "codes")
        pixels = os.path.join(folder, "pixels")
        with open(codes, "wb") as f:
            f.write(code_bytes)
        out = subprocess.run([checker, "codes", str(min_code_size), codes, pixels], check=True,
                             capture_output=True, text=True).stdout
        with open(pixels, "rb") as f:
            return CodeReport(out, f.read())


def noise(n, seed=1, colours=256):
    rng = random.Random(seed)
    return [rng.randrange(colours) for _ in range(n)]


class EncoderTest(unittest.TestCase):
    FIXTURES = {
        # name: (width, height, pixels)
        "one pixel": (1, 1, [200]),
        "flat": (320, 200, [5] * 64000),  # long strings, no clear needed
        "noise": (320, 200, noise(64000)),  # every width, many clears
        "bands": (320, 200, [(i // 320) % 256 for i in range(64000)]),
        "more than 64 KiB": (400, 200, noise(80000, seed=2, colours=4)),
    }

    def test_fixtures_read_back_and_keep_the_decoder_rules(self):
        for name, (w, h, pixels) in self.FIXTURES.items():
            with self.subTest(name):
                stream = gif_stream.gif_stream(w, h, GREY, pixels)
                image = Image.open(io.BytesIO(stream))
                self.assertEqual(image.size, (w, h))
                self.assertEqual(list(image.getdata()), pixels)
                codes, after = gif_stream.gif_code_bytes(stream, IMAGE_DATA_AT)
                self.assertEqual(stream[after:], b";")
                report = read_codes(codes)
                self.assertEqual(report.ending, "end code")
                self.assertEqual(bytes(report.pixels), bytes(pixels))
                self.assertFalse(report.code_above_next_free)
                self.assertLessEqual(report.highest_next_free, 4095)
                self.assertFalse(report.clear_early, "a clear before the next free entry reached 4095")

    def test_clear_comes_exactly_when_the_next_free_entry_reaches_4095(self):
        _, codes = gif_stream.lzw_encode(noise(64000, seed=3))
        next_free, first, clears = 258, True, 0
        for i, (code, width) in enumerate(codes):
            if code == 256:
                if i:
                    self.assertEqual(next_free, 4095)
                    self.assertEqual(width, 12)
                    clears += 1
                next_free, first = 258, True
                continue
            self.assertLess(next_free, 4095, "a code after the table reached 4095")
            if code == 257:
                break
            if not first:
                next_free += 1
            first = False
        self.assertGreater(clears, 5)

    def test_end_code_is_never_on_the_last_bit(self):
        # The program's reader holds back a code that ends on the data's last
        # bit; whatever the length, the end code must still be read.
        on_boundary = 0
        for n in range(1, 120):
            pixels = noise(n, seed=n)
            data, codes = gif_stream.lzw_encode(pixels)
            bits = sum(width for _, width in codes)
            on_boundary += bits % 8 == 0
            report = read_codes(data)
            self.assertEqual((report.ending, bytes(report.pixels)), ("end code", bytes(pixels)), n)
        self.assertGreater(on_boundary, 0, "no case ended on a byte boundary")

    def test_sub_blocks_are_full_but_the_last(self):
        stream = gif_stream.gif_stream(320, 200, GREY, noise(64000))
        pos, lengths = IMAGE_DATA_AT + 1, []
        while stream[pos]:
            lengths.append(stream[pos])
            pos += 1 + stream[pos]
        self.assertTrue(all(n == 255 for n in lengths[:-1]))
        self.assertTrue(1 <= lengths[-1] <= 255)

    def test_bad_input_is_refused(self):
        cases = [
            (2, 2, GREY, [0, 1, 2]),          # too few pixels
            (1, 1, GREY[:255], [0]),          # short table
            (1, 1, GREY, [256]),              # index beyond the table
        ]
        for w, h, palette, pixels in cases:
            with self.subTest(pixels=pixels, colours=len(palette)):
                with self.assertRaises(ValueError):
                    gif_stream.gif_stream(w, h, palette, pixels)


class QuantiserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A small picture: a smooth two-way gradient with a black and a white patch.
        y, x = np.mgrid[0:40, 0:64]
        rgb = np.stack([x / 63.0, y / 39.0, 0.5 + 0.4 * np.sin(x / 9.0)], axis=2)
        rgb[0:8, 0:8] = 0.0
        rgb[0:8, 56:64] = 1.0
        cls.rgb = rgb
        cls.palette = quantise.fit_palette(rgb)

    def test_text_colours_in_their_places(self):
        for index, levels in quantise.RESERVED.items():
            self.assertEqual([v >> 2 for v in self.palette[index]], list(levels), index)
        self.assertEqual(self.palette[0], (0, 0, 0))

    def test_256_colours_distinct_in_the_6_bit_registers(self):
        self.assertEqual(len(self.palette), 256)
        self.assertEqual(len({tuple(v >> 2 for v in c) for c in self.palette}), 256)

    def test_mapping_stays_close_with_and_without_dither(self):
        pal = np.array(self.palette) / 255.0
        for dither in (0.0, 0.45):
            with self.subTest(dither=dither):
                indexes = quantise.map_pixels(self.rgb, self.palette, dither)
                self.assertEqual(indexes.shape, (40, 64))
                self.assertTrue((indexes[0:8, 0:8] == 0).all(), "black does not map to index 0")
                err = np.abs(pal[indexes] - self.rgb).mean()
                self.assertLess(err, 0.03)


if __name__ == "__main__":
    unittest.main()
