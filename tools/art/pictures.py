"""Larger pictures: the studio logo, the title picture, the intro's lightning, the other-game
advert and the share picture."""
import random

from svglib import (fmt, polar, pt, lin, rad, shadow, blur, glow, star_points, text, title_text, head_text,
                    F_ROMAN, F_BODY, F_NAME, wrap)
import wheel


def logo():
    """Quillfen, the maker: a quill over a stroke of ink, and the name."""
    w, h = 1200, 520
    d = [lin("q", [(0, "#fff6cf"), (0.5, "#f3c94a"), (1, "#b57a10")], 0, 0, 1, 1),
         lin("ink", [(0, "#f3c94a", 0), (0.3, "#f3c94a"), (1, "#fff2b0")], 0, 0, 1, 0),
         shadow("sh", 6, 5, 0.45)]
    vane = ("M0,-250 C64,-196 84,-60 46,70 C30,124 14,170 0,206 "
            "C-12,168 -34,110 -44,40 C-60,-80 -44,-190 0,-250 Z")
    barbs = "".join(f'<path d="M0,{y} L{side * 52},{y - 26}" stroke="#b07a14" stroke-width="4" stroke-linecap="round" '
                    'opacity="0.75"/>' for y, side in ((-150, 1), (-90, 1), (-30, 1), (30, 1), (-120, -1), (-50, -1), (20, -1)))
    quill = (f'<g transform="translate(230 250) rotate(28)">'
             f'<path d="{vane}" fill="url(#q)" stroke="#8a5a08" stroke-width="4"/>{barbs}'
             '<path d="M0,-244 L0,262" stroke="#fff8dc" stroke-width="7" stroke-linecap="round"/>'
             '<path d="M-7,236 L0,300 L7,236 Z" fill="#2a1a06"/></g>')
    ink = '<path d="M330,400 C520,330 780,440 1150,360" fill="none" stroke="url(#ink)" stroke-width="14" stroke-linecap="round"/>'
    name = text(740, 318, "Quillfen", 200, F_ROMAN, fill="#ffffff", extra='letter-spacing="6"')
    body = f'<g filter="url(#sh)">{quill}{ink}{name}</g>'
    return ("images/quillfenlogo.png", wrap(w, h, "".join(d), body), w, h)


def title_picture():
    """A robed figure with open arms on a hilltop, in a burst of morning light."""
    w, h = 1080, 1000
    cx, hy = 540, 300
    d = [rad("sun", [(0, "#fffbe6", 0.95), (0.25, "#ffe9a0", 0.75), (0.6, "#f7c74a", 0.25), (1, "#f7c74a", 0)],
             user=True, cx=cx, cy=hy + 40, r=520),
         rad("ray", [(0, "#fff6d0", 0.5), (1, "#fff6d0", 0)], user=True, cx=cx, cy=hy + 40, r=560),
         lin("hill", [(0, "#1a2a70"), (1, "#070f3a")]),
         lin("robe", [(0, "#1a2460"), (1, "#0a1238")]),
         lin("fade", [(0, "#ffffff", 0), (0.2, "#ffffff", 1), (0.8, "#ffffff", 1), (1, "#ffffff", 0)], 0, 0, 1, 0),
         '<mask id="m"><rect width="1080" height="1000" fill="url(#fade)"/></mask>',
         glow("rim", 4, 20)]
    b = ['<g mask="url(#m)">',
         f'<circle cx="{cx}" cy="{hy + 40}" r="520" fill="url(#sun)"/>']
    for i in range(28):
        a = i * 360 / 28
        q0, q1 = polar(cx, hy + 40, 560, a - 2.6), polar(cx, hy + 40, 560, a + 2.6)
        b.append(f'<polygon points="{cx},{hy + 40} {pt(q0)} {pt(q1)}" fill="url(#ray)"/>')
    b.append('<path d="M0,1000 V900 Q300,800 540,836 Q780,800 1080,900 V1000 Z" fill="url(#hill)"/>')
    b.append("</g>")
    figure = ("M556,332 C580,338 598,350 612,366 C650,392 700,428 742,462 L748,478 L724,500 "
              "C690,512 650,540 628,580 C640,680 662,790 686,872 Q540,898 394,872 "
              "C418,790 440,680 452,580 C430,540 390,512 356,500 L332,478 L338,462 "
              "C380,428 430,392 468,366 C482,350 500,338 524,332 Z")
    mantle = ("M470,368 C540,380 600,470 626,580 C640,660 656,760 676,860 C640,760 600,660 560,600 "
              "C530,540 500,460 470,400 Z")
    head = f'<ellipse cx="{cx}" cy="{hy - 8}" rx="36" ry="44" fill="#0f1848"/>'
    hair = '<path d="M507,284 C500,318 500,348 514,366 L566,366 C580,348 580,318 573,284 Z" fill="#0f1848"/>'
    hands = ('<ellipse cx="758" cy="472" rx="18" ry="13" fill="#0f1848" transform="rotate(35 758 472)"/>'
             '<ellipse cx="322" cy="472" rx="18" ry="13" fill="#0f1848" transform="rotate(-35 322 472)"/>')
    outline = f'<path d="{figure}" fill="none" stroke="#fff2c0" stroke-width="5"/>' + \
        head.replace('fill="#0f1848"', 'fill="none" stroke="#fff2c0" stroke-width="5"') + \
        hands.replace('fill="#0f1848"', 'fill="none" stroke="#fff2c0" stroke-width="5"')
    b += [f'<circle cx="{cx}" cy="{hy - 8}" r="68" fill="none" stroke="#fff3c0" stroke-width="6" opacity="0.9" '
          'filter="url(#rim)"/>',
          f'<g filter="url(#rim)" opacity="0.9">{outline}</g>',
          f'<path d="{figure}" fill="url(#robe)"/>', hands, hair, head,
          f'<path d="{mantle}" fill="#243382" opacity="0.8"/>',
          '<path d="M512,600 Q506,740 498,872 M566,610 Q576,750 590,878 M470,640 Q452,760 430,868" fill="none" '
          'stroke="#26347e" stroke-width="5" opacity="0.8"/>']
    return ("images_title_specific/jesus.png", wrap(w, h, "".join(d), "".join(b)), w, h)


def lightning():
    w, h = 1080, 1920
    rnd = random.Random(7)
    d = [lin("sky", [(0, "#0b0f2e"), (0.45, "#2a3470"), (1, "#0a0d24")]),
         rad("flash", [(0, "#e8f0ff", 0.85), (0.35, "#9fb8ff", 0.45), (1, "#6a80d0", 0)], user=True, cx=560, cy=700, r=900),
         rad("cl", [(0, "#14183a", 0.9), (0.6, "#14183a", 0.6), (1, "#14183a", 0)]),
         blur("b30", 30, 60), blur("b10", 10, 60)]
    def jag(p0, p1, depth, amp):
        if depth == 0:
            return [p0, p1]
        mx, my = (p0[0] + p1[0]) / 2 + rnd.uniform(-amp, amp), (p0[1] + p1[1]) / 2 + rnd.uniform(-amp, amp) * 0.3
        return jag(p0, (mx, my), depth - 1, amp / 2)[:-1] + jag((mx, my), p1, depth - 1, amp / 2)
    main = jag((640, -20), (430, 1640), 6, 260)
    branches = []
    for i in (10, 24, 40):
        x, y = main[i]
        branches.append(jag((x, y), (x + rnd.choice((-1, 1)) * rnd.randint(160, 300), y + rnd.randint(260, 420)), 5, 120))
    def poly(points):
        return " ".join(f"{x:.0f},{y:.0f}" for x, y in points)
    b = [f'<rect width="{w}" height="{h}" fill="url(#sky)"/>',
         f'<rect width="{w}" height="{h}" fill="url(#flash)"/>']
    for _ in range(14):
        x, y, r = rnd.randint(-100, 1180), rnd.randint(-60, 300), rnd.randint(140, 300)
        b.append(f'<ellipse cx="{x}" cy="{y}" rx="{r * 1.4}" ry="{r}" fill="url(#cl)"/>')
    for pts, wd in [(main, 1)] + [(br, 0.55) for br in branches]:
        b.append(f'<polyline points="{poly(pts)}" fill="none" stroke="#8fb0ff" stroke-width="{fmt(70 * wd)}" '
                 'stroke-linejoin="round" opacity="0.7" filter="url(#b30)"/>')
        b.append(f'<polyline points="{poly(pts)}" fill="none" stroke="#dfe8ff" stroke-width="{fmt(26 * wd)}" '
                 'stroke-linejoin="round" filter="url(#b10)"/>')
        b.append(f'<polyline points="{poly(pts)}" fill="none" stroke="#ffffff" stroke-width="{fmt(11 * wd)}" '
                 'stroke-linejoin="round" stroke-linecap="round"/>')
    return ("images/lightning.png", wrap(w, h, "".join(d), "".join(b)), w, h)


def advert():
    """The advert for another game of the Vespera brand, shown at start-up and by 'more games'."""
    w, h = 1200, 1920
    rnd = random.Random(3)
    d = [lin("sky", [(0, "#120a3a"), (0.45, "#3a1f6e"), (0.72, "#b2507a"), (0.9, "#f2a25a"), (1, "#f8c46e")]),
         rad("star", [(0, "#ffffff"), (0.3, "#fff6d8", 0.8), (1, "#fff6d8", 0)]),
         lin("btn", [(0, "#ffe27a"), (1, "#f0a81a")]),
         shadow("sh", 8, 6, 0.5)]
    b = [f'<rect width="{w}" height="{h}" fill="url(#sky)"/>']
    for _ in range(90):
        x, y, r = rnd.randint(0, w), rnd.randint(0, 1100), rnd.choice((1.5, 2, 2.5, 3))
        b.append(f'<circle cx="{x}" cy="{y}" r="{r}" fill="#ffffff" opacity="{rnd.uniform(0.4, 0.95):.2f}"/>')
    b.append('<circle cx="930" cy="660" r="120" fill="url(#star)"/>')
    b.append(f'<polygon points="{star_points(930, 660, 64, 10, 4)}" fill="#ffffff"/>')
    b.append('<path d="M0,1500 Q300,1380 620,1460 Q900,1530 1200,1420 V1920 H0 Z" fill="#2a1448"/>')
    b.append('<path d="M0,1620 Q400,1520 800,1600 Q1000,1640 1200,1580 V1920 H0 Z" fill="#1a0c30"/>')
    b.append('<g filter="url(#sh)">')
    b.append(text(600, 300, "ANOTHER GREAT GAME FROM", 52, F_ROMAN, fill="#ffe9c0", extra='letter-spacing="6"'))
    b.append(title_text(600, 470, "VESPERA", 200, fill="#ffffff", extra='letter-spacing="16"'))
    b.append(text(600, 920, "Evening Psalms", 150, F_NAME, fill="#fff3d0"))
    b.append(text(600, 1030, "A calm word puzzle for the end of the day", 50, F_BODY, fill="#ffffff"))
    b.append('<rect x="250" y="1700" width="700" height="140" rx="70" fill="url(#btn)" stroke="#ffffff" stroke-width="6"/>')
    b.append(title_text(600, 1793, "FREE DOWNLOAD", 64, fill="#3a1a08"))
    b.append("</g>")
    return ("images_title_specific/vmkqa-portrait-ad.jpg", wrap(w, h, "".join(d), "".join(b)), w, h)


def share_picture():
    """The picture that goes with a share of the game (a JPEG, despite its file name)."""
    w, h = 1080, 1080
    rnd = random.Random(11)
    d = [rad("bg", [(0, "#1f3fb8"), (0.6, "#0b1f80"), (1, "#040a3a")], cx=0.5, cy=0.35, r=0.8),
         shadow("sh", 8, 7, 0.55)]
    b = [f'<rect width="{w}" height="{h}" fill="url(#bg)"/>']
    for _ in range(120):
        x, y, r = rnd.randint(0, w), rnd.randint(0, h), rnd.uniform(2, 8)
        b.append(f'<circle cx="{x}" cy="{y}" r="{r:.1f}" fill="#ffffff" opacity="0.35"/>')
    wd, wb = wheel.wheel_fragment("w")
    td, tb = wheel.wheeltext_fragment("t")
    hd, hb = wheel.hub_fragment("h")
    d += [wd, td, hd]
    s = 0.62
    b.append(f'<g transform="translate({540 - 540 * s} {650 - 540 * s}) scale({s}) rotate(30 540 540)">{wb}'
             f'<g transform="translate(54 54)">{tb}</g></g>')
    b.append(f'<g transform="translate({540 - 540 * s} {650 - 540 * s}) scale({s})">{hb}</g>')
    b.append('<g filter="url(#sh)">')
    b.append(title_text(540, 210, "LUMORA", 190, fill="#ffd400", extra='letter-spacing="10"'))
    b.append(head_text(540, 300, "Bible Trivia Quiz Game", 70))
    b.append(text(540, 1040, "Spin the wheel · Answer · Learn God's Word", 44, F_BODY, fill="#ffffff"))
    b.append("</g>")
    return ("images_title_specific/lumoraad.jpg.txt.txt", wrap(w, h, "".join(d), "".join(b)), w, h)


def pictures():
    return [logo(), title_picture(), lightning(), advert(), share_picture()]
