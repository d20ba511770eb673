#!/usr/bin/env bash
# Installs what is missing, builds, starts a local game server (SQLite, data in ./server-data) and the game in a
# window against it. Extra arguments go to the game. The server stops when the game ends.
#
#   ./run.sh --web   builds the browser version as well (what is missing of it), starts the server serving it and
#                    prints the address to open; LUMORA_LISTEN=0.0.0.0 lets a phone on the same network reach it.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--web" ]; then
  tools/setup.sh --web
  flags="-O2 -g1 -DNDEBUG"
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DLUMORA_BENCH=OFF >/dev/null
  cmake --build build -j"$(nproc)" --target lumora-server question_files
  tools/web_build.sh
  listen="${LUMORA_LISTEN:-127.0.0.1}"
  port="${LUMORA_PORT:-8787}"
  mkdir -p server-data
  host="$listen"
  if [ "$listen" = "0.0.0.0" ]; then host=$(hostname -I 2>/dev/null | awk '{print $1}'); fi
  echo "Lumora in the browser: open http://${host:-127.0.0.1}:$port/ (Ctrl-C stops the server)"
  exec build/server/lumora-server --listen "$listen" --port "$port" --data server-data --log server-data/server.log \
    --sandbox-pictures yes --web-root build-web/site
fi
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
