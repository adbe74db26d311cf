#!/usr/bin/python3
"""Draws the persona's portrait as an SVG: Tovik Marlune, the founder and head
of Quibworks, in his office at dusk, his company's emblem on the wall: a gold
ring with a star over a Q, and the name QUIBWORKS.

The picture is 320x200 and stays on the screen under the conversation. The
text rows (pixel rows 16 to 63) are blanked after the first line, so the head
and the emblem sit below row 64; above it there is only window and sky.

Run it to rewrite art/tovik.svg; tools/picture/make_picture.py turns that SVG
into the stored image.
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def city(rng):
    """Building silhouettes and lit windows behind the glass, left of the wall."""
    parts = []
    x = -4
    while x < 214:
        w = rng.randint(14, 30)
        top = rng.randint(112, 150)
        shade = rng.choice(["#1b2036", "#222843", "#191c30", "#262c48"])
        parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>' % (x, top, w, 200 - top, shade))
        if rng.random() < 0.3:
            parts.append('<rect x="%d" y="%d" width="1" height="8" fill="%s"/>' % (x + w // 2, top - 8, shade))
        for wy in range(top + 4, 200, 5):
            for wx in range(x + 2, x + w - 2, 4):
                if rng.random() < 0.42:
                    glow = rng.choice(["#ffd27a", "#ffe6a8", "#f7b860", "#fff1c8"])
                    parts.append('<rect x="%d" y="%d" width="2" height="2.2" fill="%s" opacity="%.2f"/>'
                                 % (wx, wy, glow, rng.uniform(0.45, 0.95)))
        x += w + rng.randint(-3, 2)
    return "\n    ".join(parts)


def far_city(rng):
    parts = []
    x = -2
    while x < 214:
        w = rng.randint(8, 18)
        top = rng.randint(126, 142)
        parts.append('<rect x="%d" y="%d" width="%d" height="%d"/>' % (x, top, w, 200 - top))
        x += w
    return "\n    ".join(parts)


# Letter widths, from the first stroke's middle to the last's, for letters 6
# high (I is a single stroke); whole pixels keep the upright strokes sharp.
WIDTHS = {"Q": 4, "U": 4, "I": 0, "B": 4, "W": 6, "O": 4, "R": 4, "K": 4, "S": 4}


def glyph(c, x, y, w, h):
    """One block capital as stroke path data in the box (x, y, w, h)."""
    r = h / 4  # the bowls of B and R
    if c == "Q":
        return ("M%.2f %.2f a%.2f %.2f 0 1 0 0.01 0 Z M%.2f %.2f L%.2f %.2f"
                % (x + w / 2, y, w / 2, h / 2, x + w * 0.58, y + h * 0.66, x + w + 0.35, y + h + 0.45))
    if c == "U":
        return ("M%.2f %.2f L%.2f %.2f A%.2f %.2f 0 0 0 %.2f %.2f L%.2f %.2f"
                % (x, y, x, y + h - w / 2, w / 2, w / 2, x + w, y + h - w / 2, x + w, y))
    if c == "I":
        return "M%.2f %.2f L%.2f %.2f" % (x, y, x, y + h)
    if c == "B":
        return ("M%.2f %.2f L%.2f %.2f L%.2f %.2f A%.2f %.2f 0 0 1 %.2f %.2f L%.2f %.2f "
                "M%.2f %.2f L%.2f %.2f A%.2f %.2f 0 0 1 %.2f %.2f L%.2f %.2f"
                % (x, y + h, x, y, x + w - r * 1.1, y, r * 1.1, r, x + w - r * 1.1, y + h / 2, x, y + h / 2,
                   x + w - r * 1.1, y + h / 2, x + w - r, y + h / 2, r, r, x + w - r, y + h, x, y + h))
    if c == "W":
        return ("M%.2f %.2f L%.2f %.2f L%.2f %.2f L%.2f %.2f L%.2f %.2f"
                % (x, y, x + w * 0.25, y + h, x + w / 2, y + h * 0.4, x + w * 0.75, y + h, x + w, y))
    if c == "O":
        return "M%.2f %.2f a%.2f %.2f 0 1 0 0.01 0 Z" % (x + w / 2, y, w / 2, h / 2)
    if c == "R":
        return ("M%.2f %.2f L%.2f %.2f L%.2f %.2f A%.2f %.2f 0 0 1 %.2f %.2f L%.2f %.2f M%.2f %.2f L%.2f %.2f"
                % (x, y + h, x, y, x + w - r, y, r, r, x + w - r, y + h / 2, x, y + h / 2,
                   x + w * 0.45, y + h / 2, x + w, y + h))
    if c == "K":
        return ("M%.2f %.2f L%.2f %.2f M%.2f %.2f L%.2f %.2f M%.2f %.2f L%.2f %.2f"
                % (x, y, x, y + h, x + w, y, x, y + h * 0.6, x + w * 0.32, y + h * 0.42, x + w, y + h))
    if c == "S":
        return ("M%.2f %.2f C%.2f %.2f %.2f %.2f %.2f %.2f C%.2f %.2f %.2f %.2f %.2f %.2f "
                "C%.2f %.2f %.2f %.2f %.2f %.2f"
                % (x + w, y + h * 0.14,
                   x + w * 0.7, y - h * 0.04, x - w * 0.05, y - h * 0.02, x, y + h * 0.26,
                   x + w * 0.05, y + h * 0.5, x + w, y + h * 0.46, x + w, y + h * 0.74,
                   x + w * 1.0, y + h * 1.02, x + w * 0.25, y + h * 1.04, x - w * 0.02, y + h * 0.86))
    raise ValueError(c)


def letters(word, cx, y, h, gap):
    """The word in block capitals drawn as strokes, centred on cx, its top at y."""
    total = sum(WIDTHS[c] * h / 6 for c in word) + gap * (len(word) - 1)
    x = cx - total / 2
    s = []
    for c in word:
        w = WIDTHS[c] * h / 6
        s.append(glyph(c, x, y, w, h))
        x += w + gap
    return " ".join(s)


def stripes():
    """Chalk pinstripes of the jacket, fanning out a little from the neck."""
    lines = []
    for i in range(-30, 31):
        x = 150 + i * 3.2
        lines.append('<line x1="%.1f" y1="150" x2="%.1f" y2="200"/>' % (150 + i * 2.4, x))
    return "\n    ".join(lines)


def svg():
    rng = random.Random(1987)
    return TEMPLATE.format(city=city(rng), far_city=far_city(rng), stripes=stripes(),
                           letters=letters("QUIBWORKS", 270.5, 115.5, 6, 2))


TEMPLATE = r'''<svg xmlns="http://www.w3.org/2000/svg" width="320" height="200" viewBox="0 0 320 200">
  <defs>
    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#121433"/>
      <stop offset="0.35" stop-color="#2e2755"/>
      <stop offset="0.55" stop-color="#6a3f6a"/>
      <stop offset="0.70" stop-color="#c8685a"/>
      <stop offset="0.80" stop-color="#f0a060"/>
      <stop offset="0.90" stop-color="#f8cf86"/>
    </linearGradient>
    <radialGradient id="sun" cx="60" cy="142" r="70" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#fff0c0" stop-opacity="0.85"/>
      <stop offset="0.25" stop-color="#ffc070" stop-opacity="0.45"/>
      <stop offset="1" stop-color="#ff9050" stop-opacity="0"/>
    </radialGradient>
    <linearGradient id="wood" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="#2a170e"/>
      <stop offset="0.5" stop-color="#4a2a19"/>
      <stop offset="1" stop-color="#2c180f"/>
    </linearGradient>
    <radialGradient id="spot" cx="270" cy="92" r="55" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#ffcf8a" stop-opacity="0.45"/>
      <stop offset="1" stop-color="#ffcf8a" stop-opacity="0"/>
    </radialGradient>
    <linearGradient id="gold" x1="0" y1="0" x2="0.4" y2="1">
      <stop offset="0" stop-color="#fff2b0"/>
      <stop offset="0.45" stop-color="#e2b04a"/>
      <stop offset="1" stop-color="#8a5a18"/>
    </linearGradient>
    <linearGradient id="jacket" x1="0" y1="0" x2="1" y2="0.3">
      <stop offset="0" stop-color="#34415f"/>
      <stop offset="0.45" stop-color="#1e2842"/>
      <stop offset="1" stop-color="#111727"/>
    </linearGradient>
    <linearGradient id="lapel" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="#3b4a6c"/>
      <stop offset="1" stop-color="#1a2238"/>
    </linearGradient>
    <linearGradient id="shirt" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="#f4f4f6"/>
      <stop offset="1" stop-color="#b9bfcc"/>
    </linearGradient>
    <linearGradient id="tie" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="#b02a36"/>
      <stop offset="1" stop-color="#5e1018"/>
    </linearGradient>
    <linearGradient id="skin" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="#eebd96"/>
      <stop offset="0.4" stop-color="#dca27c"/>
      <stop offset="0.75" stop-color="#c08260"/>
      <stop offset="1" stop-color="#8e5840"/>
    </linearGradient>
    <linearGradient id="neck" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="#d49a78"/>
      <stop offset="1" stop-color="#8a5238"/>
    </linearGradient>
    <linearGradient id="hair" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#5a4232"/>
      <stop offset="0.5" stop-color="#2e2019"/>
      <stop offset="1" stop-color="#1a120d"/>
    </linearGradient>
    <linearGradient id="temples" x1="117" y1="0" x2="184" y2="0" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#a49a92" stop-opacity="0.95"/>
      <stop offset="0.16" stop-color="#8c827a" stop-opacity="0.55"/>
      <stop offset="0.3" stop-color="#8c827a" stop-opacity="0"/>
      <stop offset="0.72" stop-color="#8c827a" stop-opacity="0"/>
      <stop offset="0.86" stop-color="#787068" stop-opacity="0.5"/>
      <stop offset="1" stop-color="#847a72" stop-opacity="0.9"/>
    </linearGradient>
    <radialGradient id="iris" cx="0.4" cy="0.4" r="0.6">
      <stop offset="0" stop-color="#6f9ab8"/>
      <stop offset="1" stop-color="#2b4a66"/>
    </radialGradient>
    <radialGradient id="vignette" cx="150" cy="120" r="210" gradientUnits="userSpaceOnUse">
      <stop offset="0.45" stop-color="#000000" stop-opacity="0"/>
      <stop offset="1" stop-color="#000000" stop-opacity="0.55"/>
    </radialGradient>
    <filter id="soft" x="-20%" y="-20%" width="140%" height="140%"><feGaussianBlur stdDeviation="2.2"/></filter>
    <filter id="softer" x="-30%" y="-30%" width="160%" height="160%"><feGaussianBlur stdDeviation="4"/></filter>
    <filter id="hairline" x="-10%" y="-10%" width="120%" height="120%"><feGaussianBlur stdDeviation="0.6"/></filter>
    <clipPath id="faceclip"><path id="faceshape" d="M150 71 C167 71 179 80 179.5 95 C180 106 179.5 116 177.5 124 C176 131 174 136 171 140 C166 146 161 150 156 152 C153 153.3 147 153.3 144 152 C139 150 134 146 129 140 C126 136 124 131 122.5 124 C120.5 116 120 106 120.5 95 C121 80 133 71 150 71 Z"/></clipPath>
    <clipPath id="windowclip"><rect x="0" y="0" width="212" height="200"/></clipPath>
  </defs>

  <!-- the window and the city at dusk -->
  <rect x="0" y="0" width="212" height="200" fill="url(#sky)"/>
  <rect x="0" y="0" width="212" height="200" fill="url(#sun)"/>
  <g clip-path="url(#windowclip)">
    <g fill="#3a3050" opacity="0.85">
    {far_city}
    </g>
    {city}
  </g>
  <g fill="#ffffff" opacity="0.05">
    <path d="M20 0 L44 0 L0 60 L0 27 Z"/>
    <path d="M120 0 L132 0 L40 200 L28 200 Z"/>
    <path d="M175 0 L200 0 L110 200 L85 200 Z"/>
  </g>
  <!-- window frame: top rail, mullion, sill shadow -->
  <rect x="0" y="0" width="212" height="9" fill="#1c1714"/>
  <rect x="0" y="8" width="212" height="1.2" fill="#5a4a3c"/>
  <rect x="66" y="0" width="4" height="200" fill="#1c1714"/>
  <rect x="66" y="0" width="1" height="200" fill="#4a3c30"/>
  <rect x="0" y="60" width="212" height="2.5" fill="#1c1714" opacity="0.9"/>

  <!-- the wall with the company's emblem -->
  <rect x="212" y="0" width="108" height="200" fill="url(#wood)"/>
  <g stroke="#1c0f08" stroke-width="0.8" opacity="0.8">
    <line x1="234" y1="0" x2="234" y2="200"/>
    <line x1="262" y1="0" x2="262" y2="50"/>
    <line x1="290" y1="0" x2="290" y2="200"/>
  </g>
  <rect x="212" y="0" width="3" height="200" fill="#120a06"/>
  <rect x="212" y="0" width="108" height="9" fill="#1c1714"/>
  <rect x="212" y="0" width="108" height="200" fill="url(#spot)"/>
  <!-- emblem plate: the ring, the star and the Q, the name underneath -->
  <rect x="241" y="66" width="58" height="64" rx="3" fill="#1a0f0a" opacity="0.55"/>
  <g transform="translate(270 89) scale(0.9) translate(-270 -92)">
  <circle cx="270" cy="92" r="19" fill="none" stroke="url(#gold)" stroke-width="3.2"/>
  <circle cx="270" cy="92" r="14.5" fill="#2a1a10"/>
  <path d="M270 86.5 a9 8.6 0 1 0 0.01 0 Z M270 90.5 a5 4.6 0 1 1 -0.01 0 Z" fill="url(#gold)" fill-rule="evenodd"/>
  <path d="M271.5 98.6 L275.4 97 L281 104.6 L276.6 106.4 Z" fill="url(#gold)"/>
  <path d="M270 74.5 L271.6 78.8 L276 79 L272.5 81.6 L273.8 86 L270 83.4 L266.2 86 L267.5 81.6 L264 79 L268.4 78.8 Z" fill="#fff4c0"/>
  </g>
  <path d="{letters}" fill="none" stroke="url(#gold)" stroke-width="1.1" stroke-linejoin="bevel" stroke-linecap="butt"/>
  <rect x="245" y="124.5" width="51" height="0.9" fill="#c8953c"/>

  <!-- a shelf on the wall: books and an award -->
  <rect x="236" y="158" width="84" height="4" fill="#5a3420"/>
  <rect x="236" y="161.5" width="84" height="1.2" fill="#1a0d07"/>
  <rect x="236" y="162.5" width="84" height="38" fill="#24140c" opacity="0.6"/>
  <rect x="246" y="138" width="5" height="20" fill="#6e1c22"/>
  <rect x="251.5" y="141" width="4.5" height="17" fill="#1f3a5a"/>
  <rect x="256.5" y="136" width="5.5" height="22" fill="#2a4a30"/>
  <path d="M263 158 L269 140 L273.5 141.5 L267.5 158 Z" fill="#7a5a28"/>
  <g fill="#d8b060" opacity="0.8">
    <rect x="246.6" y="141" width="3.8" height="0.8"/>
    <rect x="257.1" y="139" width="4.3" height="0.8"/>
  </g>
  <path d="M290 130 C290 140 294 144 298 145 L298 150 L293 153 L293 156 L309 156 L309 153 L304 150 L304 145 C308 144 312 140 312 130 Z" fill="url(#gold)"/>
  <path d="M290 132 C284 132 284 140 291 141" fill="none" stroke="#c8953c" stroke-width="1"/>
  <path d="M312 132 C318 132 318 140 311 141" fill="none" stroke="#a87a2c" stroke-width="1"/>
  <rect x="291" y="156" width="20" height="2.5" fill="#3a2414"/>
  <path d="M293 132 C293 139 295 142 297 143" fill="none" stroke="#fff6d0" stroke-width="1" opacity="0.7"/>

  <rect x="0" y="0" width="320" height="200" fill="url(#vignette)"/>

  <!-- backlight glow around the figure -->
  <ellipse cx="150" cy="150" rx="80" ry="70" fill="#ffb070" opacity="0.16" filter="url(#softer)"/>

  <!-- body: jacket with the shoulders' slope, shirt, tie -->
  <path d="M50 200 C54 188 62 180 82 175 C100 170 118 165 133 157 L167 157 C182 165 200 170 218 175 C238 180 246 188 250 200 Z" fill="url(#jacket)"/>
  <clipPath id="jacketclip"><path d="M50 200 C54 188 62 180 82 175 C100 170 118 165 133 157 L167 157 C182 165 200 170 218 175 C238 180 246 188 250 200 Z"/></clipPath>
  <g clip-path="url(#jacketclip)" stroke="#6878a0" stroke-width="0.35" opacity="0.45">
    {stripes}
  </g>
  <path d="M82 175.5 C92 182 98 190 100 200" fill="none" stroke="#0f1422" stroke-width="0.9" opacity="0.8"/>
  <path d="M218 175.5 C208 182 202 190 200 200" fill="none" stroke="#0a0e18" stroke-width="0.9" opacity="0.8"/>
  <path d="M54 196 C58 186 66 179 82 175.5 C100 170.5 118 165.5 133 157.5" fill="none" stroke="#f2a870" stroke-width="1.5" opacity="0.6" filter="url(#hairline)"/>
  <path d="M167 157.5 C182 165.5 200 170.5 218 175.5 C234 179.5 242 186 246 194" fill="none" stroke="#d8946c" stroke-width="1" opacity="0.35" filter="url(#hairline)"/>
  <path d="M133 157 L167 157 L161 200 L139 200 Z" fill="url(#shirt)"/>
  <!-- collar -->
  <path d="M134 151 L150 167 L139 177 L129 158 Z" fill="#f6f6f8"/>
  <path d="M166 151 L150 167 L161 177 L171 158 Z" fill="#c3c9d4"/>
  <path d="M150 167 L139 177" stroke="#9aa0ae" stroke-width="0.6"/>
  <path d="M150 167 L161 177" stroke="#868c9c" stroke-width="0.6"/>
  <!-- tie: knot, blade, gold stripes, tie bar -->
  <path d="M144.8 166 L155.2 166 L153.4 176.5 L146.6 176.5 Z" fill="url(#tie)"/>
  <path d="M146 168 L154 168" stroke="#d05058" stroke-width="0.8" opacity="0.6"/>
  <path d="M146.6 176.5 L153.4 176.5 L158.5 200 L141.5 200 Z" fill="url(#tie)"/>
  <g stroke="#e0b050" stroke-width="0.7" opacity="0.55">
    <line x1="145" y1="182" x2="156" y2="189.5"/>
    <line x1="143.5" y1="190" x2="157.5" y2="199.5"/>
  </g>
  <rect x="142.8" y="187" width="14.4" height="1.5" fill="url(#gold)"/>
  <!-- lapels -->
  <path d="M131 156.5 L122 163 L128.5 172 L121 176.5 L140 200 L146 200 L138.5 180 Z" fill="url(#lapel)"/>
  <path d="M169 156.5 L178 163 L171.5 172 L179 176.5 L160 200 L154 200 L161.5 180 Z" fill="#172034"/>
  <path d="M122 163 L128.5 172 L121 176.5 L140 200" fill="none" stroke="#6070a0" stroke-width="0.7" opacity="0.8"/>
  <path d="M178 163 L171.5 172 L179 176.5 L160 200" fill="none" stroke="#34405e" stroke-width="0.6" opacity="0.7"/>
  <!-- the emblem as a lapel pin; a folded pocket square -->
  <circle cx="172.5" cy="182" r="2" fill="url(#gold)"/>
  <circle cx="172.4" cy="181.9" r="0.95" fill="none" stroke="#5a3a10" stroke-width="0.5"/>
  <path d="M172.9 182.4 L173.9 183.5" fill="none" stroke="#5a3a10" stroke-width="0.5"/>
  <path d="M187 189.5 L189 183 L192 187 L195.5 182 L198 189 Z" fill="#f2f0ea"/>
  <path d="M192 187 L195.5 182 L198 189 Z" fill="#c8c6c0"/>
  <path d="M185 190 L201 188.5" stroke="#0b0f1a" stroke-width="1"/>

  <!-- neck -->
  <path d="M133.5 130 L166.5 130 L168 158 C160 166 140 166 132 158 Z" fill="url(#neck)"/>
  <path d="M133 136 C141 150 159 150 167 136 L167 149 C159 157 141 157 133 149 Z" fill="#6a3a26" opacity="0.6" filter="url(#soft)"/>
  <path d="M150 152 C151 155 151 158 150 160" fill="none" stroke="#b27658" stroke-width="1.2" opacity="0.5" filter="url(#hairline)"/>

  <g transform="rotate(-2.5 150 150)">
  <!-- ears -->
  <path d="M122.5 101 C114.5 98.5 112.5 106 114 114 C115 121 118 126 123.5 125 Z" fill="#d9997a"/>
  <path d="M120 105.5 C117 107 117 113 119.5 119" fill="none" stroke="#a4644a" stroke-width="1"/>
  <path d="M177.5 101 C185.5 98.5 187.5 106 186 114 C185 121 182 126 176.5 125 Z" fill="#b27256"/>
  <path d="M180 105.5 C183 107 183 113 180.5 119" fill="none" stroke="#7a4430" stroke-width="1"/>

  <!-- face -->
  <use href="#faceshape" fill="url(#skin)"/>
  <g clip-path="url(#faceclip)">
    <!-- shadow side, cheekbones, jaw, a close shave's shade, forehead light -->
    <ellipse cx="185" cy="116" rx="14" ry="42" fill="#8a5038" opacity="0.55" filter="url(#softer)"/>
    <ellipse cx="133" cy="117" rx="8" ry="4" fill="#fff0dc" opacity="0.35" filter="url(#soft)"/>
    <ellipse cx="135" cy="124" rx="7" ry="5" fill="#e88e7a" opacity="0.3" filter="url(#soft)"/>
    <ellipse cx="166" cy="124" rx="7" ry="5" fill="#b86452" opacity="0.35" filter="url(#soft)"/>
    <path d="M124 122 C128 134 134 146 142 150 L158 150 C166 146 172 134 176 122 L176 128 C174 140 166 150 150 154 C134 150 126 140 124 128 Z" fill="#7a5a58" opacity="0.28" filter="url(#soft)"/>
    <path d="M119 132 C124 142 134 152 150 154 C166 152 176 142 181 132 L184 162 L116 162 Z" fill="#8a4e36" opacity="0.5" filter="url(#soft)"/>
    <ellipse cx="150" cy="84" rx="19" ry="6" fill="#fbdcc0" opacity="0.45" filter="url(#soft)"/>
    <path d="M127 115 C131 112 137 112 141 114.5" fill="none" stroke="#ffe6cc" stroke-width="2.4" opacity="0.25" filter="url(#hairline)"/>
    <path d="M125 124 C128 131 132 135 136 137" fill="none" stroke="#9a5e44" stroke-width="3" opacity="0.3" filter="url(#soft)"/>
    <path d="M175 124 C172 131 168 135 164 137" fill="none" stroke="#7a4430" stroke-width="3.4" opacity="0.45" filter="url(#soft)"/>
    <ellipse cx="123" cy="93" rx="3" ry="7" fill="#a8664a" opacity="0.4" filter="url(#soft)"/>
    <ellipse cx="177" cy="93" rx="3" ry="7" fill="#7a4430" opacity="0.5" filter="url(#soft)"/>
    <ellipse cx="137" cy="105.5" rx="9" ry="3.6" fill="#94583f" opacity="0.5" filter="url(#soft)"/>
    <ellipse cx="163" cy="105.5" rx="9" ry="3.6" fill="#84482f" opacity="0.55" filter="url(#soft)"/>
    <!-- nose: bridge light, shadow side, tip, wings, nostrils -->
    <path d="M147.5 104 C146.5 112 145 118 144 122" fill="none" stroke="#fbe2cc" stroke-width="2" opacity="0.55" filter="url(#hairline)"/>
    <path d="M154.5 103 C155.5 111 157.5 116 158.5 121" fill="none" stroke="#8e503a" stroke-width="2.4" opacity="0.6" filter="url(#hairline)"/>
    <ellipse cx="150.5" cy="123" rx="4.2" ry="3" fill="#e8ae90"/>
    <ellipse cx="149.6" cy="122" rx="1.8" ry="1.1" fill="#fde4d0" opacity="0.8"/>
    <path d="M146.5 121.5 C144 122 143.5 125.5 146 126.2" fill="none" stroke="#9a5a42" stroke-width="0.9"/>
    <path d="M154.5 121.5 C157 122 157.5 125.5 155 126.2" fill="none" stroke="#7a402c" stroke-width="0.9"/>
    <path d="M146 126 C147.2 126.8 148.2 126.6 148.8 125.6" fill="none" stroke="#5e2c1e" stroke-width="1"/>
    <path d="M155 126 C153.8 126.8 152.8 126.6 152.2 125.6" fill="none" stroke="#522414" stroke-width="1"/>
    <ellipse cx="150.5" cy="129.5" rx="2" ry="2" fill="#b87660" opacity="0.45" filter="url(#hairline)"/>
    <!-- smile lines -->
    <path d="M142 126.5 C138.5 130 138 135 140 138.5" fill="none" stroke="#a2624a" stroke-width="1" opacity="0.7" filter="url(#hairline)"/>
    <path d="M159.5 126 C163.5 129.5 164 134 162.5 137.5" fill="none" stroke="#84482f" stroke-width="1" opacity="0.75" filter="url(#hairline)"/>
    <!-- chin: light and a faint cleft -->
    <ellipse cx="149" cy="147" rx="6" ry="2.8" fill="#f2c4a4" opacity="0.5" filter="url(#soft)"/>
    <path d="M150.3 146 L150.3 149" stroke="#a8684e" stroke-width="0.7" opacity="0.5"/>
  </g>

  <!-- mouth: a closed, confident smile, the right corner higher -->
  <path d="M140 135.2 C145 137.4 155 137.2 161.5 133.2" fill="none" stroke="#5e2a20" stroke-width="1.2" stroke-linecap="round"/>
  <path d="M142 136 C146 138.2 155 138 159.8 134.6 C156.5 140 146.5 140.6 142 136 Z" fill="#b46c5a"/>
  <path d="M146 138.6 C149 139.4 153 139.2 155.5 138.2" fill="none" stroke="#eaa890" stroke-width="0.7" opacity="0.8"/>
  <path d="M143.5 134.4 C146.5 133 149 133.6 150.5 134 C152 133.4 155 132.6 158.5 133.4 C155 135.6 147 135.8 143.5 134.4 Z" fill="#a25c4a"/>
  <path d="M161.2 133.4 C162.2 133 162.8 132.2 162.8 131.4" fill="none" stroke="#7a3e2c" stroke-width="0.7" opacity="0.8"/>
  <path d="M145 141.5 C148 142.5 153 142.5 156 141.3" fill="none" stroke="#f2c4a4" stroke-width="0.8" opacity="0.6"/>

  <!-- eyes: a little narrowed, lids and creases -->
  <clipPath id="lefteye"><path d="M130.5 107.6 C133 104.4 140.5 103.6 144.2 106.8 C141 109.2 134 109.6 130.5 107.6 Z"/></clipPath>
  <clipPath id="righteye"><path d="M155.8 106.8 C159.5 103.6 167 104.4 169.5 107.6 C166 109.6 159 109.2 155.8 106.8 Z"/></clipPath>
  <g clip-path="url(#lefteye)">
    <rect x="128" y="100" width="20" height="12" fill="#ece2d8"/>
    <circle cx="137.9" cy="106.6" r="2.7" fill="url(#iris)"/>
    <circle cx="137.9" cy="106.6" r="1.1" fill="#0e1218"/>
    <circle cx="137" cy="105.7" r="0.6" fill="#ffffff"/>
    <rect x="128" y="100" width="20" height="5.2" fill="#5a3a2e" opacity="0.35"/>
  </g>
  <g clip-path="url(#righteye)">
    <rect x="152" y="100" width="20" height="12" fill="#d8ccc2"/>
    <circle cx="162.1" cy="106.6" r="2.7" fill="url(#iris)"/>
    <circle cx="162.1" cy="106.6" r="1.1" fill="#0e1218"/>
    <circle cx="161.2" cy="105.7" r="0.6" fill="#ffffff"/>
    <rect x="152" y="100" width="20" height="5.2" fill="#4a2e24" opacity="0.4"/>
  </g>
  <path d="M130 107.6 C133 104 140.5 103.2 144.6 106.8" fill="none" stroke="#24150f" stroke-width="1.3" stroke-linecap="round"/>
  <path d="M155.4 106.8 C159.5 103.2 167 104 170 107.6" fill="none" stroke="#24150f" stroke-width="1.3" stroke-linecap="round"/>
  <path d="M131.5 104 C135 101.8 140 101.6 143.5 103.6" fill="none" stroke="#a86a50" stroke-width="0.7" opacity="0.8"/>
  <path d="M156.5 103.6 C160 101.6 165 101.8 168.5 104" fill="none" stroke="#84482f" stroke-width="0.7" opacity="0.8"/>
  <path d="M131.5 109 C135 110.6 140 110.4 143.5 108.4" fill="none" stroke="#b07860" stroke-width="0.6" opacity="0.7"/>
  <path d="M156.5 108.4 C160 110.4 165 110.6 168.5 109" fill="none" stroke="#8a5440" stroke-width="0.6" opacity="0.7"/>
  <!-- eyebrows: strong, tapering, the right one raised -->
  <path d="M128.5 101.8 C131.5 98.6 138 97 145 99.2 L144.6 101.2 C139 99.6 133.5 100.2 129.4 102.8 Z" fill="#2c1e17"/>
  <path d="M155 99.2 C161 95.8 168 95.6 172.2 99.6 L171.4 100.6 C167 98 161.5 98.2 155.6 101.2 Z" fill="#281a13"/>

  <!-- hair: swept back in a wave from a side parting, grey at the temples -->
  <clipPath id="hairclip"><path id="hairshape" d="M120.5 103.5 C118.5 93 118 84 121.5 77 C125 70.8 129.5 68.4 134 67.6 C140 65.6 146 64.7 154 64.7 C166 65.2 177 70 181 79 C183.5 86 183 95 179.6 103.5 L178.2 104 C178 98 177 93 175 89 C174 86 172 84 168 82.5 C162 80.6 154 80 147 80.4 C140 80.8 134 82 130 84.5 C127 86.5 125.5 89 125 92 C124 96 123.6 100 122 104 Z"/></clipPath>
  <use href="#hairshape" fill="url(#hair)"/>
  <g clip-path="url(#hairclip)">
    <ellipse cx="120.5" cy="99" rx="4.5" ry="9" fill="#a8a098" opacity="0.6" filter="url(#soft)"/>
    <ellipse cx="180" cy="99" rx="4.5" ry="9" fill="#847c74" opacity="0.55" filter="url(#soft)"/>
    <ellipse cx="122" cy="86" rx="4" ry="8" fill="#e8a070" opacity="0.35" filter="url(#soft)"/>
    <path d="M140 70 C148 67.6 158 67.8 165 70.4" fill="none" stroke="#c8a888" stroke-width="1.6" opacity="0.5" filter="url(#hairline)"/>
  </g>
  <g fill="none" stroke-linecap="round" filter="url(#hairline)">
    <path d="M134 71 C142 66.8 158 66.2 171 72" stroke="#9a7658" stroke-width="1.4" opacity="0.8"/>
    <path d="M136 74 C146 70 160 70 173 76" stroke="#3a2a20" stroke-width="0.8" opacity="0.6"/>
    <path d="M130 76.5 C140 71 156 70.5 170 76" stroke="#6e5240" stroke-width="1" opacity="0.65"/>
    <path d="M128 80.5 C137 75.5 153 74.5 168 79.5" stroke="#5c4232" stroke-width="0.9" opacity="0.55"/>
    <path d="M138 67.8 C148 65.8 160 66.4 168 69.4" stroke="#a08064" stroke-width="0.8" opacity="0.55"/>
    <path d="M133.5 68.5 C131 72 129.5 77 129 82.5" stroke="#140c08" stroke-width="1.1" opacity="0.75"/>
    <path d="M174 74 C177.5 79 179 86 179.5 92" stroke="#140c08" stroke-width="0.9" opacity="0.6"/>
  </g>
  </g>
</svg>
'''

if __name__ == "__main__":
    with open(os.path.join(HERE, "tovik.svg"), "w") as f:
        f.write(svg())
