"""The prize wheel: wedges, lights, wedge texts, hub with pointer, and the two stands.

All wheel pictures share one scale: 1080 px stand for the screen width W, and the wheel's
centre is the centre of each square picture. The pointer is part of the hub and points
straight up. The game turns the wheel by its rotation value, clockwise for growing values
(screen coordinates, y down); with the rotation taken modulo 360, wedge k (slot k) must be
under the pointer for rotations from 60k up to 60k + 60 degrees, wedge 6 from 0 up to 60.
A wedge whose centre is drawn at angle c (clockwise from up) reaches the pointer after a
rotation of 360 - c, so slot k is drawn centred at -30 - 60k degrees: slot 1 on the left,
slot 2 lower left, slot 3 lower right, slot 4 on the right, slot 5 upper right and
slot 6 upper left.
"""
from svglib import (GOLD_STOPS, GOLD_DARK, fmt, polar, lin, rad, shadow, blur, wedge, title_text,
                    star_points, wrap)

SIZE = 1080          # W x W picture
C = SIZE / 2
R_WEDGE = 486        # 0.45 W: edge of the coloured wedges (and of the wedge-text picture)
R_RIM = 534          # outer edge of the rim
R_LIGHTS = 511       # centre line of the ring of lights

# Slot colours, red, green, blue of 255, slot order (the game's colorsInWheel).
COLORS_IN_WHEEL = [232, 150, 27, 243, 231, 48, 91, 178, 88, 69, 123, 191, 229, 42, 52, 167, 71, 149]
LABELS = ["3 Gold", "New Testament", "Old Testament", "The Prophets", "Anything Goes", "The Gospels"]


def slot_color(slot, scale=1.0):
    r, g, b = COLORS_IN_WHEEL[3 * (slot - 1):3 * slot]
    r, g, b = (max(0, min(255, round(v * scale))) for v in (r, g, b))
    return f"#{r:02x}{g:02x}{b:02x}"


def slot_center_angle(slot):
    """Angle (clockwise from up) at which the middle of the slot's wedge is drawn."""
    return (-30 - 60 * slot) % 360


def slot_under_pointer(rotation):
    """Which slot the rule of the landing puts under the pointer for a wheel rotation."""
    k = int((rotation % 360) // 60)
    return 6 if k == 0 else k


def wheel_fragment(p="w"):
    d = [shadow(f"{p}sh", 10, 8, 0.55),
         rad(f"{p}rim", [(0, "#2a3f9a"), (0.86, "#1a2a72"), (0.93, "#101a52"), (1, "#070d33")], user=True,
             cx=C, cy=C, r=R_RIM),
         rad(f"{p}shade", [(0, "#ffffff", 0.28), (0.45, "#ffffff", 0.05), (0.8, "#000000", 0.0),
                           (1, "#000000", 0.28)], user=True, cx=C, cy=C, r=R_WEDGE),
         lin(f"{p}gold", GOLD_STOPS, 0, 0, 1, 1)]
    b = [f'<g filter="url(#{p}sh)"><circle cx="{C}" cy="{C}" r="{R_RIM}" fill="url(#{p}rim)"/></g>',
         f'<circle cx="{C}" cy="{C}" r="{R_RIM - 3}" fill="none" stroke="url(#{p}gold)" stroke-width="6"/>']
    for slot in range(1, 7):
        c = slot_center_angle(slot)
        b.append(f'<path d="{wedge(C, C, R_WEDGE + 1, c - 30, c + 30)}" fill="{slot_color(slot)}"/>')
        # A lighter band along the wedge's outer edge
        b.append(f'<path d="{wedge(C, C, R_WEDGE, c - 30, c + 30, R_WEDGE - 26)}" '
                 f'fill="{slot_color(slot, 1.12)}" opacity="0.55"/>')
    b.append(f'<circle cx="{C}" cy="{C}" r="{R_WEDGE}" fill="url(#{p}shade)"/>')
    for i in range(6):
        a = 60 * i
        p0, p1 = polar(C, C, 70, a), polar(C, C, R_WEDGE, a)
        b.append(f'<line x1="{fmt(p0[0])}" y1="{fmt(p0[1])}" x2="{fmt(p1[0])}" y2="{fmt(p1[1])}" '
                 f'stroke="{GOLD_DARK}" stroke-width="11" stroke-linecap="round" opacity="0.6"/>')
        b.append(f'<line x1="{fmt(p0[0])}" y1="{fmt(p0[1])}" x2="{fmt(p1[0])}" y2="{fmt(p1[1])}" '
                 f'stroke="#ffe58a" stroke-width="5" stroke-linecap="round"/>')
    b.append(f'<circle cx="{C}" cy="{C}" r="{R_WEDGE + 2}" fill="none" stroke="url(#{p}gold)" stroke-width="9"/>')
    for i in range(6):
        q = polar(C, C, R_WEDGE - 16, 60 * i)
        b.append(f'<circle cx="{fmt(q[0])}" cy="{fmt(q[1])}" r="11" fill="url(#{p}gold)" '
                 f'stroke="{GOLD_DARK}" stroke-width="2.5"/>')
    b.append(f'<circle cx="{C}" cy="{C}" r="82" fill="url(#{p}gold)" stroke="{GOLD_DARK}" stroke-width="3"/>')
    return "".join(d), "".join(b)


def lights_fragment(p="l", n=24):
    d = [rad(f"{p}warm", [(0, "#ffffff"), (0.45, "#fff6c8"), (1, "#ffc53a")]),
         rad(f"{p}dim", [(0, "#fff3c4"), (0.5, "#f0b43a"), (1, "#b0700a")]),
         blur(f"{p}bl", 7, 80)]
    b = []
    for i in range(n):
        q = polar(C, C, R_LIGHTS, i * 360 / n)
        if i % 2 == 0:
            b.append(f'<circle cx="{fmt(q[0])}" cy="{fmt(q[1])}" r="20" fill="#ffe9a0" opacity="0.75" '
                     f'filter="url(#{p}bl)"/>')
            b.append(f'<circle cx="{fmt(q[0])}" cy="{fmt(q[1])}" r="12" fill="url(#{p}warm)" '
                     f'stroke="#8a5a00" stroke-width="2"/>')
        else:
            b.append(f'<circle cx="{fmt(q[0])}" cy="{fmt(q[1])}" r="10" fill="url(#{p}dim)" '
                     f'stroke="#6b4300" stroke-width="2"/>')
    return "".join(d), "".join(b)


TEXT_SIZE = round(SIZE * 0.9)   # wheeltext is drawn 0.9 W wide: the same 1080 px per W scale
TC = TEXT_SIZE / 2


def _coin(x, y, r, p):
    return (f'<circle cx="{fmt(x)}" cy="{fmt(y)}" r="{fmt(r)}" fill="url(#{p}coin)" stroke="#7a4d00" '
            f'stroke-width="2.5"/><polygon points="{star_points(x, y, r * 0.55, r * 0.24)}" fill="#fff2b0" '
            f'stroke="#a56d00" stroke-width="1.5"/>')


def wheeltext_fragment(p="t"):
    d = [shadow(f"{p}sh", 3, 3, 0.55), lin(f"{p}coin", GOLD_STOPS, 0, 0, 1, 1)]
    style = ('stroke="#241200" stroke-opacity="0.55" stroke-width="9" stroke-linejoin="round" '
             f'style="paint-order:stroke" filter="url(#{p}sh)"')
    b = []
    for slot in range(1, 7):
        c = slot_center_angle(slot)
        g = [f'<g transform="rotate({fmt(c)} {fmt(TC)} {fmt(TC)})">']
        if slot == 1:
            size = 74
            g.append(title_text(TC, TC - 350 + 0.35 * size, LABELS[0], size, extra=style))
            for dx, dy in ((-52, 0), (0, -12), (52, 0)):
                g.append(_coin(TC + dx, TC - 432 + dy + abs(dx) * 0.0, 21, p))
        else:
            size = 64
            first, second = LABELS[slot - 1].split(" ", 1)
            g.append(title_text(TC, TC - 400 + 0.35 * size, first, size, extra=style))
            g.append(title_text(TC, TC - 328 + 0.35 * size, second, size, extra=style))
        g.append("</g>")
        b.append("".join(g))
    return "".join(d), "".join(b)


def hub_fragment(p="h"):
    d = [shadow(f"{p}sh", 9, 7, 0.6),
         lin(f"{p}gold", GOLD_STOPS, 0, 0, 1, 1),
         lin(f"{p}needle", [(0, "#fff6c4"), (0.48, "#f6cc45"), (0.52, "#c98c10"), (1, "#9a6406")], 0, 0, 1, 0),
         rad(f"{p}face", [(0, "#3f6bf0"), (0.7, "#1a36b0"), (1, "#0a1a66")], cx=0.5, cy=0.4, r=0.6)]
    tip, base_r, half = 540 - 222, 470, 46
    b = [f'<g filter="url(#{p}sh)">',
         f'<path d="M540,{tip} L{540 + half},{base_r} L{540 - half},{base_r} Z" fill="url(#{p}needle)" '
         f'stroke="{GOLD_DARK}" stroke-width="4" stroke-linejoin="round"/>',
         f'<circle cx="540" cy="540" r="112" fill="url(#{p}gold)" stroke="{GOLD_DARK}" stroke-width="4"/>',
         "</g>",
         f'<circle cx="540" cy="540" r="93" fill="url(#{p}face)" stroke="#5a3a00" stroke-width="3"/>']
    for i in range(12):
        q = polar(540, 540, 102.5, i * 30 + 15)
        b.append(f'<circle cx="{fmt(q[0])}" cy="{fmt(q[1])}" r="4" fill="#fff3b8" opacity="0.9"/>')
    b.append('<path d="M470,505 A82,82 0 0 1 610,505" fill="none" stroke="#ffffff" stroke-opacity="0.22" '
             'stroke-width="10" stroke-linecap="round"/>')
    # A jewel at the needle's root
    b.append(f'<circle cx="540" cy="{base_r - 36}" r="9" fill="#ffffff" opacity="0.85"/>')
    return "".join(d), "".join(b)


STAND_W, STAND_H = 160, 560


def stand_fragment(p="s", mirror=False):
    d = [lin(f"{p}post", [(0, "#8a5606"), (0.3, "#f6cf52"), (0.5, "#fff2b6"), (0.75, "#d69a18"),
                          (1, "#7a4a04")], 0, 0, 1, 0),
         rad(f"{p}ball", [(0, "#fff6cc"), (0.5, "#f0c043"), (1, "#8a5606")], cx=0.4, cy=0.35, r=0.65),
         shadow(f"{p}sh", 5, 4, 0.5)]
    b = [f'<g filter="url(#{p}sh)"' + (f' transform="translate({STAND_W},0) scale(-1,1)"' if mirror else "") + ">",
         f'<rect x="62" y="60" width="62" height="440" rx="14" fill="url(#{p}post)" stroke="{GOLD_DARK}" '
         'stroke-width="3"/>',
         f'<rect x="48" y="262" width="90" height="36" rx="12" fill="url(#{p}post)" stroke="{GOLD_DARK}" '
         'stroke-width="3"/>',
         f'<circle cx="93" cy="56" r="44" fill="url(#{p}ball)" stroke="{GOLD_DARK}" stroke-width="3"/>',
         f'<path d="M38,556 Q93,470 148,556 Z" fill="url(#{p}post)" stroke="{GOLD_DARK}" stroke-width="3"/>',
         f'<circle cx="93" cy="496" r="30" fill="url(#{p}ball)" stroke="{GOLD_DARK}" stroke-width="3"/>',
         "</g>"]
    return "".join(d), "".join(b)


def pictures():
    """(file, svg, width, height) for every wheel picture."""
    out = []
    d, b = wheel_fragment()
    out.append(("images/wheelnew.png", wrap(SIZE, SIZE, d, b), SIZE, SIZE))
    d, b = lights_fragment()
    out.append(("images/wheelnewlights.png", wrap(SIZE, SIZE, d, b), SIZE, SIZE))
    d, b = wheeltext_fragment()
    out.append(("images_title_specific/wheeltext.png", wrap(TEXT_SIZE, TEXT_SIZE, d, b), TEXT_SIZE, TEXT_SIZE))
    d, b = hub_fragment()
    out.append(("images/spinnew.png", wrap(SIZE, SIZE, d, b), SIZE, SIZE))
    d, b = stand_fragment("sl")
    out.append(("images/wheelstandleft.png", wrap(STAND_W, STAND_H, d, b), STAND_W, STAND_H))
    d, b = stand_fragment("sr", mirror=True)
    out.append(("images/wheelstandright.png", wrap(STAND_W, STAND_H, d, b), STAND_W, STAND_H))
    return out
