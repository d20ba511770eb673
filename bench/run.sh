#!/usr/bin/env bash
# Builds the game and the benchmarks in Release, runs the benchmarks under Xvfb with repetitions and prints a
# summary: the frame medians and the ratios ours / plain, the cost of a clock step, the time from launch to
# the first splash frame and the peak memory of a headless run of 10 s of game time; the play loop's effects
# (our CPU per frame, our software frame against a plain SDL program) and the loading of the question bank.
#
# Environment: BENCH_BUILD_DIR (build-release), BENCH_REPETITIONS (5), BENCH_LAUNCHES (20),
# BENCH_GAME_ARGS (--size 1080x1920). Extra arguments go to frame_bench (e.g. --benchmark_filter=software).
# Full results are kept in $BENCH_BUILD_DIR/bench-results/.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BENCH_BUILD_DIR:-build-release}
reps=${BENCH_REPETITIONS:-5}
launches=${BENCH_LAUNCHES:-20}
read -r -a game_args <<<"${BENCH_GAME_ARGS:---size 1080x1920}"
out=$build/bench-results
mkdir -p "$out"
jobs=$(nproc)

echo "building in $build (Release) ..." >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=OFF -DLUMORA_BENCH=ON >"$out/configure.log" 2>&1
cmake --build "$build" -j"$jobs" --target frame_bench clock_bench play_bench >"$out/build-bench.log" 2>&1 ||
  { tail -20 "$out/build-bench.log" >&2; exit 1; }
game_built=yes
cmake --build "$build" -j"$jobs" --target lumora >"$out/build-game.log" 2>&1 || game_built=no

export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER
# The screen is larger than the 1080x1920 window, so the window is not shrunk to fit.
xvfb=(xvfb-run -a -s "-screen 0 1200x2100x24")
common=(--benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true --benchmark_out_format=csv)

echo "frame benchmarks ($reps repetitions, interleaved) ..." >&2
"${xvfb[@]}" "$build/bench/frame_bench" "${common[@]}" --benchmark_enable_random_interleaving=true \
  --benchmark_out="$out/frame.csv" "$@" >"$out/frame.txt" 2>&1 || { cat "$out/frame.txt" >&2; exit 1; }
echo "play loop and question bank benchmarks ($reps repetitions, interleaved) ..." >&2
"$build/bench/play_bench" "${common[@]}" --benchmark_enable_random_interleaving=true \
  --benchmark_out="$out/play.csv" >"$out/play.txt" 2>&1 || { cat "$out/play.txt" >&2; exit 1; }
echo "clock benchmarks ..." >&2
"${xvfb[@]}" "$build/bench/clock_bench" "${common[@]}" --benchmark_out="$out/clock.csv" >"$out/clock.txt" 2>&1 ||
  { cat "$out/clock.txt" >&2; exit 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

launch_ms=- start_ms=- peak_kb=- launch_note=""
if [ "$game_built" = yes ]; then
  echo "launch to first frame ($launches runs) and peak memory ..." >&2
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # The game starts 1 ms after launch and puts up its splash screen at once.
  printf 'wait 1\nscreenshot %s/first.png\nexpect-screen G_splash\n' "$work" >"$work/first.txt"
  printf 'wait 1\nscreenshot %s/first.png\nwait 9999\nscreenshot %s/last.png\n' "$work" "$work" >"$work/ten-seconds.txt"
  game=("$build/lumora" --resources assets --headless "${game_args[@]}")
  printf 'wait 1\n' >"$work/start-only.txt"
  # Median milliseconds from process start to exit over first starts (a fresh documents folder each time).
  launch() {
    for _ in $(seq "$launches"); do
      rm -rf "$work/documents" && mkdir -p "$work/documents"
      t0=$(date +%s%N)
      "${game[@]}" --documents "$work/documents" --script "$1" >"$work/run.log" 2>&1 ||
        { cat "$work/run.log" >&2; exit 1; }
      t1=$(date +%s%N)
      echo $(((t1 - t0) / 1000))
    done | median | awk '{ printf "%.1f", $1 / 1000 }'
  }
  launch_ms=$(launch "$work/first.txt")
  start_ms=$(launch "$work/start-only.txt")
  rm -rf "$work/documents" && mkdir -p "$work/documents"
  /usr/bin/time -v "${game[@]}" --documents "$work/documents" --script "$work/ten-seconds.txt" \
    >"$out/ten-seconds.log" 2>&1 || { cat "$out/ten-seconds.log" >&2; exit 1; }
  peak_kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$out/ten-seconds.log")
else
  launch_note=" (the game did not build: see $out/build-game.log)"
fi

# The play benchmarks' medians: name, real time, CPU time and the counters worst_ms and questions, found by the
# header's column names.
awk -F, '$1 == "name" { for (i = 1; i <= NF; ++i) { h = $i; gsub(/"/, "", h); col[h] = i } next }
  $1 ~ /_median"?$/ {
    name = $1; gsub(/"/, "", name); sub(/\/min_time:[^\/_]*/, "", name); sub(/\/real_time/, "", name);
    sub(/_median$/, "", name);
    w = ("worst_ms" in col) ? $col["worst_ms"] : ""; q = ("questions" in col) ? $col["questions"] : "";
    print name, $3, $4, (w == "" ? "-" : w), (q == "" ? "-" : q) }' "$out/play.csv" >"$out/play-medians.txt"
play() { awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$out/play-medians.txt"; }
fx() { local v; v=$(play "$1" "$2"); [ -n "$v" ] && [ "$v" != - ] && printf "%${3:-8}.${4:-3}f" "$v" || printf "%${3:-8}s" -; }

# The medians from the CSV files: name,iterations,real_time,cpu_time,time_unit,...
medians() {
  awk -F, 'NR > 1 && $1 ~ /_median"?$/ {
    name = $1; gsub(/"/, "", name); sub(/\/min_time:[^\/_]*/, "", name); sub(/\/real_time/, "", name);
    sub(/_median$/, "", name); label = $8; gsub(/"/, "", label); print name, $3, $5, label }' "$@"
}
medians "$out/frame.csv" "$out/clock.csv" >"$out/medians.txt"
value() { awk -v n="$1" '$1 == n { print $2 }' "$out/medians.txt"; }
label() { awk -v n="$1" '$1 == n { $1 = $2 = $3 = ""; sub(/^ +/, ""); print }' "$out/medians.txt"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.2f", a / b }'; }
ms() { local v; v=$(value "$1"); [ -n "$v" ] && printf '%8.3f ms' "$v" || printf '%11s' "skipped"; }

a=$(value frame/a_ours_cpu) pc=$(value frame/plain_cpu)
b=$(value frame/b_ours_software) ds=$(value frame/d_plain_software)
c=$(value frame/c_ours_window) dw=$(value frame/d_plain_window)
both=$(value clock/step/timers:10000/tweens:10000)
timers=$(value clock/step/timers:10000/tweens:0)
tweens=$(value clock/step/timers:0/tweens:10000)

cat <<EOF
Lumora benchmarks: medians of $reps repetitions, $(nproc) CPUs ($(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo))
frame 1080x1920: 750 circles, 2250 stars, 350 streaks, gradient, 40 texts
  a) ours, CPU (advance + build)       $(ms frame/a_ours_cpu)   plain $(ms frame/plain_cpu), ratio $(ratio "$a" "$pc")
  b) ours, software renderer           $(ms frame/b_ours_software)   [$(label frame/b_ours_software)]
  d) plain, software renderer          $(ms frame/d_plain_software)   ratio b/d $(ratio "$b" "$ds")
  c) ours, window under Xvfb           $(ms frame/c_ours_window)   [$(label frame/c_ours_window)]
  d) plain, window under Xvfb          $(ms frame/d_plain_window)   ratio c/d $(ratio "$c" "$dw")
clock step (16.67 ms of game time)
  10,000 timers + 10,000 tweens        $(printf '%8.1f us' "${both:-0}")   $(awk -v t="${both:-0}" 'BEGIN { printf "%.0f ns", t * 1000 / 20000 }') per item
  10,000 timers alone                  $(printf '%8.1f us' "${timers:-0}")   $(awk -v t="${timers:-0}" 'BEGIN { printf "%.0f ns", t * 1000 / 10000 }') per timer
  10,000 tweens alone                  $(printf '%8.1f us' "${tweens:-0}")   $(awk -v t="${tweens:-0}" 'BEGIN { printf "%.0f ns", t * 1000 / 10000 }') per tween
play loop effects 1080x1920 (the game's assets): a) CPU per frame, advance 16.67 ms + build (goal < 2 ms);
b) whole frame in the software renderer at fixed moments vs d) a plain SDL program drawing the same shapes (goal b/d <= 1.2)
                                   a) CPU ms (worst)    b) ours ms    d) plain ms    b/d
$(for e in question_fireworks big_firework moving_circles; do
  p=play/$e
  printf '  %-30s %s (%s)   %s   %s   %s\n' "$e" "$(fx $p/a_ours_cpu 3)" "$(fx $p/a_ours_cpu 4 5 2)" \
    "$(fx $p/b_ours_software 2 10 2)" "$(fx $p/d_plain_software 2 10 2)" \
    "$(ratio "$(play $p/b_ours_software 2)" "$(play $p/d_plain_software 2)")"
done)
question bank, loadJSONquestionFiles (goal for 10,000 questions < 50 ms)
$(printf '  %-34s %8s ms\n' "shipped files ($(fx bank/shipped 5 1 0) questions)" "$(fx bank/shipped 2 8 2)" \
  "generated ($(fx bank/synthetic_10000 5 1 0) questions)" "$(fx bank/synthetic_10000 2 8 2)")
game (headless, ${game_args[*]})$launch_note
  launch to first splash frame         $launch_ms ms (median of $launches first starts: start, frame, PNG written, exit)
    the same without the screenshot    $start_ms ms
  peak memory, 10 s of game time       $peak_kb kB (maximum resident set size)
EOF
