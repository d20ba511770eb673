#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (window tests under Xvfb, audio on SDL's dummy driver).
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
