#!/bin/sh
# Regenerates every picture the game opens (assets/images/, assets/images_title_specific/)
# from the hand-written vector sources in tools/art/, and the fonts of assets/fonts/.
# Needs: python3, librsvg2-bin (rsvg-convert), imagemagick, and the font packages that
# tools/art/fonts.sh names. Usage: tools/make_art.sh [--only NAME-PART ...]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
sh "$HERE/art/fonts.sh"
python3 "$HERE/art/gen_art.py" "$@"
