"""Small helpers for writing the game's SVG art by hand in Python (standard library only)."""
import math

GOLD_STOPS = [(0, "#fff4b8"), (0.35, "#f8d04a"), (0.7, "#d99a14"), (1, "#94600a")]
GOLD_DARK = "#6b4300"


def fmt(v):
    """Number with at most two decimals, no trailing zeros."""
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def polar(cx, cy, r, a):
    """Point at radius r and angle a (degrees, clockwise from straight up) around (cx, cy)."""
    t = math.radians(a)
    return cx + r * math.sin(t), cy - r * math.cos(t)


def pt(p):
    return f"{fmt(p[0])},{fmt(p[1])}"


def stops_xml(stops):
    out = []
    for s in stops:
        off, col = s[0], s[1]
        op = s[2] if len(s) > 2 else 1
        out.append(f'<stop offset="{fmt(off)}" stop-color="{col}" stop-opacity="{fmt(op)}"/>')
    return "".join(out)


def lin(gid, stops, x1=0, y1=0, x2=0, y2=1, user=False, extra=""):
    units = ' gradientUnits="userSpaceOnUse"' if user else ""
    return (f'<linearGradient id="{gid}" x1="{fmt(x1)}" y1="{fmt(y1)}" x2="{fmt(x2)}" y2="{fmt(y2)}"{units}{extra}>'
            f"{stops_xml(stops)}</linearGradient>")


def rad(gid, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, user=False):
    units = ' gradientUnits="userSpaceOnUse"' if user else ""
    f = ""
    if fx is not None:
        f = f' fx="{fmt(fx)}" fy="{fmt(fy)}"'
    return (f'<radialGradient id="{gid}" cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r)}"{f}{units}>'
            f"{stops_xml(stops)}</radialGradient>")


def shadow(fid, blur=6, dy=4, opacity=0.5, dx=0):
    return (f'<filter id="{fid}" x="-30%" y="-30%" width="160%" height="160%">'
            f'<feGaussianBlur in="SourceAlpha" stdDeviation="{fmt(blur)}"/>'
            f'<feOffset dx="{fmt(dx)}" dy="{fmt(dy)}" result="o"/>'
            f'<feComponentTransfer><feFuncA type="linear" slope="{fmt(opacity)}"/></feComponentTransfer>'
            f'<feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge></filter>')


def blur(fid, sd, pad=50):
    return (f'<filter id="{fid}" x="-{pad}%" y="-{pad}%" width="{100 + 2 * pad}%" height="{100 + 2 * pad}%">'
            f'<feGaussianBlur stdDeviation="{fmt(sd)}"/></filter>')


def glow(fid, sd, pad=50):
    """The shape with a soft halo of its own colour around it."""
    return (f'<filter id="{fid}" x="-{pad}%" y="-{pad}%" width="{100 + 2 * pad}%" height="{100 + 2 * pad}%">'
            f'<feGaussianBlur in="SourceGraphic" stdDeviation="{fmt(sd)}" result="b"/>'
            f'<feMerge><feMergeNode in="b"/><feMergeNode in="b"/><feMergeNode in="SourceGraphic"/></feMerge></filter>')


def star_points(cx, cy, r_out, r_in, n=5, rot=0):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        pts.append(polar(cx, cy, r, rot + i * 180 / n))
    return " ".join(pt(p) for p in pts)


def wedge(cx, cy, r, a0, a1, r_in=0):
    """Ring sector (or pie slice when r_in is 0) from angle a0 to a1, clockwise."""
    large = 1 if (a1 - a0) % 360 > 180 else 0
    p0, p1 = polar(cx, cy, r, a0), polar(cx, cy, r, a1)
    if r_in <= 0:
        return f"M{fmt(cx)},{fmt(cy)} L{pt(p0)} A{fmt(r)},{fmt(r)} 0 {large} 1 {pt(p1)} Z"
    q1, q0 = polar(cx, cy, r_in, a1), polar(cx, cy, r_in, a0)
    return (f"M{pt(p0)} A{fmt(r)},{fmt(r)} 0 {large} 1 {pt(p1)} L{pt(q1)} "
            f"A{fmt(r_in)},{fmt(r_in)} 0 {large} 0 {pt(q0)} Z")


def arc(cx, cy, r, a0, a1):
    large = 1 if (a1 - a0) % 360 > 180 else 0
    p0, p1 = polar(cx, cy, r, a0), polar(cx, cy, r, a1)
    return f"M{pt(p0)} A{fmt(r)},{fmt(r)} 0 {large} 1 {pt(p1)}"


def text(x, y, s, size, family, fill="#fff", weight=None, style=None, anchor="middle", extra=""):
    w = f' font-weight="{weight}"' if weight else ""
    st = f' font-style="{style}"' if style else ""
    s = s.replace("&", "&amp;").replace("<", "&lt;")
    return (f'<text x="{fmt(x)}" y="{fmt(y)}" font-family="{family}" font-size="{fmt(size)}"{w}{st} '
            f'text-anchor="{anchor}" fill="{fill}" {extra}>{s}</text>')


# The eight families, by the role they play in the art.
F_SIGN = "Kristi"                 # slot 1
F_UI = "Open Sans"                # slot 2 (weight 600)
F_HEAD = "Lato"                   # slot 3 (weight 900, italic)
F_BODY = "Andika"                 # slot 4
F_TITLE = "League Spartan"        # slot 5 (weight 900)
F_NAME = "TeX Gyre Chorus"        # slot 7
F_ROMAN = "Quattrocento"          # slot 8


def title_text(x, y, s, size, fill="#fff", anchor="middle", extra=""):
    return text(x, y, s, size, F_TITLE, fill, weight="900", anchor=anchor, extra=extra)


def head_text(x, y, s, size, fill="#fff", anchor="middle", extra=""):
    return text(x, y, s, size, F_HEAD, fill, weight="900", style="italic", anchor=anchor, extra=extra)


def wrap(w, h, defs, body, vw=None, vh=None):
    vw = w if vw is None else vw
    vh = h if vh is None else vh
    return (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'width="{w}" height="{h}" viewBox="0 0 {fmt(vw)} {fmt(vh)}">\n'
            f"<defs>{defs}</defs>\n{body}\n</svg>\n")
