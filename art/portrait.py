#!/usr/bin/python3
"""Draws the persona's portrait as an SVG: Tovik Marlune, the founder and head
of Vomel, in his office at dusk, his company's emblem on the wall.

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


def letters(x, y, h, gap):
    """VOMEL in block capitals drawn as strokes: (x, y) is the top left corner."""
    w = h * 0.78
    s = []
    # V
    s.append("M%.2f %.2f L%.2f %.2f L%.2f %.2f" % (x, y, x + w / 2, y + h, x + w, y))
    x += w + gap
    # O
    s.append("M%.2f %.2f a%.2f %.2f 0 1 0 0.01 0 Z" % (x + w / 2, y, w / 2, h / 2))
    x += w + gap
    # M
    s.append("M%.2f %.2f L%.2f %.2f L%.2f %.2f L%.2f %.2f L%.2f %.2f"
             % (x, y + h, x, y, x + w / 2, y + h * 0.62, x + w, y, x + w, y + h))
    x += w + gap
    # E
    s.append("M%.2f %.2f L%.2f %.2f L%.2f %.2f L%.2f %.2f M%.2f %.2f L%.2f %.2f"
             % (x + w, y, x, y, x, y + h, x + w, y + h, x, y + h / 2, x + w * 0.8, y + h / 2))
    x += w + gap
    # L
    s.append("M%.2f %.2f L%.2f %.2f L%.2f %.2f" % (x, y, x, y + h, x + w, y + h))
    return " ".join(s)


def svg():
    rng = random.Random(1987)
    return TEMPLATE.format(city=city(rng), far_city=far_city(rng),
                           letters=letters(247.3, 121, 7, 2.6))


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
    <radialGradient id="spot" cx="270" cy="96" r="55" gradientUnits="userSpaceOnUse">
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
      <stop offset="0" stop-color="#f2c4a0"/>
      <stop offset="0.45" stop-color="#e3a985"/>
      <stop offset="1" stop-color="#a96b4e"/>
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
    <radialGradient id="iris" cx="0.4" cy="0.4" r="0.6">
      <stop offset="0" stop-color="#6f9ab8"/>
      <stop offset="1" stop-color="#2b4a66"/>
    </radialGradient>
    <filter id="soft" x="-20%" y="-20%" width="140%" height="140%"><feGaussianBlur stdDeviation="2.2"/></filter>
    <filter id="softer" x="-30%" y="-30%" width="160%" height="160%"><feGaussianBlur stdDeviation="4"/></filter>
    <filter id="hairline" x="-10%" y="-10%" width="120%" height="120%"><feGaussianBlur stdDeviation="0.6"/></filter>
    <clipPath id="faceclip"><path id="faceshape" d="M121 92 C120 78 132 70 150 70 C168 70 180 78 179 92 L180 110 C180 126 176 136 168 144 C162 150 156 153 150 153 C144 153 138 150 132 144 C124 136 120 126 120 110 Z"/></clipPath>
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
  <!-- emblem plate -->
  <rect x="240" y="66" width="60" height="70" rx="3" fill="#1a0f0a" opacity="0.55"/>
  <circle cx="270" cy="92" r="19" fill="none" stroke="url(#gold)" stroke-width="3.2"/>
  <circle cx="270" cy="92" r="14.5" fill="#2a1a10"/>
  <path d="M258.5 83 L270 105 L281.5 83 L276 83 L270 95.5 L264 83 Z" fill="url(#gold)"/>
  <path d="M270 74.5 L271.6 78.8 L276 79 L272.5 81.6 L273.8 86 L270 83.4 L266.2 86 L267.5 81.6 L264 79 L268.4 78.8 Z" fill="#fff4c0"/>
  <path d="{letters}" fill="none" stroke="url(#gold)" stroke-width="1.7" stroke-linejoin="bevel" stroke-linecap="butt"/>
  <rect x="250" y="131.5" width="40" height="0.9" fill="#c8953c"/>

  <g transform="translate(0 3)">
  <!-- backlight glow around the figure -->
  <ellipse cx="150" cy="150" rx="80" ry="70" fill="#ffb070" opacity="0.18" filter="url(#softer)"/>

  <!-- body: jacket, shirt, tie -->
  <path d="M26 200 C30 186 44 176 70 170 C92 165 110 162 130 156 L170 156 C190 162 208 165 230 170 C256 176 270 186 274 200 Z" fill="url(#jacket)"/>
  <!-- rim light on the shoulders from the window -->
  <path d="M30 196 C36 184 48 176 70 171 C92 166 110 163 130 157" fill="none" stroke="#f0a070" stroke-width="1.4" opacity="0.55" filter="url(#hairline)"/>
  <path d="M170 157 C190 163 208 166 230 171" fill="none" stroke="#c89070" stroke-width="1" opacity="0.35" filter="url(#hairline)"/>
  <path d="M132 156 L168 156 L160 200 L140 200 Z" fill="url(#shirt)"/>
  <!-- collar -->
  <path d="M133 150 L150 168 L138 178 L128 158 Z" fill="#f6f6f8"/>
  <path d="M167 150 L150 168 L162 178 L172 158 Z" fill="#c9ced8"/>
  <path d="M150 168 L138 178" stroke="#9aa0ae" stroke-width="0.6"/>
  <path d="M150 168 L162 178" stroke="#8a90a0" stroke-width="0.6"/>
  <!-- tie knot and blade -->
  <path d="M145 167 L155 167 L153.5 177 L146.5 177 Z" fill="url(#tie)"/>
  <path d="M146.5 177 L153.5 177 L158 200 L142 200 Z" fill="url(#tie)"/>
  <g stroke="#d04a50" stroke-width="0.7" opacity="0.5">
    <line x1="145" y1="183" x2="155" y2="190"/>
    <line x1="144" y1="191" x2="156" y2="199"/>
  </g>
  <rect x="143" y="188" width="14" height="1.6" fill="url(#gold)"/>
  <!-- lapels -->
  <path d="M130 156 L122 162 L128 172 L121 176 L140 200 L146 200 L138 180 Z" fill="url(#lapel)"/>
  <path d="M170 156 L178 162 L172 172 L179 176 L160 200 L154 200 L162 180 Z" fill="#182033"/>
  <path d="M122 162 L128 172 L121 176 L140 200" fill="none" stroke="#5a6a90" stroke-width="0.7" opacity="0.8"/>
  <path d="M178 162 L172 172 L179 176 L160 200" fill="none" stroke="#3a4666" stroke-width="0.6" opacity="0.7"/>
  <!-- lapel pin and pocket square -->
  <circle cx="128" cy="183" r="1.8" fill="url(#gold)"/>
  <path d="M186 186 L197 184 L199 190 L187 191 Z" fill="#e8c066"/>
  <path d="M187 186 L190 182 L193 185 L196 181 L197 184 Z" fill="#f6dc90"/>
  <path d="M184 191 L202 189" stroke="#0e1320" stroke-width="0.9"/>

  <!-- neck -->
  <path d="M134 132 L166 132 L168 158 C160 166 140 166 132 158 Z" fill="url(#neck)"/>
  <path d="M134 140 C142 152 158 152 166 140 L166 150 C158 158 142 158 134 150 Z" fill="#6e3e2a" opacity="0.55" filter="url(#soft)"/>

  <!-- ears -->
  <path d="M122 100 C114 98 112 106 114 114 C115 121 118 125 123 124 Z" fill="#d9997a"/>
  <path d="M120 105 C117 106 117 112 119 118" fill="none" stroke="#a4644a" stroke-width="1"/>
  <path d="M178 100 C186 98 188 106 186 114 C185 121 182 125 177 124 Z" fill="#b87558"/>
  <path d="M180 105 C183 106 183 112 181 118" fill="none" stroke="#7e4630" stroke-width="1"/>

  <!-- face -->
  <use href="#faceshape" fill="url(#skin)"/>
  <g clip-path="url(#faceclip)">
    <!-- shading: shadow side, cheek warmth, jaw, under the brow -->
    <ellipse cx="184" cy="118" rx="14" ry="40" fill="#8a5038" opacity="0.55" filter="url(#softer)"/>
    <ellipse cx="135" cy="122" rx="8" ry="6" fill="#e88e7a" opacity="0.35" filter="url(#soft)"/>
    <ellipse cx="166" cy="122" rx="8" ry="6" fill="#c06a56" opacity="0.35" filter="url(#soft)"/>
    <path d="M120 128 C126 142 138 152 150 153 C162 152 174 142 180 128 L182 160 L118 160 Z" fill="#9a5a40" opacity="0.45" filter="url(#soft)"/>
    <ellipse cx="138" cy="96" rx="12" ry="4" fill="#fff0dc" opacity="0.35" filter="url(#soft)"/>
    <ellipse cx="150" cy="82" rx="18" ry="7" fill="#fbdcc0" opacity="0.4" filter="url(#soft)"/>
    <ellipse cx="137" cy="106" rx="9" ry="4" fill="#9a5e48" opacity="0.45" filter="url(#soft)"/>
    <ellipse cx="163" cy="106" rx="9" ry="4" fill="#8a4e3a" opacity="0.5" filter="url(#soft)"/>
    <!-- nose: bridge highlight, shadow side, tip, nostrils -->
    <path d="M147 104 C146 112 144 118 143 123" fill="none" stroke="#fbe0c8" stroke-width="2" opacity="0.6" filter="url(#hairline)"/>
    <path d="M155 104 C156 112 158 117 159 122" fill="none" stroke="#94563e" stroke-width="2.4" opacity="0.6" filter="url(#hairline)"/>
    <ellipse cx="150" cy="123" rx="5" ry="3.2" fill="#eab294"/>
    <ellipse cx="149" cy="122" rx="2" ry="1.2" fill="#fde2cc" opacity="0.8"/>
    <path d="M143 124 C145 127 147 126 148 125.5" fill="none" stroke="#7a3e2c" stroke-width="1.1"/>
    <path d="M157 124 C155 127 153 126 152 125.5" fill="none" stroke="#6a3424" stroke-width="1.1"/>
    <!-- smile lines -->
    <path d="M141 127 C137 131 137 136 139 139" fill="none" stroke="#a8684e" stroke-width="1" opacity="0.7" filter="url(#hairline)"/>
    <path d="M160 127 C164 131 164 136 162 139" fill="none" stroke="#8a4e38" stroke-width="1" opacity="0.7" filter="url(#hairline)"/>
    <!-- chin highlight and dimple -->
    <ellipse cx="149" cy="146" rx="6" ry="3" fill="#f4c8a8" opacity="0.5" filter="url(#soft)"/>
    <path d="M150 145 L150 148" stroke="#a8684e" stroke-width="0.8" opacity="0.6"/>
  </g>

  <!-- mouth: a confident, closed smile, one corner higher -->
  <path d="M139 134.5 C144 138.5 156 138.5 162 133" fill="none" stroke="#6a2e24" stroke-width="1.3" stroke-linecap="round"/>
  <path d="M141 135.2 C145 137.6 155 137.6 160 134.3 C156 140.5 145 140.8 141 135.2 Z" fill="#b86a5c"/>
  <path d="M144 131.8 C147 130.8 149 131.6 150 132 C151 131.6 154 130.8 157 131.6 C155 133.2 146 133.4 144 131.8 Z" fill="#a85a4c"/>
  <path d="M145 139.5 C148 140.6 153 140.6 156 139.4" fill="none" stroke="#f7caa8" stroke-width="0.8" opacity="0.7"/>

  <!-- eyes -->
  <g>
    <path d="M130 107 C133 104 141 103.5 144 106.5 C141 108.6 133 108.8 130 107 Z" fill="#f4ece4"/>
    <circle cx="137.6" cy="106.3" r="2.4" fill="url(#iris)"/>
    <circle cx="137.6" cy="106.3" r="1" fill="#10141a"/>
    <circle cx="136.7" cy="105.5" r="0.6" fill="#ffffff"/>
    <path d="M129.5 107 C133 103.2 141 102.8 144.5 106.4" fill="none" stroke="#2a1a14" stroke-width="1.2"/>
    <path d="M131 108.6 C135 109.6 140 109.4 143 108" fill="none" stroke="#a8705a" stroke-width="0.6" opacity="0.7"/>
    <path d="M156 106.5 C159 103.5 167 104 170 107 C167 108.8 159 108.6 156 106.5 Z" fill="#e0d6ce"/>
    <circle cx="162.4" cy="106.3" r="2.4" fill="url(#iris)"/>
    <circle cx="162.4" cy="106.3" r="1" fill="#10141a"/>
    <circle cx="161.5" cy="105.5" r="0.6" fill="#ffffff"/>
    <path d="M155.5 106.4 C159 102.8 167 103.2 170.5 107" fill="none" stroke="#2a1a14" stroke-width="1.2"/>
    <path d="M157 108 C160 109.4 165 109.6 169 108.6" fill="none" stroke="#8a5440" stroke-width="0.6" opacity="0.7"/>
  </g>
  <!-- eyebrows: strong, the right one raised a little -->
  <path d="M128 101 C132 97 139 96.5 145 99 L144.5 100.6 C139 98.8 133 99.4 129 102.2 Z" fill="#2e2019"/>
  <path d="M155 98.6 C161 95.2 168 95.4 172.5 99 L171.5 100.4 C167 97.6 161 97.6 155.5 100.2 Z" fill="#2a1c15"/>

  <!-- hair: swept back from a side parting, grey at the temples -->
  <path d="M119 104 C116 88 120 74 132 68 C142 63.5 158 63.5 168 67 C180 71 185 84 181 104 L178.5 104 C178 94 176 86 172 82 C164 78 150 79 140 80 C132 81 126 86 123 95 L122 104 Z" fill="url(#hair)"/>
  <path d="M122 104 L119.5 104 C118 96 118.5 90 121 85 L124 92 Z" fill="#8a8078"/>
  <path d="M178.5 104 L181 104 C182 96 181.5 90 179 85 L176.5 92 Z" fill="#6e665e"/>
  <g fill="none" stroke-linecap="round" filter="url(#hairline)">
    <path d="M136 69 C146 66 160 66 170 71" stroke="#7a5a44" stroke-width="1.2" opacity="0.7"/>
    <path d="M132 73 C142 69 156 69 168 74" stroke="#6a4e3a" stroke-width="0.9" opacity="0.6"/>
    <path d="M128 78 C138 73 152 73 166 77" stroke="#5a4230" stroke-width="0.8" opacity="0.5"/>
    <path d="M134 70 C132 73 130 77 129 82" stroke="#1a110c" stroke-width="1" opacity="0.7"/>
  </g>
  <path d="M123 95 C126 86 132 81 140 80" fill="none" stroke="#1a120d" stroke-width="1" opacity="0.6"/>
  </g>
</svg>
'''

if __name__ == "__main__":
    with open(os.path.join(HERE, "tovik.svg"), "w") as f:
        f.write(svg())
