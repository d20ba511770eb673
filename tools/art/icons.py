"""Icons: corner icons, power-ups, title-screen switches and links, buttons and small effects.

Icons that the game lays on a translucent black disc of their own size (title-screen icons,
continue and try-again, the progress screen's links) are light glyphs on a transparent
ground, kept inside the disc. Power-ups and the corner icons carry their own colours.
"""
import math

from svglib import (GOLD_STOPS, GOLD_DARK, fmt, polar, pt, lin, rad, shadow, blur, star_points, arc,
                    title_text, wrap)

S = 256
WHITE = "#ffffff"


def icon(name, defs, body, w=S, h=S, p="i"):
    d = shadow(f"{p}sh", 5, 4, 0.55) + "".join(defs)
    return (name, wrap(w, h, d, f'<g filter="url(#{p}sh)">{"".join(body)}</g>'), w, h)


def gold(gid="gold"):
    return lin(gid, GOLD_STOPS, 0, 0, 1, 1)


# ---- Buttons and marks ------------------------------------------------------------------------

def continue_icon():
    path = "M62,106 H140 V62 L204,128 L140,194 V150 H62 Z"
    return icon("images/continue.png", [], [
        f'<path d="{path}" fill="{WHITE}" stroke="{WHITE}" stroke-width="14" stroke-linejoin="round"/>'])


def arrowhead(cx, cy, r, a, size, clockwise=True):
    """Triangle at the end of an arc at angle a, pointing along the arc."""
    t = math.radians(a)
    tx, ty = (math.cos(t), math.sin(t)) if clockwise else (-math.cos(t), -math.sin(t))
    nx, ny = math.sin(t), -math.cos(t)
    x, y = polar(cx, cy, r, a)
    tip = (x + tx * size * 1.1, y + ty * size * 1.1)
    b1 = (x + nx * size - tx * size * 0.15, y + ny * size - ty * size * 0.15)
    b2 = (x - nx * size - tx * size * 0.15, y - ny * size - ty * size * 0.15)
    return f'<polygon points="{pt(tip)} {pt(b1)} {pt(b2)}" fill="{WHITE}" stroke="{WHITE}" stroke-width="6" stroke-linejoin="round"/>'


def try_again_icon():
    cx, cy, r = 128, 132, 66
    return icon("images/continuetryagain.png", [], [
        f'<path d="{arc(cx, cy, r, 40, 320)}" fill="none" stroke="{WHITE}" stroke-width="28" stroke-linecap="round"/>',
        arrowhead(cx, cy, r, 320, 34)])


def now_answer_icon():
    return icon("images/nowanswer.png", [gold()], [
        '<polyline points="58,136 106,184 196,86" fill="none" stroke="#ffffff" stroke-width="32" '
        'stroke-linecap="round" stroke-linejoin="round"/>',
        f'<polygon points="{star_points(198, 52, 30, 11, 4)}" fill="url(#gold)" stroke="{GOLD_DARK}" stroke-width="2"/>',
        f'<polygon points="{star_points(226, 92, 16, 6, 4)}" fill="url(#gold)"/>'])


def close_icons():
    x = ('<path d="M90,90 L166,166 M166,90 L90,166" stroke="{c}" stroke-width="22" stroke-linecap="round"/>')
    white = icon("images/closebutton.png", [], [
        '<circle cx="128" cy="128" r="108" fill="#000000" fill-opacity="0.35" stroke="#ffffff" stroke-width="14"/>',
        x.format(c=WHITE)])
    black = icon("images/closebuttonblack.png", [], [
        '<circle cx="128" cy="128" r="112" fill="#111111" stroke="#ffffff" stroke-width="8"/>',
        x.format(c=WHITE)], p="k")
    return [white, black]


def arrow_icon():
    # Points down; the game turns it where it needs another direction.
    path = "M100,18 H156 V122 H210 L128,236 L46,122 H100 Z"
    return icon("images/arrow.png", [lin("ar", [(0, "#fff27a"), (0.5, "#ffd21f"), (1, "#f59a00")], 0, 0, 1, 0)], [
        f'<path d="{path}" fill="url(#ar)" stroke="#5a3a00" stroke-width="8" stroke-linejoin="round"/>',
        '<path d="M112,30 V132" stroke="#ffffff" stroke-opacity="0.45" stroke-width="8" stroke-linecap="round"/>'])


def white_star():
    d = [rad("gl", [(0, "#ffffff", 0.9), (0.35, "#ffffff", 0.35), (1, "#ffffff", 0)])]
    sparkle = "M128,6 Q138,118 250,128 Q138,138 128,250 Q118,138 6,128 Q118,118 128,6 Z"
    small = "M128,58 Q133,123 198,128 Q133,133 128,198 Q123,133 58,128 Q123,123 128,58 Z"
    body = [f'<circle cx="128" cy="128" r="84" fill="url(#gl)"/>',
            f'<path d="{sparkle}" fill="#ffffff"/>',
            f'<path d="{small}" fill="#ffffff" opacity="0.8" transform="rotate(45 128 128)"/>']
    return ("images/whitestar.png", wrap(S, S, "".join(d), "".join(body)), S, S)


def white_circles():
    n, size = 22, 512
    body = [f'<circle cx="256" cy="256" r="232" fill="none" stroke="#ffffff" stroke-opacity="0.22" stroke-width="3"/>']
    for i in range(n):
        f = i / (n - 1)
        q = polar(256, 256, 232, i * 360 / n)
        body.append(f'<circle cx="{fmt(q[0])}" cy="{fmt(q[1])}" r="{fmt(5 + 13 * f)}" fill="#ffffff" '
                    f'fill-opacity="{fmt(0.25 + 0.75 * f)}"/>')
    q = polar(256, 256, 232, 360 * (n - 1) / n)
    d = [blur("bl", 6, 100)]
    body.append(f'<circle cx="{fmt(q[0])}" cy="{fmt(q[1])}" r="20" fill="#ffffff" opacity="0.6" filter="url(#bl)"/>')
    return ("images/whitecircles.png", wrap(size, size, "".join(d), "".join(body)), size, size)


def thinking():
    n, size = 10, 128
    body = []
    for i in range(n):
        f = i / (n - 1)
        q = polar(64, 64, 46, i * 360 / n)
        body.append(f'<circle cx="{fmt(q[0])}" cy="{fmt(q[1])}" r="{fmt(5 + 5 * f)}" fill="#ffffff" '
                    f'fill-opacity="{fmt(0.2 + 0.8 * f)}"/>')
    return ("images/thinking.png", wrap(size, size, "", "".join(body)), size, size)


def default_profile():
    d = [lin("bg", [(0, "#a9bdea"), (1, "#4d66ad")]),
         '<clipPath id="cl"><circle cx="128" cy="128" r="126"/></clipPath>']
    body = ['<g clip-path="url(#cl)"><rect width="256" height="256" fill="url(#bg)"/>',
            '<circle cx="128" cy="102" r="48" fill="#ffffff" fill-opacity="0.95"/>',
            '<ellipse cx="128" cy="238" rx="94" ry="76" fill="#ffffff" fill-opacity="0.95"/></g>',
            '<circle cx="128" cy="128" r="124" fill="none" stroke="#ffffff" stroke-width="4"/>']
    return ("images/defaultprofile.png", wrap(S, S, "".join(d), "".join(body)), S, S)


# ---- Corner icons ------------------------------------------------------------------------------

def emoji():
    d = [rad("face", [(0, "#fff59a"), (0.6, "#ffcc1f"), (1, "#ee9400")], cx=0.45, cy=0.4, r=0.6)]
    body = ['<circle cx="160" cy="128" r="118" fill="url(#face)" stroke="#b86c00" stroke-width="5"/>',
            '<ellipse cx="160" cy="58" rx="64" ry="26" fill="#ffffff" opacity="0.35"/>',
            '<ellipse cx="122" cy="104" rx="13" ry="20" fill="#4a2800"/>',
            '<ellipse cx="198" cy="104" rx="13" ry="20" fill="#4a2800"/>',
            '<circle cx="97" cy="150" r="16" fill="#ff7a7a" opacity="0.35"/>',
            '<circle cx="223" cy="150" r="16" fill="#ff7a7a" opacity="0.35"/>',
            '<path d="M98,146 Q160,210 222,146" fill="none" stroke="#4a2800" stroke-width="13" stroke-linecap="round"/>']
    return icon("images/emoji.png", d, body, 320, 256)


def level_icon():
    d = [lin("sh2", [(0, "#6e9dff"), (1, "#1b3aa8")]), gold()]
    shield = "M160,10 L264,50 V136 Q264,206 160,246 Q56,206 56,136 V50 Z"
    body = [f'<path d="{shield}" fill="url(#sh2)" stroke="url(#gold)" stroke-width="10" stroke-linejoin="round"/>']
    for y in (80, 126, 172):
        body.append(f'<polyline points="108,{y + 38} 160,{y} 212,{y + 38}" fill="none" stroke="url(#gold)" '
                    'stroke-width="20" stroke-linecap="round" stroke-linejoin="round"/>')
    return icon("images/level.png", d, body, 320, 256)


def heart_icon():
    d = [rad("ht", [(0, "#ff8a96"), (0.55, "#e8203a"), (1, "#9c0718")], cx=0.4, cy=0.35, r=0.7)]
    path = ("M128,228 C40,164 14,116 14,80 C14,42 44,18 78,18 C102,18 118,32 128,52 "
            "C138,32 154,18 178,18 C212,18 242,42 242,80 C242,116 216,164 128,228 Z")
    body = [f'<path d="{path}" fill="url(#ht)" stroke="#7a0010" stroke-width="5" stroke-linejoin="round"/>',
            '<ellipse cx="76" cy="66" rx="28" ry="16" fill="#ffffff" opacity="0.5" transform="rotate(-32 76 66)"/>']
    return icon("images/heart.png", d, body)


def coin_body(cx, cy, r, gid="gold"):
    return [f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="url(#{gid})" stroke="#8a5600" stroke-width="{fmt(r * 0.045)}"/>',
            f'<circle cx="{cx}" cy="{cy}" r="{fmt(r * 0.78)}" fill="none" stroke="#b07400" stroke-width="{fmt(r * 0.045)}"/>',
            f'<polygon points="{star_points(cx, cy, r * 0.46, r * 0.2)}" fill="#fff0a6" stroke="#a06600" '
            f'stroke-width="{fmt(r * 0.035)}" stroke-linejoin="round"/>',
            f'<ellipse cx="{fmt(cx - r * 0.3)}" cy="{fmt(cy - r * 0.42)}" rx="{fmt(r * 0.32)}" ry="{fmt(r * 0.14)}" '
            f'fill="#ffffff" opacity="0.45" transform="rotate(-30 {fmt(cx - r * 0.3)} {fmt(cy - r * 0.42)})"/>']


def coin_icon():
    return icon("images/coin.png", [gold()], coin_body(128, 128, 116))


# ---- Power-ups (own coloured tiles) --------------------------------------------------------------

def tile(c1, c2):
    return ([lin("tl", [(0, c1), (1, c2)])],
            ['<circle cx="128" cy="128" r="118" fill="url(#tl)" stroke="#ffffff" stroke-width="8"/>',
             '<ellipse cx="128" cy="62" rx="78" ry="34" fill="#ffffff" opacity="0.22"/>'])


def bible_icon():
    d, b = tile("#fff4d6", "#dfb65e")
    d += [lin("cv", [(0, "#9a3a22"), (1, "#5a1a0e")], 0, 0, 1, 0), gold()]
    b += ['<rect x="82" y="52" width="104" height="154" rx="10" fill="#fffaf0" stroke="#8a6a3a" stroke-width="3"/>',
          '<path d="M180,62 V196" stroke="#c9b28a" stroke-width="3"/>',
          '<rect x="68" y="46" width="104" height="156" rx="10" fill="url(#cv)" stroke="#3e1006" stroke-width="4"/>',
          '<rect x="76" y="46" width="10" height="156" fill="#3e1006" opacity="0.45"/>',
          '<rect x="116" y="72" width="18" height="96" rx="3" fill="url(#gold)"/>',
          '<rect x="94" y="96" width="62" height="18" rx="3" fill="url(#gold)"/>',
          '<path d="M146,200 V232 L156,222 L166,232 V200 Z" fill="#c8102e"/>']
    return icon("images/bibleicon.png", d, b)


def time_icon():
    d, b = tile("#34c6c6", "#0b5f68")
    b += ['<rect x="112" y="34" width="32" height="22" rx="6" fill="#ffffff" stroke="#0a4048" stroke-width="4"/>',
          '<rect x="178" y="62" width="22" height="16" rx="5" fill="#ffffff" stroke="#0a4048" stroke-width="4" '
          'transform="rotate(45 189 70)"/>',
          '<circle cx="128" cy="142" r="76" fill="#ffffff" stroke="#0a4048" stroke-width="8"/>']
    for i in range(12):
        p0, p1 = polar(128, 142, 62, i * 30), polar(128, 142, 52 if i % 3 == 0 else 57, i * 30)
        b.append(f'<line x1="{fmt(p0[0])}" y1="{fmt(p0[1])}" x2="{fmt(p1[0])}" y2="{fmt(p1[1])}" stroke="#0a4048" '
                 f'stroke-width="{6 if i % 3 == 0 else 3}" stroke-linecap="round"/>')
    b += [f'<path d="{arc(128, 142, 40, 0, 110)} L128,142 Z" fill="#34c6c6" opacity="0.55"/>',
          '<line x1="128" y1="142" x2="128" y2="96" stroke="#0a4048" stroke-width="8" stroke-linecap="round"/>',
          '<line x1="128" y1="142" x2="166" y2="128" stroke="#e5302e" stroke-width="6" stroke-linecap="round"/>',
          '<circle cx="128" cy="142" r="8" fill="#0a4048"/>']
    return icon("images/time.png", d, b)


def bomb_icon():
    d, b = tile("#ffab4a", "#d0461a")
    d += [rad("bm", [(0, "#7a7a8a"), (0.45, "#2a2a34"), (1, "#050508")], cx=0.35, cy=0.3, r=0.7),
          rad("sp", [(0, "#ffffff"), (0.4, "#fff27a"), (1, "#ff8a00", 0)])]
    b += ['<path d="M150,86 Q170,46 204,52" fill="none" stroke="#5a3a1a" stroke-width="8" stroke-linecap="round"/>',
          '<rect x="130" y="70" width="40" height="30" rx="6" fill="#3a3a44" stroke="#000" stroke-width="3" '
          'transform="rotate(38 150 85)"/>',
          '<circle cx="116" cy="150" r="70" fill="url(#bm)" stroke="#000000" stroke-width="3"/>',
          '<ellipse cx="92" cy="122" rx="20" ry="12" fill="#ffffff" opacity="0.45" transform="rotate(-35 92 122)"/>',
          '<circle cx="206" cy="50" r="30" fill="url(#sp)"/>',
          f'<polygon points="{star_points(206, 50, 22, 8, 6)}" fill="#fffbd0"/>']
    return icon("images/bomb.png", d, b)


def bolt_icon():
    d, b = tile("#9a62ee", "#3f1b86")
    d += [lin("bt", [(0, "#fff7a0"), (0.5, "#ffd51f"), (1, "#ff9d00")], 0, 0, 1, 1)]
    path = "M150,26 L70,144 H122 L98,232 L190,102 H138 Z"
    b += [f'<path d="{path}" fill="url(#bt)" stroke="#7a4a00" stroke-width="7" stroke-linejoin="round"/>']
    return icon("images/bolt.png", d, b)


# ---- Title-screen switches and links (light glyphs for a dark disc) ------------------------------

def notes(opacity=1.0):
    o = f' opacity="{fmt(opacity)}"' if opacity < 1 else ""
    return (f'<g{o}><ellipse cx="90" cy="184" rx="30" ry="21" fill="#ffffff" transform="rotate(-22 90 184)"/>'
            '<ellipse cx="178" cy="164" rx="30" ry="21" fill="#ffffff" transform="rotate(-22 178 164)"/>'
            '<rect x="104" y="64" width="13" height="120" fill="#ffffff"/>'
            '<rect x="192" y="44" width="13" height="120" fill="#ffffff"/>'
            '<polygon points="104,64 205,40 205,74 104,98" fill="#ffffff"/></g>')


SLASH = ('<line x1="54" y1="54" x2="202" y2="202" stroke="#ffffff" stroke-width="30" stroke-linecap="round"/>'
         '<line x1="54" y1="54" x2="202" y2="202" stroke="#ff3b3b" stroke-width="18" stroke-linecap="round"/>')


def speaker():
    return '<path d="M44,100 H88 L146,54 V202 L88,156 H44 Z" fill="#ffffff" stroke="#ffffff" stroke-width="8" stroke-linejoin="round"/>'


def sound_icons():
    waves = "".join(f'<path d="{arc(146, 128, r, 50, 130)}" fill="none" stroke="#ffffff" stroke-width="16" '
                    'stroke-linecap="round"/>' for r in (38, 72))
    cross = ('<path d="M172,100 L224,156 M224,100 L172,156" stroke="#ff3b3b" stroke-width="16" '
             'stroke-linecap="round"/>')
    return [icon("images/soundon.png", [], [speaker(), waves]),
            icon("images/soundoff.png", [], [speaker(), cross]),
            icon("images/musicon.png", [], [notes()]),
            icon("images/musicoff.png", [], [notes(0.55), SLASH])]


def support_icon():
    circ = 2 * math.pi * 80
    seg = circ / 8
    return icon("images/qlf.png", [], [
        '<circle cx="128" cy="128" r="80" fill="none" stroke="#ffffff" stroke-width="46"/>',
        f'<circle cx="128" cy="128" r="80" fill="none" stroke="#e8323a" stroke-width="46" '
        f'stroke-dasharray="{fmt(seg)} {fmt(seg)}" transform="rotate(-22.5 128 128)"/>',
        '<circle cx="128" cy="128" r="103" fill="none" stroke="#7a1a1a" stroke-width="3"/>',
        '<circle cx="128" cy="128" r="57" fill="none" stroke="#7a1a1a" stroke-width="3"/>'])


def more_games_icon():
    body = ['<path d="M66,84 H190 C222,84 240,110 244,150 C248,190 234,206 216,206 C198,206 188,188 176,174 H80 '
            'C68,188 58,206 40,206 C22,206 8,190 12,150 C16,110 34,84 66,84 Z" fill="#ffffff"/>',
            '<rect x="58" y="110" width="18" height="56" rx="4" fill="#1b2a6b"/>',
            '<rect x="39" y="129" width="56" height="18" rx="4" fill="#1b2a6b"/>',
            '<circle cx="186" cy="118" r="12" fill="#e8323a"/>', '<circle cx="210" cy="140" r="12" fill="#2e9e4a"/>',
            '<circle cx="162" cy="140" r="12" fill="#f3b81f"/>', '<circle cx="186" cy="162" r="12" fill="#2f6bd8"/>']
    return icon("images/moregames.png", [], body)


def cart_icon():
    body = ['<polyline points="22,54 52,54 84,164 206,164" fill="none" stroke="#ffffff" stroke-width="16" '
            'stroke-linecap="round" stroke-linejoin="round"/>']
    body += coin_body(104, 76, 24) + coin_body(150, 62, 26) + coin_body(190, 84, 22)
    body += ['<path d="M58,96 H226 L204,150 H76 Z" fill="#ffffff" stroke="#ffffff" stroke-width="8" stroke-linejoin="round"/>',
             '<path d="M100,108 L106,140 M140,108 V140 M180,108 L174,140" stroke="#9aa6c8" stroke-width="6" stroke-linecap="round"/>',
             '<circle cx="100" cy="200" r="18" fill="#ffffff"/>', '<circle cx="186" cy="200" r="18" fill="#ffffff"/>']
    return icon("images/cart.png", [gold()], body)


def help_icon():
    return icon("images/help.png", [], [
        '<circle cx="128" cy="128" r="100" fill="none" stroke="#ffffff" stroke-width="12"/>',
        title_text(130, 198, "?", 190)])


def settings_icon():
    # A gear: eight teeth round a ring, for the settings screen.
    teeth = []
    for k in range(8):
        a = k * 45
        teeth.append(f'<rect x="112" y="22" width="32" height="46" rx="6" fill="#ffffff" '
                     f'transform="rotate({a} 128 128)"/>')
    body = teeth + ['<circle cx="128" cy="128" r="74" fill="#ffffff"/>',
                    '<circle cx="128" cy="128" r="30" fill="#1b2a55"/>']
    return icon("images/settings.png", [], body)


def progress_icon():
    body = ['<rect x="46" y="146" width="40" height="64" rx="6" fill="#ffffff"/>',
            '<rect x="108" y="110" width="40" height="100" rx="6" fill="#ffffff"/>',
            '<rect x="170" y="70" width="40" height="140" rx="6" fill="#ffffff"/>',
            '<polyline points="40,120 100,80 134,98 198,42" fill="none" stroke="url(#gold)" stroke-width="14" '
            'stroke-linecap="round" stroke-linejoin="round"/>',
            '<polygon points="214,26 218,72 176,50" fill="url(#gold)" stroke="#8a5a00" stroke-width="3" stroke-linejoin="round"/>']
    return icon("images/progress.png", [gold()], body)


def device_share_icon():
    body = ['<path d="M74,112 H60 V206 H196 V112 H182" fill="none" stroke="#ffffff" stroke-width="16" '
            'stroke-linecap="round" stroke-linejoin="round"/>',
            '<line x1="128" y1="152" x2="128" y2="40" stroke="#ffffff" stroke-width="16" stroke-linecap="round"/>',
            '<polyline points="88,78 128,38 168,78" fill="none" stroke="#ffffff" stroke-width="16" '
            'stroke-linecap="round" stroke-linejoin="round"/>']
    return icon("images/deviceshare.png", [], body)


def social_icons():
    d = [lin("fb", [(0, "#4d8df5"), (1, "#1f56c9")])]
    letter = title_text(140, 212, "f", 220)
    fb = icon("images/fbicon.png", d, [
        '<circle cx="128" cy="128" r="104" fill="url(#fb)" stroke="#ffffff" stroke-width="6"/>', letter])
    share = icon("images/fbshareicon.png", d, [
        '<circle cx="128" cy="128" r="104" fill="url(#fb)" stroke="#ffffff" stroke-width="6"/>',
        title_text(116, 212, "f", 220),
        '<circle cx="194" cy="190" r="40" fill="#ffffff"/>',
        '<path d="M172,204 Q176,172 208,170 V156 L228,180 L208,204 V190 Q186,190 172,204 Z" fill="#1f56c9"/>'])
    return [fb, share]


def email_icon():
    return icon("images/emailicon.png", [gold()], [
        '<rect x="30" y="60" width="196" height="136" rx="16" fill="#ffffff" stroke="url(#gold)" stroke-width="6"/>',
        '<polyline points="40,74 128,144 216,74" fill="none" stroke="#2a4aa8" stroke-width="11" '
        'stroke-linecap="round" stroke-linejoin="round"/>',
        '<path d="M40,184 L100,124 M216,184 L156,124" stroke="#9aa6c8" stroke-width="6" stroke-linecap="round"/>'])


def translation_icons():
    d = [lin("bk", [(0, "#2a4bb8"), (1, "#0d1f66")], 0, 0, 1, 1), gold()]

    def book(label):
        return ['<rect x="62" y="46" width="150" height="172" rx="12" fill="#fffaf0" stroke="#b7a27a" stroke-width="3"/>',
                '<rect x="48" y="38" width="150" height="174" rx="12" fill="url(#bk)" stroke="url(#gold)" stroke-width="6"/>',
                '<rect x="116" y="62" width="14" height="52" rx="2" fill="url(#gold)"/>',
                '<rect x="101" y="76" width="44" height="13" rx="2" fill="url(#gold)"/>',
                title_text(123, 176, label, 54)]
    return [icon("images/web.png", d, book("WEB")),
            icon("images/nasb.png", d, book("WEB"), p="n"),
            icon("images/kjv.png", d, book("KJV"))]


def light_cross_icon():
    d = [lin("cr", [(0, "#ffffff"), (1, "#fff1c0")]),
         rad("rays", [(0, "#fff3b0", 0.9), (1, "#fff3b0", 0)])]
    body = []
    for i in range(16):
        a = i * 22.5
        p1, p2 = polar(128, 104, 118, a - 4), polar(128, 104, 118, a + 4)
        body.append(f'<polygon points="128,104 {pt(p1)} {pt(p2)}" fill="url(#rays)" opacity="0.7"/>')
    body += ['<rect x="114" y="34" width="28" height="184" rx="5" fill="url(#cr)"/>',
             '<rect x="66" y="80" width="124" height="28" rx="5" fill="url(#cr)"/>',
             '<path d="M40,226 Q128,190 216,226 Z" fill="#ffffff" opacity="0.9"/>']
    return icon("images/roviver.png", d, body)


def college_icon():
    body = ['<path d="M76,100 V146 Q128,178 180,146 V100 L128,124 Z" fill="#dfe6f7"/>',
            '<polygon points="128,40 232,84 128,128 24,84" fill="#ffffff" stroke="#ffffff" stroke-width="6" stroke-linejoin="round"/>',
            '<polyline points="128,84 204,100 204,150" fill="none" stroke="url(#gold)" stroke-width="7" stroke-linecap="round"/>',
            '<path d="M196,148 H212 L216,176 H192 Z" fill="url(#gold)"/>',
            title_text(128, 226, "HVTC", 50, fill="url(#gold)")]
    return icon("images/hvtc.png", [gold()], body)


def pictures():
    out = [continue_icon(), try_again_icon(), now_answer_icon(), arrow_icon(), white_star(), white_circles(),
           thinking(), default_profile(), emoji(), level_icon(), heart_icon(), coin_icon(), bible_icon(),
           time_icon(), bomb_icon(), bolt_icon(), support_icon(), more_games_icon(), cart_icon(), help_icon(),
           progress_icon(), settings_icon(), device_share_icon(), email_icon(), light_cross_icon(), college_icon()]
    out += close_icons() + sound_icons() + social_icons() + translation_icons()
    return out
