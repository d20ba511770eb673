#!/usr/bin/env python3
"""The frame benchmark's scene (bench/frame_bench.cpp: the busiest frame, 1080x1920) in Debian's headless Chromium,
served by lumora-server on loopback from build-web/bench (tools/web_build.sh --bench). Prints the median and the
worst of the frames' times as the page measured them; compare with the desktop build's
SDL_RENDER_DRIVER=software frame_bench --frames N under Xvfb.

  frame_bench.py --server BINARY [--bench FOLDER] [--frames N] [--chromium PATH]"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_test import start_server  # noqa: E402
from cdp import Browser  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--server", required=True)
    ap.add_argument("--bench", default="build-web/bench")
    ap.add_argument("--frames", type=int, default=600)
    ap.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix="lumora-frame-bench-")
    server, url = start_server(a.server, a.bench, work)
    b = None
    try:
        b = Browser(a.chromium)
        b.open_page(540, 960, touch=False)
        b.navigate(url + "index.html?frames=%d" % a.frames)
        result = b.wait_for("Module.lumoraBench", 30 + a.frames * 0.5, "the frames")
        renderer = [line for line in b.console if "frames " in line]
        print(renderer[-1] if renderer else result)
        print("figure web_frame_median_ms %.2f" % result["median"])
        print("figure web_frame_worst_ms %.2f" % result["worst"])
        print("figure web_frame_interval_median_ms %.2f" % result["medianInterval"])
        print("figure web_frame_interval_worst_ms %.2f" % result["worstInterval"])
        return 0
    finally:
        if b:
            b.close()
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
