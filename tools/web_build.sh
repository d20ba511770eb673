#!/usr/bin/env bash
# Builds the browser version of the game into a folder of static files (default build-web/site).
#
# The SDL2 family and freetype are built for WebAssembly from Debian's own source packages with Debian's
# emscripten, once per machine, into a cache outside the checkout (LUMORA_WEB_CACHE, default
# ~/.cache/lumora-web); a library is rebuilt only when its installed files are missing.
#
#   tools/web_build.sh [--deps-only] [--out DIR]
#
# Environment: LUMORA_WEB_CACHE (the dependency cache), LUMORA_WEB_JOBS (parallel jobs, default: the cores
# this process may use).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

deps_only=0
out="$root/build-web/site"
while [ $# -gt 0 ]; do
  case "$1" in
    --deps-only) deps_only=1 ;;
    --out) out="$2"; shift ;;
    *) echo "usage: tools/web_build.sh [--deps-only] [--out DIR]" >&2; exit 2 ;;
  esac
  shift
done

tools/setup.sh --web

cache="${LUMORA_WEB_CACHE:-$HOME/.cache/lumora-web}"
jobs="${LUMORA_WEB_JOBS:-$(nproc)}"
prefix="$cache/prefix"
# The node on some machines is not Debian's: emscripten's tools find their JavaScript modules only here.
export NODE_PATH=/usr/share/nodejs
mkdir -p "$cache/src" "$cache/build" "$prefix" build-web

# Unpacks a Debian source package into the cache once; prints its folder.
source_dir() {
  local package="$1"
  local dir
  dir=$(find "$cache/src/$package" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n1)
  if [ -z "$dir" ]; then
    rm -rf "$cache/src/$package"
    mkdir -p "$cache/src/$package"
    (cd "$cache/src/$package" && apt-get source -qq "$package" >&2)
    dir=$(find "$cache/src/$package" -mindepth 1 -maxdepth 1 -type d | head -n1)
  fi
  echo "$dir"
}

# Builds one library with emcmake into the prefix unless the file that marks it is there.
build_library() {
  local package="$1" marker="$2"
  shift 2
  if [ -f "$prefix/$marker" ]; then return; fi
  echo "web build: building $package for WebAssembly (once per machine)"
  local src
  src=$(source_dir "$package")
  rm -rf "$cache/build/$package"
  emcmake cmake -S "$src" -B "$cache/build/$package" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_C_FLAGS="-O2" "$@" >"$cache/build/$package.log" 2>&1 ||
    { tail -n 30 "$cache/build/$package.log"; exit 1; }
  cmake --build "$cache/build/$package" -j"$jobs" >>"$cache/build/$package.log" 2>&1 ||
    { tail -n 30 "$cache/build/$package.log"; exit 1; }
  cmake --install "$cache/build/$package" >>"$cache/build/$package.log" 2>&1 ||
    { tail -n 30 "$cache/build/$package.log"; exit 1; }
}

build_library libsdl2 lib/libSDL2.a -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
build_library freetype lib/libfreetype.a -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build_library libsdl2-ttf lib/libSDL2_ttf.a -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF
build_library libsdl2-image lib/libSDL2_image.a -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF
build_library libsdl2-mixer lib/libSDL2_mixer.a -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
  -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_WAVE=ON

# nlohmann's JSON is header-only: the game takes Debian's copy through a folder that holds nothing else, so
# that no other header of the build machine is seen by the WebAssembly compiler.
mkdir -p "$prefix/include"
[ -e "$prefix/include/nlohmann" ] || ln -s /usr/include/nlohmann "$prefix/include/nlohmann"

if [ "$deps_only" = 1 ]; then exit 0; fi

# The question files are made by the desktop program's converter, which the desktop build runs.
if [ ! -f assets/questions/categories.json ]; then
  echo "web build: the question files are missing; build them first: cmake --build build --target question_files" >&2
  exit 1
fi

emcmake cmake -S web -B build-web/game -DCMAKE_BUILD_TYPE=Release -DLUMORA_WEB_PREFIX="$prefix" \
  -DLUMORA_WEB_SITE="$out" >build-web/configure.log 2>&1 || { cat build-web/configure.log; exit 1; }
cmake --build build-web/game -j"$jobs"

# The assets in two packages: what the splash and the first screens need, loaded before the program starts,
# and the Bibles and the music, loaded after the first frame. A package is made again only when an asset is
# newer than it.
stage="$root/build-web/assets"
later_music=$(find assets/sounds -name '*.mp3' -size +200k -printf '%f\n' | sort)
if [ ! -f "$out/assets-core.data" ] || [ ! -f "$out/assets-later.data" ] ||
   [ -n "$(find assets -newer "$out/assets-core.data" -print -quit)" ]; then
  rm -rf "$stage"
  mkdir -p "$stage/core" "$stage/later/sounds"
  cp -al assets/. "$stage/core/"
  mv "$stage/core/bibles" "$stage/later/bibles"
  for f in $later_music; do mv "$stage/core/sounds/$f" "$stage/later/sounds/$f"; done
  rm -f "$stage/core/README.md"
  for pack in core later; do
    (cd "$stage" && python3 /usr/share/emscripten/tools/file_packager.py "$out/assets-$pack.data" --preload "$pack@/assets" --no-node \
      --js-output="$out/assets-$pack.js" >/dev/null)
  done
fi
# Gzip copies beside the large files, for the server to send to browsers that take gzip.
for f in "$out"/lumora.js "$out"/lumora.wasm "$out"/assets-*.data "$out"/assets-*.js; do
  if [ ! -f "$f.gz" ] || [ "$f" -nt "$f.gz" ]; then gzip -6 -k -f "$f"; fi
done
echo "web build: $out"
