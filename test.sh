#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (window tests under Xvfb, audio on SDL's dummy driver),
# the browser version's build and its test in headless Chromium among them.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh --web
jobs=$(nproc)
# Compiled objects are kept in ccache's folder (~/.cache/ccache), paths relative to the checkout, so that a
# later run, in this checkout or a fresh clone, compiles only what changed. The folder an object was compiled
# in is left out of its key (the line tables then name the first checkout's folder, which a backtrace does
# not need).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Line tables are enough debug information for a backtrace, and they build a fifth faster than full -g.
flags="-O2 -g1 -DNDEBUG"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DLUMORA_BENCH=ON \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build -j"$jobs"
export SDL_AUDIODRIVER=dummy
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build -j"$jobs" --output-on-failure "$@"
