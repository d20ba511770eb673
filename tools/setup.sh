#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the game and the tests need and is not there yet.
set -euo pipefail

packages=(
  cmake g++ make pkg-config ccache clang libclang-rt-14-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libmpg123-dev
  libcurl4-openssl-dev nlohmann-json3-dev libcpp-httplib-dev libssl-dev
  libsqlite3-dev libmariadb-dev
  libmaxminddb-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri openssl
  mariadb-server galera-4 rsync haproxy
  python3-aiosmtpd
)
# Tools that regenerate the content (Bible texts, art, audio); the build itself does not need them.
content_packages=(
  python3 diatheke sword-text-kjv sword-text-web
  fluidsynth fluid-soundfont-gm lame sox libsox-fmt-mp3 librsvg2-bin imagemagick
  fonts-kristi fonts-open-sans fonts-lato fonts-sil-andika fonts-league-spartan fonts-jetbrains-mono
  fonts-texgyre fonts-quattrocento fonts-noto-core fonts-noto-color-emoji fonts-droid-fallback
)

# The browser version: Debian's emscripten, the tools that unpack Debian's source packages of the libraries it
# builds, and the browser its test drives.
web_packages=(emscripten dpkg-dev chromium)

want=("${packages[@]}")
if [ "${1:-}" = "--content" ]; then want+=("${content_packages[@]}"); fi
if [ "${1:-}" = "--web" ]; then want+=("${web_packages[@]}"); fi

sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
# The web build unpacks the SDL2 family and freetype with apt-get source, which needs the mirror's source lists.
src_list=/etc/apt/sources.list.d/lumora-web-src.sources
if [ "${1:-}" = "--web" ] && [ ! -f "$src_list" ]; then
  echo "Adding Debian's source package lists ($src_list)"
  uris=$(grep -h -m1 '^URIs:' /etc/apt/sources.list.d/debian.sources 2>/dev/null | awk '{print $2}')
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  printf 'Types: deb-src\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: %s\n' \
    "${uris:-http://deb.debian.org/debian}" "$suite" "$suite" /usr/share/keyrings/debian-archive-keyring.gpg |
    $sudo tee "$src_list" >/dev/null
  $sudo apt-get update -qq
fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
