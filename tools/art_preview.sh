#!/bin/sh
# Lays the rendered art out as the game shows it, for a look by eye:
#   /tmp/art-preview/wheel-<deg>.png   the spin screen's wheel assembly at wheel rotations 30, 90, 330
#   /tmp/art-preview/certificate.png   the big certificate with sample texts and its seal
#   /tmp/art-preview/certificate-game.png  the whole-game certificate with its score and accuracy
# Run tools/make_art.sh first. Needs python3, rsvg-convert and ImageMagick.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:-/tmp/art-preview}
mkdir -p "$OUT"
exec python3 - "$ROOT" "$OUT" <<'EOF'
import os, shutil, subprocess, sys, tempfile

root, out = sys.argv[1], sys.argv[2]
assets = os.path.join(root, "assets")
img = lambda p: os.path.join(assets, p)
conv = shutil.which("convert-im6.q16") or shutil.which("convert")
fonts = os.path.join(assets, "fonts")
import json
slots = json.load(open(os.path.join(fonts, "fonts.json")))["slots"]
font = lambda n: os.path.join(fonts, slots[n - 1])
sys.path.insert(0, os.path.join(root, "tools", "art"))
import wheel

def run(*args):
    subprocess.run([str(a) for a in args], check=True)

# ---- The spin screen: W x H = 1080 x 1920 -----------------------------------------------
W, H = 1080, 1920
cx, cy = W / 2, H - 0.52 * W                  # wheel centre
main_font = 0.05 * H
tmp = tempfile.mkdtemp()
for deg in (30, 90, 330):
    slot = wheel.slot_under_pointer(deg)
    label = wheel.LABELS[slot - 1]
    scene = os.path.join(out, f"wheel-{deg}.png")
    rot = lambda src, size, name: (run(conv, src, "-background", "none", "-rotate", deg, "-gravity", "center",
                                       "-extent", f"{size}x{size}", "+repage", os.path.join(tmp, name)),
                                   os.path.join(tmp, name))[1]
    wheel_r = rot(img("images/wheelnew.png"), W, "w.png")
    text_r = rot(img("images_title_specific/wheeltext.png"), round(0.9 * W), "t.png")
    sh = round(0.25 * H)
    sw = round(sh * 160 / 560)
    y0 = round(cy - W / 2)
    run(conv, "-size", f"{W}x{H}", "gradient:#0000cc-#00001a",
        "(", img("images/wheelstandleft.png"), "-resize", f"{sw}x{sh}!", ")", "-geometry",
        f"+{round(-0.04 * W)}+{round(cy - sh / 2)}", "-composite",
        "(", img("images/wheelstandright.png"), "-resize", f"{sw}x{sh}!", ")", "-geometry",
        f"+{round(W + 0.04 * W - sw)}+{round(cy - sh / 2)}", "-composite",
        wheel_r, "-geometry", f"+0+{y0}", "-composite",
        img("images/wheelnewlights.png"), "-geometry", f"+0+{y0}", "-composite",
        text_r, "-geometry", f"+{round(0.05 * W)}+{round(cy - 0.45 * W)}", "-composite",
        img("images/spinnew.png"), "-geometry", f"+0+{y0}", "-composite",
        "-fill", "#00000040", "-draw", f"circle {cx},{cy} {cx + 0.07 * W},{cy}",
        "-font", font(3), "-pointsize", round(0.52 * main_font), "-fill", "white", "-gravity", "center",
        "-annotate", f"+0+{round(cy - H / 2)}", "SPIN",
        "-font", font(2), "-pointsize", 44, "-fill", "yellow", "-gravity", "north",
        "-annotate", "+0+120", f"wheel rotation {deg}°\nthe landing rule puts slot {slot} under the pointer:\n{label}",
        scene)
    print(scene, "- rule: slot", slot, label)

# ---- The certificate: texts where the certificates screen puts them ------------------------
def ascent(fontfile, size):
    """Distance from a text's top to its baseline, as SDL_ttf lays a line out."""
    res = subprocess.run([conv, "-debug", "annotate", "xc:", "-font", fontfile, "-pointsize", str(size),
                          "-annotate", "0", "Ag", "null:"], capture_output=True, text=True).stderr
    for line in res.splitlines():
        if "Metrics:" in line:
            parts = dict(p.strip().split(": ") for p in line.split("Metrics:")[1].split(";") if ": " in p)
            return float(parts["ascent"])
    return 0.8 * size

def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;")

def certificate(name, title, seal_suffix, dst, score=None, accuracy=None):
    cw, ch = 3151, 2401
    work = tempfile.mkdtemp()
    for f in ("images_title_specific/certificate_big.jpg", f"images_title_specific/ach-{seal_suffix}.png",
              "images/ach-spinning.png"):
        shutil.copy(img(f), os.path.join(work, os.path.basename(f)))
    texts = [
        (name, 7, 0.085 * ch, 0.61 * cw, 0.48 * ch, "#ffff00", "middle"),
        (title, 8, 0.03825 * ch, 0.61 * cw, 0.605 * ch, "#ffff00", "middle"),
        ("Dated this 22nd day of March, 2026", 8, 0.02 * ch, 0.61 * cw, 0.7 * ch, "#ffffff", "middle"),
        ("Rev. Samuel Whitfield", 1, 0.04 * ch, 0.407 * cw, 0.84 * ch, "#ffffff", "middle"),
        ("Hannah Quill", 1, 0.04 * ch, 0.78 * cw, 0.835 * ch, "#ffffff", "middle"),
        ("samsung/SM-A546B, Android, 34", 2, 0.01 * ch, 0.02 * cw, 0.98 * ch, "#ffffff", "start"),
    ]
    s = 0.15 * cw
    sx, sy = 0.165 * cw - s / 2, 0.85 * ch - s / 2
    if score is not None:
        texts.append((score, 8, 0.06 * s, sx + 0.505 * s, None, "#b77c1d", "middle", sy + 0.425 * s))
        texts.append((accuracy + "%", 8, 0.09 * s, sx + 0.65 * s, None, "#b77c1d", "middle", sy + 0.675 * s))
    body = [f'<image href="certificate_big.jpg" x="0" y="0" width="{cw}" height="{ch}"/>',
            f'<image href="ach-spinning.png" x="{sx}" y="{sy}" width="{s}" height="{s}"/>',
            f'<image href="ach-{seal_suffix}.png" x="{sx}" y="{sy}" width="{s}" height="{s}"/>']
    for t in texts:
        txt, slot, size, x, y, col, anchor = t[:7]
        f = font(slot)
        fam = subprocess.run(["fc-query", "-f", "%{family[0]}", f], capture_output=True, text=True).stdout
        a = ascent(f, size)
        if y is None:                       # centred on a point: the seal's numbers
            baseline = t[7] - size * 0.6 + a
        else:                               # top one font size above y
            baseline = y - size + a
        body.append(f'<text x="{x:.1f}" y="{baseline:.1f}" font-family="{fam}" font-size="{size:.1f}" '
                    f'text-anchor="{anchor}" fill="{col}">{esc(txt)}</text>')
    svg = os.path.join(work, "cert.svg")
    with open(svg, "w") as fh:
        fh.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{cw}" height="{ch}" '
                 f'viewBox="0 0 {cw} {ch}">{"".join(body)}</svg>')
    conf = os.path.join(work, "fonts.conf")
    with open(conf, "w") as fh:
        fh.write(f'<?xml version="1.0"?><fontconfig><dir>{fonts}</dir><cachedir>{work}/c</cachedir></fontconfig>')
    subprocess.run(["rsvg-convert", "-w", "1575", "-h", "1200", "-o", dst, svg], check=True,
                   env=dict(os.environ, FONTCONFIG_FILE=conf))
    print(dst)

certificate("Mary-Ann Ödegård", "THE GOSPELS", "thegospels", os.path.join(out, "certificate.png"))
certificate("Łukasz Nowak", "LUMORA", "lumora1", os.path.join(out, "certificate-game.png"),
            score="12480", accuracy="87.5")
EOF
