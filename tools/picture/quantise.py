"""Our colour quantiser: a true-colour picture to 256 palette indexes.

Four entries are fixed because the conversation draws its text with them:
0 behind every glyph and in the blanked rows, 9 the greeting, 7 the typed line
and 8 the reply. The other 252 are fitted to the picture by weighted k-means
in the OKLab space (so the distance follows what the eye sees), seeded by a
median cut. Every entry is snapped to what the VGA's 6-bit colour registers
can show (the program drops the two low bits), so no two entries look alike
on the screen. Pixels are then mapped with a light error diffusion.
"""
import numpy as np

# Index: (r, g, b) in 6-bit register levels.
RESERVED = {
    0: (0, 0, 0),        # black: behind the text and the blanked rows
    7: (48, 48, 48),     # light grey: the typed line
    8: (63, 52, 20),     # warm gold: the reply
    9: (24, 50, 63),     # bright sky blue: the greeting
}


def level_to_byte(level):
    """A 6-bit register level as the 8-bit table value whose top six bits are
    that level, spread over the whole 0-255 range."""
    return (level << 2) | (level >> 4)


def srgb_to_linear(c):
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def linear_to_srgb(c):
    c = np.clip(c, 0.0, 1.0)
    return np.where(c <= 0.0031308, c * 12.92, 1.055 * c ** (1 / 2.4) - 0.055)


def to_oklab(rgb):
    """rgb: (..., 3) sRGB floats 0-1."""
    lin = srgb_to_linear(rgb)
    m1 = np.array([[0.4122214708, 0.5363325363, 0.0514459929],
                   [0.2119034982, 0.6806995451, 0.1073969566],
                   [0.0883024619, 0.2817188376, 0.6299787005]])
    m2 = np.array([[0.2104542553, 0.7936177850, -0.0040720468],
                   [1.9779984951, -2.4285922050, 0.4505937099],
                   [0.0259040371, 0.7827717662, -0.8086757660]])
    lms = np.cbrt(lin @ m1.T)
    return lms @ m2.T


def from_oklab(lab):
    m2i = np.array([[1.0, 0.3963377774, 0.2158037573],
                    [1.0, -0.1055613458, -0.0638541728],
                    [1.0, -0.0894841775, -1.2914855480]])
    m1i = np.array([[4.0767416621, -3.3077115913, 0.2309699292],
                    [-1.2684380046, 2.6097574011, -0.3413193965],
                    [-0.0041960863, -0.7034186147, 1.7076147010]])
    lms = (lab @ m2i.T) ** 3
    return linear_to_srgb(lms @ m1i.T)


def snap_to_levels(rgb):
    """sRGB floats to 6-bit register levels (ints 0-63)."""
    return np.clip(np.rint(np.clip(rgb, 0, 1) * 63), 0, 63).astype(np.int64)


def levels_to_srgb(levels):
    return np.vectorize(level_to_byte)(levels).astype(np.float64) / 255.0


def _median_cut(lab, weight, boxes):
    groups = [np.arange(len(lab))]
    while len(groups) < boxes:
        best, best_score = None, -1.0
        for i, g in enumerate(groups):
            if len(g) < 2:
                continue
            w = weight[g]
            mean = (lab[g] * w[:, None]).sum(0) / w.sum()
            score = (((lab[g] - mean) ** 2).sum(1) * w).sum()
            if score > best_score:
                best, best_score = i, score
        if best is None:
            break
        g = groups.pop(best)
        axis = np.argmax(lab[g].max(0) - lab[g].min(0))
        order = g[np.argsort(lab[g, axis], kind="stable")]
        cum = np.cumsum(weight[order])
        cut = int(np.searchsorted(cum, cum[-1] / 2))
        cut = min(max(cut, 1), len(order) - 1)
        groups += [order[:cut], order[cut:]]
    return np.array([(lab[g] * weight[g][:, None]).sum(0) / weight[g].sum() for g in groups])


def _nearest(lab, centres):
    d = (lab[:, None, :] - centres[None, :, :]) ** 2
    return d.sum(2).argmin(1)


def fit_palette(rgb, weight=None, iterations=12):
    """rgb: (h, w, 3) sRGB floats 0-1; weight: (h, w) importance or None.
    Gives 256 (r, g, b) 8-bit triples with RESERVED in place."""
    pixels = rgb.reshape(-1, 3)
    lab = to_oklab(pixels)
    weight = np.ones(len(lab)) if weight is None else weight.reshape(-1).astype(np.float64)
    free = [i for i in range(256) if i not in RESERVED]
    fixed_levels = np.array([RESERVED[i] for i in sorted(RESERVED)])
    fixed_lab = to_oklab(levels_to_srgb(fixed_levels))
    centres = _median_cut(lab, weight, len(free))
    for _ in range(iterations):
        allc = np.vstack([fixed_lab, centres])
        owner = _nearest(lab, allc) - len(fixed_lab)
        for k in range(len(centres)):
            mine = owner == k
            if mine.any():
                w = weight[mine]
                centres[k] = (lab[mine] * w[:, None]).sum(0) / w.sum()
    # Snap to register levels; an entry that lands on a colour already taken
    # moves to the pixel that the table serves worst.
    taken = {tuple(v) for v in fixed_levels}
    levels = []
    for c in centres:
        lv = tuple(snap_to_levels(from_oklab(c[None, :]))[0])
        levels.append(lv)
    out_levels = []
    for lv in levels:
        if lv in taken:
            allc = np.vstack([to_oklab(levels_to_srgb(np.array(sorted(taken))))])
            err = ((lab - allc[_nearest(lab, allc)]) ** 2).sum(1) * weight
            for idx in np.argsort(err)[::-1]:
                cand = tuple(snap_to_levels(pixels[idx][None, :])[0])
                if cand not in taken:
                    lv = cand
                    break
        taken.add(lv)
        out_levels.append(lv)
    palette = [None] * 256
    for i, lv in RESERVED.items():
        palette[i] = tuple(level_to_byte(v) for v in lv)
    for i, lv in zip(free, out_levels):
        palette[i] = tuple(level_to_byte(int(v)) for v in lv)
    return palette


def map_pixels(rgb, palette, dither=0.5):
    """Palette indexes for rgb (h, w, 3) sRGB floats, with Floyd-Steinberg error
    diffusion in OKLab scaled by `dither` (0 turns it off), serpentine."""
    h, w, _ = rgb.shape
    pal_rgb = np.array(palette, dtype=np.float64) / 255.0
    pal_lab = to_oklab(pal_rgb)
    lab = to_oklab(rgb).copy()
    out = np.zeros((h, w), dtype=np.uint8)
    if dither == 0:
        return _nearest(lab.reshape(-1, 3), pal_lab).reshape(h, w).astype(np.uint8)
    for y in range(h):
        xs = range(w) if y % 2 == 0 else range(w - 1, -1, -1)
        step = 1 if y % 2 == 0 else -1
        row = lab[y]
        for x in xs:
            v = row[x]
            k = int(((pal_lab - v) ** 2).sum(1).argmin())
            out[y, x] = k
            err = (v - pal_lab[k]) * dither
            nx = x + step
            if 0 <= nx < w:
                row[nx] += err * (7 / 16)
            if y + 1 < h:
                below = lab[y + 1]
                if 0 <= x - step < w:
                    below[x - step] += err * (3 / 16)
                below[x] += err * (5 / 16)
                if 0 <= nx < w:
                    below[nx] += err * (1 / 16)
    return out
