#!/usr/bin/python3
"""Turns the portrait's SVG into the stored image: rendered with Debian's
rsvg-convert at four times the size and averaged down (for smooth edges),
quantised to 256 colours with the text colours in their places, and written
as a GIF stream by our own encoder. The result is decoded again by PIL and
must give back the quantised pixels exactly; `ctest -R picture_stored_image`
then reads its codes with the tests' reference decoder, as the program's
decoder will.

usage: make_picture.py [--svg art/tovik.svg] [--out assets/tovik.gif]
                       [--preview preview.png] [--dither 0.45]
"""
import argparse
import io
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gif_stream  # noqa: E402
import quantise  # noqa: E402

WIDTH, HEIGHT = 320, 200
SUPERSAMPLE = 4
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def render(svg_path):
    """The SVG as (HEIGHT, WIDTH, 3) sRGB floats 0-1."""
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "big.png")
        subprocess.run(["rsvg-convert", "-w", str(WIDTH * SUPERSAMPLE), "-h", str(HEIGHT * SUPERSAMPLE),
                        "-b", "black", "-o", png, svg_path], check=True)
        big = np.asarray(Image.open(png).convert("RGB"), dtype=np.float64) / 255.0
    lin = quantise.srgb_to_linear(big)
    small = lin.reshape(HEIGHT, SUPERSAMPLE, WIDTH, SUPERSAMPLE, 3).mean(axis=(1, 3))
    return quantise.linear_to_srgb(small)


def importance(height, width):
    """Weights for the palette fit: the face and the emblem count more than
    the sky, and the rows the text blanks count less."""
    y, x = np.mgrid[0:height, 0:width]
    w = np.ones((height, width))
    face = np.exp(-(((x - 150) / 34.0) ** 2 + ((y - 112) / 46.0) ** 2))
    w += 5.0 * face
    emblem = np.exp(-(((x - 270) / 26.0) ** 2 + ((y - 100) / 30.0) ** 2))
    w += 2.0 * emblem
    w[16:64] *= 0.5
    return w


def check(stream, indexes, palette):
    header = 13 + 3 * 256
    if stream[:6] != b"GIF87a" or stream[10] != 0xF7 or stream[header] != 0x2C:
        raise SystemExit("header is not as intended")
    _, after = gif_stream.gif_code_bytes(stream, header + 10)
    if stream[after:] != b";":
        raise SystemExit("the trailer does not end the stream")
    im = Image.open(io.BytesIO(stream))
    if im.size != (WIDTH, HEIGHT) or np.asarray(im).tobytes() != indexes.tobytes():
        raise SystemExit("PIL does not give back the pixels")
    got = im.getpalette()[:768]
    if got != [c for rgb in palette for c in rgb]:
        raise SystemExit("PIL does not give back the colour table")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--svg", default=os.path.join(REPO, "art", "tovik.svg"))
    ap.add_argument("--out", default=os.path.join(REPO, "assets", "tovik.gif"))
    ap.add_argument("--preview", help="also write the quantised picture as a PNG")
    ap.add_argument("--dither", type=float, default=0.45)
    args = ap.parse_args()

    rgb = render(args.svg)
    palette = quantise.fit_palette(rgb, importance(HEIGHT, WIDTH))
    indexes = quantise.map_pixels(rgb, palette, args.dither)
    stream = gif_stream.gif_stream(WIDTH, HEIGHT, palette, indexes.reshape(-1).tolist())
    check(stream, indexes, palette)
    with open(args.out, "wb") as f:
        f.write(stream)
    if args.preview:
        im = Image.frombytes("P", (WIDTH, HEIGHT), indexes.tobytes())
        im.putpalette([c for rgb in palette for c in rgb])
        im.convert("RGB").save(args.preview)
    print("%s: %d bytes, %d colours used" % (args.out, len(stream), len(np.unique(indexes))))


if __name__ == "__main__":
    main()
