#!/usr/bin/env bash
# Installs what is missing, builds, starts a local game server (SQLite, data in ./server-data) and the game in a
# window against it. Extra arguments go to the game. The server stops when the game ends.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
# Line tables are enough debug information for a backtrace, and they build a fifth faster than full -g.
flags="-O2 -g1 -DNDEBUG"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DLUMORA_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target lumora lumora-server question_files
mkdir -p documents server-data
build/server/lumora-server --listen 127.0.0.1 --port 8787 --data server-data --log server-data/server.log \
  --sandbox-pictures yes &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
build/lumora --resources assets --documents documents --server http://127.0.0.1:8787 \
  --graph-host http://127.0.0.1:8787 "$@"
