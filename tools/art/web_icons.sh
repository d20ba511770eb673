#!/usr/bin/env bash
# The home-screen icons of the browser version (web/site/icon-*.png): the game's wheel on the page's colour,
# inside the middle of the square that a round or rounded mask keeps.
set -euo pipefail
cd "$(dirname "$0")/../.."
wheel="data:image/png;base64,$(base64 -w0 assets/images/wheelnew.png)"
for size in 192 512; do
  svg=$(mktemp --suffix=.svg)
  cat >"$svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="$size" height="$size" viewBox="0 0 100 100">
  <defs><radialGradient id="g" cx="50%" cy="40%" r="70%"><stop offset="0" stop-color="#3a2a7a"/><stop offset="1" stop-color="#1b1140"/></radialGradient></defs>
  <rect width="100" height="100" fill="url(#g)"/>
  <image x="14" y="14" width="72" height="72" xlink:href="$wheel"/>
</svg>
SVG
  rsvg-convert --unlimited -w "$size" -h "$size" "$svg" -o "web/site/icon-$size.png"
  rm -f "$svg"
done
