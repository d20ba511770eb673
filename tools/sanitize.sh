#!/usr/bin/env bash
# Builds the game, the server and the tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs the whole test suite there (the fuzz targets already run sanitized in ./test.sh).
# Extra arguments go to ctest, e.g. tools/sanitize.sh -R SavedGame.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
flags="-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DLUMORA_BENCH=OFF -DLUMORA_FUZZ=OFF >/dev/null
cmake --build build-sanitize -j"$(nproc)"
export SDL_AUDIODRIVER=dummy
# Leak reports are off: what SDL and the video and audio drivers allocate once and keep until exit is not ours.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build-sanitize -j"$(nproc)" --output-on-failure "$@"
