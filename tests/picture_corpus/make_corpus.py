#!/usr/bin/python3
"""Writes the GIF files that the picture decoder is compared with giflib on,
made by two other encoders: ImageMagick's convert and Pillow.

Photo-like images (fractal plasma, gradients with noise, dithered), flat
drawings, 2 to 256 colours, sizes from 16x16 to past the 65,536 pixels of the
framebuffer, some with extension blocks (comment, graphic control, loop)
ahead of the image whose bytes hold no 0x2C. Usage: make_corpus.py OUTDIR
"""
import os
import random
import subprocess
import sys

from PIL import Image, ImageDraw

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
made = []


def path(name):
    p = os.path.join(out, name)
    made.append(p)
    return p


def convert(name, *args):
    subprocess.run(["convert", *args, path(name)], check=True)


# --- ImageMagick -------------------------------------------------------------------
for colours in (2, 16, 256):
    convert(f"im-plasma-320x200-{colours}.gif", "-seed", "7", "-size", "320x200", "plasma:fractal",
            "-colors", str(colours), "-interlace", "none")
convert("im-plasma-640x480-256-nodither.gif", "-seed", "3", "-size", "640x480", "plasma:fractal",
        "+dither", "-colors", "256")
convert("im-gradient-100x37-64.gif", "-size", "100x37", "gradient:navy-orange", "-colors", "64")
convert("im-gradient-1000x300-256.gif", "-size", "1000x300", "gradient:white-firebrick",
        "-attenuate", "0.4", "+noise", "Gaussian", "-colors", "256")
convert("im-drawing-320x200-8.gif", "-size", "320x200", "xc:lightblue", "-fill", "red",
        "-draw", "circle 160 100 160 40", "-fill", "darkgreen", "-draw", "rectangle 10 150 310 190",
        "-fill", "yellow", "-draw", "polygon 20 20 80 30 40 90", "-colors", "8")
convert("im-drawing-400x300-4-comment.gif", "-size", "400x300", "xc:white", "-fill", "black",
        "-draw", "rectangle 50 50 350 250", "-fill", "gray", "-draw", "circle 200 150 200 100",
        "-colors", "4", "-comment", "a drawing with a comment ahead of the image")
convert("im-tiny-16x16-2.gif", "-size", "16x16", "pattern:checkerboard", "-colors", "2")
convert("im-plasma-320x200-256-delay.gif", "-seed", "11", "-size", "320x200", "plasma:fractal",
        "-colors", "256", "-delay", "7", "-comment", "with a graphic control block too")

# --- Pillow -------------------------------------------------------------------------
rng = random.Random(5)


def photo_like(w, h, noise):
    img = Image.new("RGB", (w, h))
    px = img.load()
    for y in range(h):
        for x in range(w):
            r = int(128 + 100 * ((x / w) - 0.5) + rng.uniform(-noise, noise))
            g = int(90 + 120 * (y / h) + rng.uniform(-noise, noise))
            b = int(60 + 80 * (((x + y) % 97) / 97) + rng.uniform(-noise, noise))
            px[x, y] = (max(0, min(255, r)), max(0, min(255, g)), max(0, min(255, b)))
    return img


def drawing(w, h, colours):
    img = Image.new("P", (w, h), 0)
    palette = []
    for i in range(colours):
        palette += [rng.randrange(256), rng.randrange(256), rng.randrange(256)]
    img.putpalette(palette)
    d = ImageDraw.Draw(img)
    for _ in range(40):
        x0, y0 = rng.randrange(w), rng.randrange(h)
        x1, y1 = x0 + rng.randrange(5, w // 2), y0 + rng.randrange(5, h // 2)
        c = rng.randrange(colours)
        if rng.random() < 0.5:
            d.rectangle([x0, y0, x1, y1], fill=c)
        else:
            d.ellipse([x0, y0, x1, y1], fill=c)
    return img


# Pillow interlaces unless told not to; both kinds are here.
photo_like(320, 200, 12).quantize(256, dither=Image.Dither.FLOYDSTEINBERG).save(
    path("pil-photo-320x200-256.gif"), interlace=False)
photo_like(257, 131, 30).quantize(32).save(path("pil-photo-257x131-32-interlaced.gif"))
photo_like(500, 400, 6).quantize(256).save(path("pil-photo-500x400-256.gif"), interlace=False)
drawing(320, 200, 16).save(path("pil-drawing-320x200-16.gif"), interlace=False)
drawing(640, 400, 4).save(path("pil-drawing-640x400-4-comment.gif"), comment=b"flat shapes", interlace=False)
drawing(1200, 900, 128).save(path("pil-drawing-1200x900-128-interlaced.gif"))
drawing(33, 17, 2).save(path("pil-drawing-33x17-2.gif"), interlace=False)
drawing(320, 200, 256).save(path("pil-drawing-320x200-256-loop.gif"), loop=0, duration=120, interlace=False)

print(f"{len(made)} GIF files in {out}")
