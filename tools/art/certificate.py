"""The completion certificate: the full-size picture (3151 x 2401), the small one for the
certificates screen, and a filled-in sample for the tutorial.

The game writes on the picture, at fractions of its width cw and height ch, each text centred on
its x with its top one font size above its y: the player's name (0.61 cw, 0.48 ch, size
0.085 ch), the subject (0.61, 0.605, 0.03825), the date line (0.61, 0.7, 0.02), two signatures
(0.407, 0.84 and 0.78, 0.835, size 0.04) and a small device line (left side at 0.02 cw, 0.98 ch,
0.01). The seal, 0.15 cw square, is centred at (0.165 cw, 0.85 ch). The art keeps those places
clear and puts its own words between them.
"""
from svglib import (GOLD_STOPS, GOLD_DARK, fmt, polar, pt, lin, rad, star_points, text, F_ROMAN, F_NAME,
                    F_TITLE, F_SIGN, F_UI, wrap)
import medals

CW, CH = 3151, 2401
GOLD = "#e9c25a"
# Distance from a line's top to its baseline, per em, for the slot fonts used on the certificate.
ASCENT = {F_NAME: 1.03, F_ROMAN: 0.89, F_SIGN: 0.90, F_UI: 1.07}
# Texts of the tutorial's sample certificate.
SAMPLE = {"name": "Your Name", "title": "THE GOSPELS", "date": "Dated this 1st day of January, 2026",
          "sign1": "Lumora Trivia", "sign2": "Quillfen", "seal": "thegospels"}


def game_text(s, family, size_ch, x_cw, y_ch, fill, anchor="middle"):
    """A text placed as the game places it: top one font size above y."""
    size = size_ch * CH
    baseline = y_ch * CH - size + ASCENT[family] * size
    return text(x_cw * CW, baseline, s, size, family, fill=fill, anchor=anchor)


def emblem(p, cx, cy):
    """Open book in a burst of light, for the certificate's side panel."""
    b = [f'<circle cx="{cx}" cy="{cy}" r="250" fill="url(#{p}burst)"/>']
    for i in range(24):
        a = i * 15
        q0, q1, q2 = polar(cx, cy, 120, a - 2.2), polar(cx, cy, 290 if i % 2 else 240, a), polar(cx, cy, 120, a + 2.2)
        b.append(f'<polygon points="{pt(q0)} {pt(q1)} {pt(q2)}" fill="{GOLD}" opacity="0.55"/>')
    b.append(f'<g transform="translate({cx - 256} {cy - 300}) scale(1)">'
             f'<rect x="243" y="150" width="26" height="110" rx="4" fill="url(#{p}gold)" stroke="{GOLD_DARK}" stroke-width="3"/>'
             f'<rect x="214" y="178" width="84" height="24" rx="4" fill="url(#{p}gold)" stroke="{GOLD_DARK}" stroke-width="3"/>'
             '<path d="M256,300 Q180,262 96,276 V430 Q180,418 256,452 Z" fill="#fffaf0" stroke="#c9a85a" stroke-width="4"/>'
             '<path d="M256,300 Q332,262 416,276 V430 Q332,418 256,452 Z" fill="#f3ead6" stroke="#c9a85a" stroke-width="4"/>'
             + "".join(f'<path d="M122,{y} Q180,{y - 10} 236,{y + 10}" stroke="#bda77a" stroke-width="5" fill="none"/>'
                       f'<path d="M390,{y} Q332,{y - 10} 276,{y + 10}" stroke="#bda77a" stroke-width="5" fill="none"/>'
                       for y in (318, 350, 382)) + "</g>")
    return "".join(b)


def corner(x, y, sx, sy):
    """A gold flourish in a corner of the inner frame; sx, sy = +1/-1 turn it into the picture."""
    return (f'<g transform="translate({x} {y}) scale({0.75 * sx} {0.75 * sy})" fill="none" stroke="{GOLD}" stroke-width="7" '
            'stroke-linecap="round">'
            '<path d="M0,150 Q0,0 150,0"/><path d="M30,190 Q30,30 190,30" stroke-width="4"/>'
            f'<polygon points="{star_points(62, 62, 30, 10, 4)}" fill="{GOLD}" stroke="none"/>'
            '<path d="M0,240 Q40,200 40,160 M240,0 Q200,40 160,40" stroke-width="4"/></g>')


def certificate_fragment(p="c"):
    d = [rad(f"{p}bg", [(0, "#22409e"), (0.55, "#102266"), (1, "#060d36")], user=True, cx=0.61 * CW, cy=0.5 * CH,
             r=0.62 * CW),
         lin(f"{p}panel", [(0, "#0a1650"), (0.5, "#132a78"), (1, "#0a1650")], 0, 0, 0, 1),
         lin(f"{p}gold", GOLD_STOPS, 0, 0, 1, 1),
         lin(f"{p}goldh", GOLD_STOPS, 0, 0, 1, 0),
         rad(f"{p}burst", [(0, "#fff3c0", 0.5), (0.5, "#f0c040", 0.15), (1, "#f0c040", 0)]),
         rad(f"{p}glow", [(0, "#3a5ad0", 0.35), (1, "#3a5ad0", 0)])]
    b = [f'<rect width="{CW}" height="{CH}" fill="url(#{p}bg)"/>',
         f'<ellipse cx="{0.61 * CW}" cy="{0.5 * CH}" rx="1100" ry="700" fill="url(#{p}glow)"/>']
    # Faint rays behind the text column
    for i in range(36):
        a = i * 10
        q0, q1 = polar(0.61 * CW, 0.52 * CH, 1600, a - 2), polar(0.61 * CW, 0.52 * CH, 1600, a + 2)
        b.append(f'<polygon points="{fmt(0.61 * CW)},{fmt(0.52 * CH)} {pt(q0)} {pt(q1)}" fill="#ffffff" opacity="0.025"/>')
    # Frames: a thin outer line and an inner double frame; the device line sits between them at the bottom.
    b.append(f'<rect x="25" y="25" width="{CW - 50}" height="{CH - 50}" fill="none" stroke="{GOLD}" stroke-width="8"/>')
    b.append(f'<rect x="95" y="95" width="{CW - 190}" height="{2300 - 95}" fill="none" stroke="url(#{p}goldh)" stroke-width="16"/>')
    b.append(f'<rect x="125" y="125" width="{CW - 250}" height="{2270 - 125}" fill="none" stroke="{GOLD}" stroke-width="4" opacity="0.8"/>')
    for x, y, sx, sy in ((125, 125, 1, 1), (CW - 125, 125, -1, 1), (125, 2270, 1, -1), (CW - 125, 2270, -1, -1)):
        b.append(corner(x, y, sx, sy))
    # Side panel with the emblem; the seal sits on its lower part.
    b.append(f'<rect x="200" y="320" width="640" height="1740" rx="40" fill="url(#{p}panel)" stroke="{GOLD}" stroke-width="6"/>')
    b.append(f'<rect x="224" y="344" width="592" height="1692" rx="28" fill="none" stroke="{GOLD}" stroke-width="2.5" opacity="0.7"/>')
    b.append(emblem(p, 520, 640))
    b.append(text(520, 1060, "LUMORA", 118, F_TITLE, fill="url(#" + p + "gold)", weight="900", extra='letter-spacing="10"'))
    b.append(text(520, 1160, "BIBLE TRIVIA", 56, F_ROMAN, fill="#ffffff", extra='letter-spacing="8"'))
    b.append(text(520, 1236, "QUIZ GAME", 56, F_ROMAN, fill="#ffffff", extra='letter-spacing="8"'))
    b.append(f'<line x1="330" y1="1320" x2="710" y2="1320" stroke="{GOLD}" stroke-width="4"/>')
    b.append(f'<polygon points="{star_points(520, 1320, 30, 10, 4)}" fill="{GOLD}"/>')
    b.append(text(520, 1430, "Spin · Answer · Learn", 44, F_ROMAN, fill=GOLD, extra='letter-spacing="2"'))
    # Heading
    b.append(text(0.61 * CW, 430, "CERTIFICATE", 200, F_ROMAN, fill="url(#" + p + "gold)", extra='letter-spacing="34"'))
    b.append(text(0.61 * CW, 600, "of Completion", 130, F_NAME, fill="#ffffff"))
    b.append(f'<line x1="{0.61 * CW - 560}" y1="680" x2="{0.61 * CW - 60}" y2="680" stroke="{GOLD}" stroke-width="4"/>')
    b.append(f'<line x1="{0.61 * CW + 60}" y1="680" x2="{0.61 * CW + 560}" y2="680" stroke="{GOLD}" stroke-width="4"/>')
    b.append(f'<polygon points="{star_points(0.61 * CW, 680, 34, 12, 4)}" fill="{GOLD}"/>')
    # Words between the game's texts
    b.append(text(0.61 * CW, 810, "This certifies that", 62, F_ROMAN, fill="#dfe6ff", extra='letter-spacing="3"'))
    b.append(text(0.61 * CW, 1300, "has successfully completed", 56, F_ROMAN, fill="#dfe6ff", extra='letter-spacing="3"'))
    b.append(text(0.61 * CW, 1560, "in the Lumora Bible Trivia Quiz Game", 54, F_ROMAN, fill="#dfe6ff",
                  extra='letter-spacing="3"'))
    # Signature lines and captions
    for cx, caption in ((0.407 * CW, "Author of the Questions"), (0.78 * CW, "For Quillfen")):
        b.append(f'<line x1="{fmt(cx - 330)}" y1="2068" x2="{fmt(cx + 330)}" y2="2068" stroke="{GOLD}" stroke-width="4"/>')
        b.append(text(cx, 2132, caption, 46, F_ROMAN, fill=GOLD, extra='letter-spacing="3"'))
    return "".join(d), "".join(b)


def seal_fragment(suffix, p):
    """The seal as the game lays it: the medallion in front of the silver ring, 0.15 cw square."""
    ring = medals.spinning_rings()[0][1]
    medal = [m for m in medals.pictures() if m[0].endswith(f"ach-{suffix}.png")][0][1]
    s = 0.15 * CW
    x, y = 0.165 * CW - s / 2, 0.85 * CH - s / 2

    def inner(svg, q):
        body = svg.split("</defs>", 1)[1].rsplit("</svg>", 1)[0]
        defs = svg.split("<defs>", 1)[1].split("</defs>", 1)[0]
        # Keep ids apart from the certificate's own
        for token in ('id="', 'url(#'):
            defs = defs.replace(token, token + q)
            body = body.replace(token, token + q)
        return defs, body
    d1, b1 = inner(ring, p + "r")
    d2, b2 = inner(medal, p + "m")
    sc = s / medals.S
    return d1 + d2, f'<g transform="translate({fmt(x)} {fmt(y)}) scale({sc:.5f})">{b1}{b2}</g>'


def sample_fragment():
    d, b = certificate_fragment("c")
    d2, b2 = seal_fragment(SAMPLE["seal"], "s")
    texts = [game_text(SAMPLE["name"], F_NAME, 0.085, 0.61, 0.48, "#ffff00"),
             game_text(SAMPLE["title"], F_ROMAN, 0.03825, 0.61, 0.605, "#ffff00"),
             game_text(SAMPLE["date"], F_ROMAN, 0.02, 0.61, 0.7, "#ffffff"),
             game_text(SAMPLE["sign1"], F_SIGN, 0.04, 0.407, 0.84, "#ffffff"),
             game_text(SAMPLE["sign2"], F_SIGN, 0.04, 0.78, 0.835, "#ffffff")]
    return d + d2, b + b2 + "".join(texts)


def pictures():
    d, b = certificate_fragment()
    svg = wrap(CW, CH, d, b)
    sd, sb = sample_fragment()
    return [("images_title_specific/certificate_big.jpg", svg, CW, CH),
            ("images_title_specific/certificate_small.jpg", svg.replace(f'width="{CW}" height="{CH}" viewBox',
                                                                        'width="1050" height="800" viewBox', 1), 1050, 800),
            ("images_title_specific/certificate_yourname.jpg",
             wrap(1050, 800, sd, sb, CW, CH), 1050, 800)]
