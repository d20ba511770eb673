#!/usr/bin/env bash
# The game server's benchmark against another commit of it in the same run: builds lumora-server of BASE (a
# commit, a branch) in a git worktree of its own, builds this checkout's server and benchmark, and runs
# server_bench with the base beside ours. Further arguments go to server_bench (--storage mariadb, --seconds 4,
# --rounds 3, --connections 1,50,200,1000, --attackers 500).
#
#   bench/server_bench.sh BASE [server_bench arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: bench/server_bench.sh BASE [server_bench arguments]" >&2; exit 2; }
base=$1
shift
jobs=${BENCH_JOBS:-4}
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
command -v ccache >/dev/null && flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

tree=build-bench-base/source
if [ -d "$tree" ]; then
  git -C "$tree" checkout -q --detach "$base"
else
  git worktree add -q --detach "$tree" "$base"
fi
echo "base: $(git -C "$tree" log --oneline -1)" >&2
cmake -S "$tree" -B build-bench-base/build "${flags[@]}" -DLUMORA_TESTS=OFF >/dev/null
cmake --build build-bench-base/build -j"$jobs" --target lumora-server >/dev/null

cmake -S . -B build-bench "${flags[@]}" -DLUMORA_TESTS=OFF -DLUMORA_BENCH=ON >/dev/null
cmake --build build-bench -j"$jobs" --target server_bench >/dev/null
echo "ours: $(git log --oneline -1)" >&2
build-bench/server/server_bench --base build-bench-base/build/server/lumora-server "$@"
