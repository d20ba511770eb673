#!/usr/bin/env bash
# The browser test: builds what is missing of the browser version, then plays it in Debian's headless Chromium
# against the lumora-server of the desktop build (default folder: build). Screenshots go to build-web/shots.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
tools/setup.sh --web
mkdir -p build-web
tools/web_build.sh >build-web/build.log 2>&1 || { tail -n 40 build-web/build.log; exit 1; }
shots="${LUMORA_SHOTS:-build-web/shots}"
mkdir -p "$shots"
python3 tests/web/browser_test.py --server "$build/server/lumora-server" --site build-web/site --shots "$shots"
