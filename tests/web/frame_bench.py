#!/usr/bin/env python3
"""The frame benchmark's scene (bench/frame_bench.cpp: the busiest frame, 1080x1920) in Debian's headless Chromium,
served by lumora-server on loopback from build-web/bench (tools/web_build.sh --bench), beside the desktop build's
frame_bench in SDL's software renderer under Xvfb when --desktop names it. Both draw the scene scaled into the
same number of pixels: the page's canvas at its CSS size (540x960) times the page's pixel ratio (--scale, at most
2), the desktop window at that size. The figure is the time from one drawn frame to the next; the page's
includes what Chromium does to show the frame. Each run measures both sides one after the other; the figures are
the medians over the runs, with the ratios of the page's to the desktop's. On a shared machine pin both to the
same cores: taskset -c 2,3 tests/web/frame_bench.py ... (the browser, the server and Xvfb inherit it).

  frame_bench.py --server BINARY [--bench FOLDER] [--desktop BINARY] [--frames N] [--runs R] [--scale S]
                 [--renderer NAME] [--trace FILE] [--chromium PATH] [--chromium-arg ARG ...]

--renderer makes the page use that SDL renderer (software, opengles2) instead of the one the game chooses.
--trace writes Chromium's trace of the last page run to FILE and prints where its time went. --chromium-arg
passes a switch to the browser (e.g. --disable-gpu-vsync), to see what it changes."""

import argparse
import collections
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import start_server  # noqa: E402
from cdp import Browser  # noqa: E402

CSS_W, CSS_H = 540, 960
LINE = re.compile(r"frames \d+ on (\S+ \d+x\d+): median ([\d.]+) ms, worst ([\d.]+) ms; "
                  r"from frame to frame: median ([\d.]+) ms, worst ([\d.]+) ms")
TRACE_CATEGORIES = "toplevel,benchmark,gpu,cc,viz,blink,v8,disabled-by-default-gpu.service"


def parse(text, who):
    m = None
    for m in LINE.finditer(text):
        pass
    if not m:
        raise RuntimeError("%s printed no figures:\n%s" % (who, text[-2000:]))
    return {"renderer": m.group(1), "median": float(m.group(2)), "worst": float(m.group(3)),
            "interval_median": float(m.group(4)), "interval_worst": float(m.group(5))}


def desktop_run(binary, frames, size):
    """The desktop build's software renderer in a window of the page canvas's size, under Xvfb."""
    env = dict(os.environ, SDL_RENDER_DRIVER="software", SDL_AUDIODRIVER="dummy")
    out = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x2048x24", binary, "--frames", str(frames),
                          "--window", "%dx%d" % size], env=env, capture_output=True, text=True, timeout=60 + frames)
    return parse(out.stdout + out.stderr, "the desktop frame_bench")


def page_run(a, url, trace):
    b = Browser(a.chromium, extra_args=a.chromium_arg)
    try:
        b.open_page(CSS_W, CSS_H, scale=a.scale, touch=False)
        if trace:
            b.start_trace(TRACE_CATEGORIES)
        query = "?frames=%d" % a.frames + ("&renderer=" + a.renderer if a.renderer else "")
        b.navigate(url + "index.html" + query)
        b.wait_for("Module.lumoraBench", 30 + a.frames * 0.5, "the frames")
        if trace:
            events = b.end_trace()
            with open(a.trace, "w") as f:
                json.dump(events, f)
            summarize(events)
        return parse("\n".join(b.console), "the page")
    finally:
        b.close()


def summarize(events):
    """The slices that took the most time, by process and thread (nested slices count in each of their parents)."""
    names = {}
    for e in events:
        if e.get("ph") == "M" and e.get("name") in ("process_name", "thread_name"):
            names[(e["pid"], e["tid"] if e["name"] == "thread_name" else None)] = e["args"]["name"]
    spent, count = collections.Counter(), collections.Counter()
    for e in events:
        if e.get("ph") == "X" and "dur" in e:
            where = "%s/%s" % (names.get((e["pid"], None), e["pid"]), names.get((e["pid"], e["tid"]), e["tid"]))
            spent[(where, e["name"])] += e["dur"]
            count[(where, e["name"])] += 1
    print("trace: the busiest slices (ms, count, thread, slice)")
    for key, us in spent.most_common(30):
        print("  %8.0f %6d  %s  %s" % (us / 1000, count[key], key[0], key[1]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--server", required=True)
    ap.add_argument("--bench", default="build-web/bench")
    ap.add_argument("--desktop", help="the desktop build's bench/frame_bench, measured in the same runs")
    ap.add_argument("--frames", type=int, default=600)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--scale", type=float, default=1, help="the page's device pixel ratio")
    ap.add_argument("--renderer")
    ap.add_argument("--trace")
    ap.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    ap.add_argument("--chromium-arg", action="append", default=[])
    a = ap.parse_args()
    ratio = min(a.scale, 2)
    size = (round(CSS_W * ratio), round(CSS_H * ratio))
    cpus = sorted(os.sched_getaffinity(0))
    print("frame bench: %d frames, %d runs, page %dx%d CSS pixels at ratio %g, on %d cores (%s)"
          % (a.frames, a.runs, CSS_W, CSS_H, a.scale, len(cpus), ",".join(map(str, cpus))))
    work = tempfile.mkdtemp(prefix="lumora-frame-bench-")
    server, url = start_server(a.server, a.bench, work)
    runs = []
    try:
        for i in range(a.runs):
            load = os.getloadavg()[0]
            desktop = desktop_run(a.desktop, a.frames, size) if a.desktop else None
            page = page_run(a, url, a.trace if i == a.runs - 1 else None)
            runs.append((desktop, page))
            line = "run %d (load %.1f): page %s %.1f / %.1f ms (own work %.1f / %.1f)" % (
                i + 1, load, page["renderer"], page["interval_median"], page["interval_worst"], page["median"],
                page["worst"])
            if desktop:
                line += "; desktop %s %.1f / %.1f ms; worst %.2fx" % (
                    desktop["renderer"], desktop["interval_median"], desktop["interval_worst"],
                    page["interval_worst"] / desktop["interval_worst"])
            print(line + "  (median / worst, frame to frame)")
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)

    def med(side, key):
        return statistics.median(r[side][key] for r in runs)

    print("figure web_frame_median_ms %.2f" % med(1, "median"))
    print("figure web_frame_worst_ms %.2f" % med(1, "worst"))
    print("figure web_frame_interval_median_ms %.2f" % med(1, "interval_median"))
    print("figure web_frame_interval_worst_ms %.2f" % med(1, "interval_worst"))
    if a.desktop:
        print("figure desktop_software_frame_median_ms %.2f" % med(0, "interval_median"))
        print("figure desktop_software_frame_worst_ms %.2f" % med(0, "interval_worst"))
        # The ratios of each run, then their median: both sides of a run saw the same load.
        print("figure web_to_desktop_median_ratio %.2f" % statistics.median(
            p["interval_median"] / d["interval_median"] for d, p in runs))
        print("figure web_to_desktop_worst_ratio %.2f" % statistics.median(
            p["interval_worst"] / d["interval_worst"] for d, p in runs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
