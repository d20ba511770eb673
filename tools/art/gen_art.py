#!/usr/bin/env python3
"""Writes the game's SVG art into tools/art/svg/ and renders it into assets/.

Usage: gen_art.py [--svg-only] [--only SUBSTRING ...]

Rendering uses rsvg-convert (librsvg2-bin) and ImageMagick's convert; the texts in the art
use the fonts in assets/fonts/ through a private fontconfig file, so the result depends on
the repository's own fonts only. Run through tools/make_art.sh.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import wheel        # noqa: E402
import icons        # noqa: E402
import medals       # noqa: E402
import pictures     # noqa: E402
import certificate  # noqa: E402
import applelogo    # noqa: E402

ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
ASSETS = os.path.join(ROOT, "assets")
SVG_DIR = os.path.join(HERE, "svg")
JPEG_QUALITY = 85


def all_pictures():
    """(asset path, svg text, width, height) of every picture; JPEGs are named .jpg or .jpg.txt.txt."""
    out = []
    for mod in (wheel, icons, medals, pictures, certificate, applelogo):
        out.extend(mod.pictures())
    names = [p[0] for p in out]
    assert len(names) == len(set(names)), "a picture is made twice"
    return out


def fontconfig_file(tmp):
    path = os.path.join(tmp, "fonts.conf")
    with open(path, "w") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n'
                f'  <dir>{os.path.join(ASSETS, "fonts")}</dir>\n  <cachedir>{os.path.join(tmp, "cache")}</cachedir>\n'
                '</fontconfig>\n')
    return path


def convert_tool():
    for name in ("convert-im6.q16", "convert"):
        path = shutil.which(name)
        if path:
            return path
    sys.exit("ImageMagick's convert is needed")


def svg_name(asset):
    return asset.replace("/", "__").split(".")[0] + ".svg"


def is_jpeg(asset):
    return ".jpg" in asset


def main(argv):
    svg_only = "--svg-only" in argv
    only = []
    if "--only" in argv:
        only = argv[argv.index("--only") + 1:]
    os.makedirs(SVG_DIR, exist_ok=True)
    pics = all_pictures()
    if only:
        pics = [p for p in pics if any(o in p[0] for o in only)]
    for asset, svg, _, _ in pics:
        with open(os.path.join(SVG_DIR, svg_name(asset)), "w") as f:
            f.write(svg)
    if svg_only:
        return 0
    conv = convert_tool()
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, FONTCONFIG_FILE=fontconfig_file(tmp))
        for asset, _, w, h in pics:
            src = os.path.join(SVG_DIR, svg_name(asset))
            dst = os.path.join(ASSETS, asset)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            png = os.path.join(tmp, "out.png")
            subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-o", png, src], check=True, env=env)
            if is_jpeg(asset):
                subprocess.run([conv, png, "-background", "white", "-flatten", "-strip", "-sampling-factor",
                                "4:2:0", "-quality", str(JPEG_QUALITY), "jpg:" + dst], check=True)
            else:
                subprocess.run([conv, png, "-strip", "-define", "png:compression-level=9", "png:" + dst],
                               check=True)
            print(f"{asset}  {w}x{h}  {os.path.getsize(dst)} bytes")
    with open(os.path.join(SVG_DIR, "manifest.json"), "w") as f:
        json.dump([{"file": a, "svg": svg_name(a), "width": w, "height": h} for a, _, w, h in all_pictures()],
                  f, indent=1)
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
