#!/usr/bin/env bash
# Builds the browser version of the game into a folder of static files (default build-web/site).
#
# The SDL2 family, freetype, HarfBuzz and libmpg123 are built for WebAssembly from Debian's own source packages with Debian's
# emscripten, once per machine, into a cache outside the checkout (LUMORA_WEB_CACHE, default
# ~/.cache/lumora-web); a library is rebuilt only when it is missing or its options changed.
#
#   tools/web_build.sh [--deps-only] [--bench] [--build DIR] [--out DIR]
#
# --build: the folder of the build (default build-web): the game's CMake build, the staged assets and, unless
# --out says otherwise, the site (DIR/site). --bench also builds the frame benchmark for the browser into
# DIR/bench (tests/web/frame_bench.py).
#
# Environment: LUMORA_WEB_CACHE (the dependency cache), LUMORA_WEB_JOBS (parallel jobs, default: the cores
# this process may use).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

deps_only=0
bench=0
build="$root/build-web"
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --deps-only) deps_only=1 ;;
    --bench) bench=1 ;;
    --out) out="$2"; shift ;;
    --build) build="$2"; shift ;;
    *) echo "usage: tools/web_build.sh [--deps-only] [--bench] [--build DIR] [--out DIR]" >&2; exit 2 ;;
  esac
  shift
done
out="${out:-$build/site}"

tools/setup.sh --web

cache="${LUMORA_WEB_CACHE:-$HOME/.cache/lumora-web}"
jobs="${LUMORA_WEB_JOBS:-$(nproc)}"
prefix="$cache/prefix"
# The node on some machines is not Debian's: emscripten's tools find their JavaScript modules only here.
export NODE_PATH=/usr/share/nodejs
mkdir -p "$cache/src" "$cache/build" "$prefix" "$build"
# One build of the libraries at a time in a cache that several checkouts share; their options (the stamps)
# name only files inside the cache, so any checkout finds them built.
exec 9>"$cache/lock"
flock 9
cp web/mpg123_prelude.cmake "$cache/mpg123_prelude.cmake"

# Unpacks a Debian source package into the cache once; prints its folder. apt-get checks each file it fetches
# against the mirror's signed index. A mirror may lack an upstream signature (*.asc) that the package lists,
# which makes apt-get source stop before unpacking; the checked files are then unpacked here, the upstream
# tarball first, Debian's folder over it and Debian's patches applied in their order.
source_dir() {
  local package="$1"
  local dir
  dir=$(find "$cache/src/$package" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n1)
  if [ -z "$dir" ]; then
    rm -rf "$cache/src/$package"
    mkdir -p "$cache/src/$package"
    (cd "$cache/src/$package" && apt-get source -qq "$package" >&2) || unpack_checked "$package" >&2
    dir=$(find "$cache/src/$package" -mindepth 1 -maxdepth 1 -type d | head -n1)
  fi
  echo "$dir"
}

unpack_checked() {
  local package="$1" at="$cache/src/$package"
  local missing
  missing=$(cd "$at" && awk '/^Files:/{f=1;next} /^[^ ]/{f=0} f&&NF==3{print $3}' ./*.dsc |
            while read -r f; do [ -f "$f" ] || echo "$f"; done)
  if [ -z "$(ls "$at"/*.dsc 2>/dev/null)" ] || echo "$missing" | grep -qv '\.asc$'; then
    echo "web build: the source package $package could not be fetched (missing: ${missing:-all})"
    return 1
  fi
  local orig debian dir
  orig=$(ls "$at"/*.orig.tar.* | grep -v '\.asc$' | head -n1)
  debian=$(ls "$at"/*.debian.tar.*)
  dir="$at/src"
  mkdir -p "$dir"
  tar -xf "$orig" -C "$dir" --strip-components=1
  tar -xf "$debian" -C "$dir"
  if [ -f "$dir/debian/patches/series" ]; then
    grep -v '^\s*\(#\|$\)' "$dir/debian/patches/series" | while read -r p _; do
      patch -d "$dir" -p1 -s <"$dir/debian/patches/$p"
    done
  fi
}

# Builds one library with emcmake into the prefix unless it was built there with the same options (a stamp
# holds them). Options: -S DIR builds the CMake project in that subfolder of the source.
build_library() {
  local package="$1" sub=""
  shift
  if [ "${1:-}" = "-S" ]; then sub="/$2"; shift 2; fi
  local stamp="$prefix/built/$package"
  if [ "$(cat "$stamp" 2>/dev/null)" = "$*" ]; then return; fi
  echo "web build: building $package for WebAssembly (once per machine)"
  local src
  src=$(source_dir "$package")
  rm -rf "$cache/build/$package"
  emcmake cmake -S "$src$sub" -B "$cache/build/$package" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_C_FLAGS="-O2" -DCMAKE_CXX_FLAGS="-O2" "$@" >"$cache/build/$package.log" 2>&1 ||
    { tail -n 30 "$cache/build/$package.log"; exit 1; }
  cmake --build "$cache/build/$package" -j"$jobs" >>"$cache/build/$package.log" 2>&1 ||
    { tail -n 30 "$cache/build/$package.log"; exit 1; }
  cmake --install "$cache/build/$package" >>"$cache/build/$package.log" 2>&1 ||
    { tail -n 30 "$cache/build/$package.log"; exit 1; }
  mkdir -p "$prefix/built"
  echo "$*" >"$stamp"
}

build_library libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
build_library freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# HarfBuzz shapes what SDL2_ttf draws (Arabic letters joined, right-to-left runs in order).
build_library harfbuzz -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_HAVE_GLIB=OFF \
  -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF
build_library libsdl2-ttf -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON
build_library libsdl2-image -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF
build_library libsdl2-mixer -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
  -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_WAVE=ON
# The music is streamed with libmpg123 (its CMake project is in ports/cmake; plain C, no assembly). CMake's
# type-size check cannot read emscripten's output: the sizes of WebAssembly's long and off_t are given.
build_library mpg123 -S ports/cmake -DBUILD_PROGRAMS=OFF -DBUILD_LIBOUT123=OFF -DNETWORK=OFF \
  -DCMAKE_PROJECT_INCLUDE="$cache/mpg123_prelude.cmake" -DHAVE_SIZEOF_LONG=TRUE -DSIZEOF_LONG=4 \
  -DHAVE_SIZEOF_OFF_T=TRUE -DSIZEOF_OFF_T=8

# nlohmann's JSON is header-only: the game takes Debian's copy through a folder that holds nothing else, so
# that no other header of the build machine is seen by the WebAssembly compiler.
mkdir -p "$prefix/include"
[ -e "$prefix/include/nlohmann" ] || ln -s /usr/include/nlohmann "$prefix/include/nlohmann"

flock -u 9
if [ "$deps_only" = 1 ]; then exit 0; fi

# The question files are made by the desktop program's converter, which the desktop build runs.
if [ ! -f assets/questions/categories.json ]; then
  echo "web build: the question files are missing; build them first: cmake --build build --target question_files" >&2
  exit 1
fi

# The game's objects are kept in ccache's folder as the desktop build's are (./test.sh), so a later build of a
# fresh clone compiles only what changed.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
emcmake cmake -S web -B "$build/game" "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release -DLUMORA_WEB_PREFIX="$prefix" \
  -DLUMORA_WEB_SITE="$out" -DLUMORA_WEB_BENCH="$build/bench" >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build/game" -j"$jobs"
if [ "$bench" = 1 ]; then cmake --build "$build/game" -j"$jobs" --target frame_bench; fi

# The assets in two packages: what the splash and the first screens need, loaded before the program starts,
# and the Bibles, the longer music and the largest fallback fonts, loaded after the first frame. A package is made again only when an asset (or
# this script) is newer than it.
stage="$build/assets"
later_music=$(find assets/sounds -name '*.mp3' -size +200k -printf '%f\n' | sort)
# The fallback fonts of Chinese, Japanese, Korean and colour emoji are most of the fonts' size.
later_fonts="DroidSansFallbackFull.ttf NotoColorEmoji.ttf"
if [ ! -f "$out/assets-core.data" ] || [ ! -f "$out/assets-later.data" ] ||
   [ -n "$(find assets tools/web_build.sh -newer "$out/assets-core.data" -print -quit)" ]; then
  rm -rf "$stage"
  mkdir -p "$stage/core" "$stage/later/sounds"
  cp -al assets/. "$stage/core/"
  mv "$stage/core/bibles" "$stage/later/bibles"
  for f in $later_music; do mv "$stage/core/sounds/$f" "$stage/later/sounds/$f"; done
  mkdir -p "$stage/later/fonts"
  for f in $later_fonts; do mv "$stage/core/fonts/$f" "$stage/later/fonts/$f"; done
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
