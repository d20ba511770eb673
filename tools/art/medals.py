"""Achievement medallions, the two rings that turn behind them, the Shares overlay and the
whole-game seal. All are 512 px squares centred on the picture; the medallion fills a circle of
radius 190 so that the rings behind it (radius up to 256) show around it.

The whole-game seal leaves two places free for numbers that the certificate writes on it, in
brown gold: the best score centred at (0.505, 0.425) of the seal's size and the accuracy centred
at (0.65, 0.675).
"""
from svglib import (GOLD_STOPS, GOLD_DARK, fmt, polar, pt, lin, rad, shadow, glow, star_points, title_text,
                    text, F_ROMAN, F_TITLE, wrap)
from wheel import slot_color

S = 512
C = 256
R_MEDAL = 190


def medallion(p, face1, face2, glyph, extra_defs=()):
    d = [shadow(f"{p}sh", 8, 6, 0.5), lin(f"{p}gold", GOLD_STOPS, 0, 0, 1, 1),
         lin(f"{p}goldr", [(0, "#9a6406"), (0.4, "#e2a91e"), (0.75, "#fbe48a"), (1, "#fff6cc")],
             0, 0, 1, 1),
         rad(f"{p}face", [(0, face1), (1, face2)], cx=0.42, cy=0.36, r=0.72),
         shadow(f"{p}gs", 4, 4, 0.45)]
    d += list(extra_defs)
    b = [f'<g filter="url(#{p}sh)"><circle cx="{C}" cy="{C}" r="{R_MEDAL}" fill="url(#{p}gold)" '
         f'stroke="{GOLD_DARK}" stroke-width="3"/></g>',
         f'<circle cx="{C}" cy="{C}" r="170" fill="url(#{p}goldr)"/>',
         f'<circle cx="{C}" cy="{C}" r="160" fill="url(#{p}face)" stroke="{GOLD_DARK}" stroke-width="3"/>']
    for i in range(36):
        q = polar(C, C, 180, i * 10)
        b.append(f'<circle cx="{fmt(q[0])}" cy="{fmt(q[1])}" r="3.2" fill="#fff6c8" opacity="0.85"/>')
    b.append(f'<g filter="url(#{p}gs)">{glyph}</g>')
    b.append(f'<path d="M120,190 A150,150 0 0 1 392,190 A170,120 0 0 0 120,190 Z" fill="#ffffff" opacity="0.16"/>')
    return "".join(d), "".join(b)


def picture(name, p, face1, face2, glyph, extra_defs=()):
    d, b = medallion(p, face1, face2, glyph, extra_defs)
    return (name, wrap(S, S, d, b), S, S)


def g_level(p):
    g = [f'<polygon points="{star_points(256, 142, 46, 20)}" fill="url(#{p}gold)" stroke="{GOLD_DARK}" stroke-width="4" '
         'stroke-linejoin="round"/>']
    for y in (200, 250, 300):
        g.append(f'<polyline points="180,{y + 50} 256,{y} 332,{y + 50}" fill="none" stroke="#ffffff" '
                 'stroke-width="28" stroke-linecap="round" stroke-linejoin="round"/>')
    return "".join(g)


def g_earnings(p):
    g = []
    for i, y in enumerate((352, 310, 268, 226)):
        g.append(f'<ellipse cx="256" cy="{y + 16}" rx="96" ry="30" fill="#8a5600"/>')
        g.append(f'<rect x="160" y="{y - 16}" width="192" height="32" fill="url(#{p}gold)" stroke="#8a5600" stroke-width="3"/>')
        g.append(f'<ellipse cx="256" cy="{y - 16}" rx="96" ry="30" fill="#ffe37a" stroke="#8a5600" stroke-width="4"/>')
    g.append(f'<polygon points="{star_points(256, 210, 30, 13)}" fill="#fff6c8" stroke="#a06600" stroke-width="3"/>')
    g.append(f'<circle cx="346" cy="150" r="44" fill="url(#{p}gold)" stroke="#8a5600" stroke-width="4"/>'
             f'<polygon points="{star_points(346, 150, 22, 9)}" fill="#fff6c8" stroke="#a06600" stroke-width="2"/>')
    return "".join(g)


def g_shares(p):
    nodes = [(178, 256), (334, 172), (334, 340)]
    g = [f'<line x1="{nodes[0][0]}" y1="{nodes[0][1]}" x2="{x}" y2="{y}" stroke="#ffffff" stroke-width="22" '
         'stroke-linecap="round"/>' for x, y in nodes[1:]]
    for x, y in nodes:
        g.append(f'<circle cx="{x}" cy="{y}" r="46" fill="#ffffff"/>')
        g.append(f'<circle cx="{x}" cy="{y - 10}" r="14" fill="{slot_color(5, 0.8)}"/>')
        g.append(f'<path d="M{x - 24},{y + 26} Q{x},{y - 4} {x + 24},{y + 26} Z" fill="{slot_color(5, 0.8)}"/>')
    return "".join(g)


def g_new_testament(p):
    return (f'<rect x="243" y="92" width="26" height="120" rx="4" fill="url(#{p}gold)" stroke="{GOLD_DARK}" stroke-width="3"/>'
            f'<rect x="212" y="120" width="88" height="24" rx="4" fill="url(#{p}gold)" stroke="{GOLD_DARK}" stroke-width="3"/>'
            '<path d="M256,252 Q200,222 136,234 V366 Q200,354 256,384 Z" fill="#ffffff" stroke="#c9b68e" stroke-width="3"/>'
            '<path d="M256,252 Q312,222 376,234 V366 Q312,354 256,384 Z" fill="#f3ecdc" stroke="#c9b68e" stroke-width="3"/>'
            + "".join(f'<path d="M158,{y} Q200,{y - 8} 240,{y + 8}" stroke="#b9a98a" stroke-width="4" fill="none"/>'
                      f'<path d="M354,{y} Q312,{y - 8} 272,{y + 8}" stroke="#b9a98a" stroke-width="4" fill="none"/>'
                      for y in (270, 296, 322)))


def g_old_testament(p):
    def tablet(x):
        return (f'<path d="M{x},372 V182 A52,52 0 0 1 {x + 104},182 V372 Z" fill="#f4ecd8" stroke="#7e6e4e" stroke-width="5"/>'
                + "".join(f'<line x1="{x + 22}" y1="{y}" x2="{x + 82}" y2="{y}" stroke="#a39270" stroke-width="6" '
                          'stroke-linecap="round"/>' for y in (196, 232, 268, 304, 340)))
    return tablet(146) + tablet(262)


def g_prophets(p):
    return ('<rect x="184" y="140" width="144" height="232" fill="#fbf3de" stroke="#a8905e" stroke-width="4"/>'
            + "".join(f'<line x1="204" y1="{y}" x2="{308 if i % 3 else 280}" y2="{y}" stroke="#a39270" stroke-width="6" '
                      'stroke-linecap="round"/>' for i, y in enumerate(range(176, 350, 28)))
            + '<rect x="160" y="118" width="192" height="40" rx="20" fill="#ead9b0" stroke="#8a7040" stroke-width="4"/>'
            '<rect x="160" y="354" width="192" height="40" rx="20" fill="#ead9b0" stroke="#8a7040" stroke-width="4"/>'
            f'<circle cx="160" cy="138" r="14" fill="url(#{p}gold)"/><circle cx="352" cy="138" r="14" fill="url(#{p}gold)"/>'
            f'<circle cx="160" cy="374" r="14" fill="url(#{p}gold)"/><circle cx="352" cy="374" r="14" fill="url(#{p}gold)"/>')


def g_anything(p):
    g = [title_text(262, 350, "?", 250, fill="#ffffff", extra='stroke="#7a0a10" stroke-width="6" style="paint-order:stroke"')]
    for x, y, r in ((168, 168, 30), (350, 206, 22), (170, 330, 18), (344, 330, 26)):
        g.append(f'<polygon points="{star_points(x, y, r, r * 0.38, 4)}" fill="url(#{p}gold)"/>')
    return "".join(g)


def g_gospels(p):
    g = []
    books = [(150, 196, "#ffffff"), (204, 176, "#f3ecdc"), (258, 186, "#ffffff"), (312, 166, "#f3ecdc")]
    for x, top, col in books:
        g.append(f'<rect x="{x}" y="{top}" width="50" height="{372 - top}" rx="6" fill="{col}" stroke="#8a7a5a" stroke-width="4"/>')
        g.append(f'<rect x="{x}" y="{top + 22}" width="50" height="12" fill="url(#{p}gold)"/>')
        g.append(f'<rect x="{x}" y="{352}" width="50" height="10" fill="url(#{p}gold)"/>')
        g.append(f'<rect x="{x + 20}" y="{top + 54}" width="10" height="40" fill="{slot_color(6, 0.8)}"/>'
                 f'<rect x="{x + 11}" y="{top + 64}" width="28" height="10" fill="{slot_color(6, 0.8)}"/>')
    g.append('<rect x="136" y="372" width="240" height="14" rx="6" fill="#6a3a1a"/>')
    return "".join(g)


def g_game_seal(p):
    brown = "#8a5a12"
    g = [text(256, 160, "LUMORA", 38, F_TITLE, fill=brown, weight="900", extra='letter-spacing="3"'),
         f'<line x1="180" y1="171" x2="332" y2="171" stroke="{brown}" stroke-width="3"/>',
         text(256, 193, "BEST SCORE", 19, F_ROMAN, fill=brown, extra='letter-spacing="2"'),
         f'<line x1="150" y1="258" x2="234" y2="258" stroke="{brown}" stroke-width="3"/>',
         f'<line x1="278" y1="258" x2="362" y2="258" stroke="{brown}" stroke-width="3"/>',
         f'<polygon points="256,246 268,258 256,270 244,258" fill="{brown}"/>']
    g.append(f'<polygon points="{star_points(168, 346, 36, 15)}" fill="url(#{p}gold)" stroke="{brown}" stroke-width="3" '
             'stroke-linejoin="round"/>')
    g.append(text(333, 310, "ACCURACY", 19, F_ROMAN, fill=brown, extra='letter-spacing="2"'))
    return "".join(g)


def spinning_rings():
    d = [rad("sv", [(0, "#ffffff"), (0.6, "#dfe4ee"), (1, "#8e99b0")], cx=0.4, cy=0.3, r=0.8)]
    b = []
    for i in range(32):
        a = i * 360 / 32
        q = polar(C, C, 224, a)
        b.append(f'<ellipse cx="{fmt(q[0])}" cy="{fmt(q[1])}" rx="24" ry="32" fill="url(#sv)" stroke="#76819a" '
                 f'stroke-width="2" transform="rotate({fmt(a)} {fmt(q[0])} {fmt(q[1])})"/>')
    b.append(f'<circle cx="{C}" cy="{C}" r="200" fill="none" stroke="#c9d0de" stroke-width="10"/>')
    silver = ("images/ach-spinning.png", wrap(S, S, "".join(d), "".join(b)), S, S)

    d = [rad("ry", [(0.55, "#fff8d0"), (0.8, "#ffd23a"), (1, "#ff9d00", 0.2)], user=True, cx=C, cy=C, r=256),
         glow("gw", 6, 30)]
    b = ['<g filter="url(#gw)">']
    for i in range(24):
        a = i * 15
        p0, p1, p2 = polar(C, C, 160, a - 6), polar(C, C, 254 if i % 2 == 0 else 226, a), polar(C, C, 160, a + 6)
        b.append(f'<polygon points="{pt(p0)} {pt(p1)} {pt(p2)}" fill="url(#ry)"/>')
    b.append("</g>")
    b.append(f'<circle cx="{C}" cy="{C}" r="198" fill="none" stroke="#ffe27a" stroke-width="8"/>')
    gold_ring = ("images/ach-spinning2.png", wrap(S, S, "".join(d), "".join(b)), S, S)
    return [silver, gold_ring]


def shares_overlay():
    d = [glow("gw", 10, 30), rad("plus", [(0, "#fff6c0"), (1, "#f0a800")])]
    b = [f'<circle cx="{C}" cy="{C}" r="206" fill="none" stroke="#ffffff" stroke-width="14" opacity="0.9" filter="url(#gw)"/>',
         f'<circle cx="{C}" cy="{C}" r="168" fill="#ffffff" opacity="0.18"/>',
         '<circle cx="392" cy="120" r="58" fill="url(#plus)" stroke="#ffffff" stroke-width="8"/>',
         '<path d="M392,88 V152 M360,120 H424" stroke="#ffffff" stroke-width="16" stroke-linecap="round"/>']
    return ("images/ach-shares2.png", wrap(S, S, "".join(d), "".join(b)), S, S)


def pictures():
    out = [
        picture("images/ach-level.png", "a", "#5c8cff", "#14328f", g_level("a")),
        picture("images/ach-earnings.png", "a", "#34b07a", "#0c5a38", g_earnings("a")),
        picture("images/ach-shares.png", "a", "#ff9a5a", "#b5401a", g_shares("a")),
        picture("images_title_specific/ach-newtestament.png", "a", slot_color(2, 1.0), slot_color(2, 0.62),
                g_new_testament("a")),
        picture("images_title_specific/ach-oldtestament.png", "a", slot_color(3, 1.15), slot_color(3, 0.55),
                g_old_testament("a")),
        picture("images_title_specific/ach-theprophets.png", "a", slot_color(4, 1.2), slot_color(4, 0.55),
                g_prophets("a")),
        picture("images_title_specific/ach-anythinggoes.png", "a", slot_color(5, 1.15), slot_color(5, 0.55),
                g_anything("a")),
        picture("images_title_specific/ach-thegospels.png", "a", slot_color(6, 1.25), slot_color(6, 0.55),
                g_gospels("a")),
        picture("images_title_specific/ach-lumora1.png", "a", "#fffdf6", "#efdcb0", g_game_seal("a")),
    ]
    out += spinning_rings()
    out.append(shares_overlay())
    return out
