#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (window tests under Xvfb, audio on SDL's dummy driver),
# then the browser test.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
jobs=$(nproc)
# Line tables are enough debug information for a backtrace, and they build a fifth faster than full -g.
flags="-O2 -g1 -DNDEBUG"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DLUMORA_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
export SDL_AUDIODRIVER=dummy
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build -j"$jobs" --output-on-failure "$@"
# The browser version, built (its libraries once per machine, into a cache outside the checkout) and played in
# Debian's headless Chromium against the server just built.
tests/web/run_browser_test.sh build
