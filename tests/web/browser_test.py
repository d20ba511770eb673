#!/usr/bin/env python3
"""The browser version in Debian's headless Chromium, against lumora-server on SQLite serving it on loopback: the
page loads, the splash shows, a new player goes through the age screen, the terms and the intro to the connect
screen, connects by e-mail, spins, answers, reloads the page and finds the record kept. Touches go through the
browser's touch emulation, the typing through its text input (as a phone's keyboard sends it).

  browser_test.py --server BINARY --site FOLDER [--shots FOLDER] [--chromium PATH]

Prints the figures it measured (first frame, worst frame, transfer sizes) as "figure NAME VALUE" lines."""

import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser, BrowserError  # noqa: E402


class Game:
    """The game in a page: finds its buttons and taps them where a finger would."""

    def __init__(self, browser):
        self.b = browser

    def started(self, timeout=30):
        return self.b.wait_for("window.Module && Module.lumoraStats && Module.lumoraStats.firstFrame", timeout,
                               "the first frame")

    # Where the game's pixel x, y is on the page, in CSS pixels: on the canvas as it is laid out now.
    ON_PAGE = ("((x, y) => { const a = Module.arguments; const [w, h] = a[a.indexOf('--size') + 1].split('x').map(Number);"
               " const r = Module.canvas.getBoundingClientRect(); return [r.left + x * r.width / w, r.top + y * r.height / h]; })")

    def on_page(self, x, y):
        return self.b.evaluate("%s(%f, %f)" % (self.ON_PAGE, x, y))

    def find(self, text, settled=False):
        """Where on the page the button showing text is, or None. With settled, only while no screen is coming in
        or going, when the game's buttons take presses: asked in the same turn of the page as the place, so that
        no frame comes between them."""
        return self.b.evaluate(
            "(() => { if (%s && Module._lumora_web_busy()) return null;"
            " const spot = UTF8ToString(Module.ccall('lumora_web_find', 'number', ['string'], [%s]));"
            " return spot ? %s(...spot.split(' ').map(Number)) : null; })()"
            % ("true" if settled else "false", json.dumps(text), self.ON_PAGE))

    def tap(self, text, timeout=15):
        """Taps the button that shows text once it is there and the screen has settled, as a player would."""
        deadline = time.monotonic() + timeout
        while True:
            spot = self.find(text, settled=True)
            if spot:
                self.b.tap(*spot)
                return
            if time.monotonic() > deadline:
                raise BrowserError("no button shows %r on a settled screen; buttons: %s; console:\n  %s" % (
                    text, self.buttons(), self.recent_log()))
            time.sleep(0.05)

    def recent_log(self):
        # The game's own lines, without the checks this test made, and the last touches the window received.
        lines = [line for line in self.b.console if "line 1: expect-" not in line and "|Q|" not in line]
        try:
            touches = self.b.evaluate("UTF8ToString(Module._lumora_web_recent_input())")
            page = self.b.evaluate("window.lumoraTouches.join('\\n')")
        except BrowserError:
            touches = page = ""
        return "\n  ".join(lines[-25:]) + "\n  taps sent:\n    " + "\n    ".join(self.b.taps[-6:]) + \
            "\n  the page's touches (page ms):\n    " + "\n    ".join(page.split("\n")) + \
            "\n  the window's input (SDL ms):\n    " + "\n    ".join(touches.split("\n"))

    def buttons(self):
        return json.loads(self.b.evaluate("UTF8ToString(Module._lumora_web_buttons())"))

    def holds(self, check):
        return self.b.evaluate("Module.ccall('lumora_web_expect', 'number', ['string'], [%s])" % json.dumps(check)) == 0

    def expect(self, check, timeout=15):
        deadline = time.monotonic() + timeout
        while not self.holds(check):
            if time.monotonic() > deadline:
                raise BrowserError("%s does not hold; buttons: %s; console:\n  %s" % (
                    check, self.buttons(), self.recent_log()))
            time.sleep(0.1)

    def saved_record(self):
        text = self.b.evaluate("(() => { try { return FS.readFile('/documents/game.json', {encoding: 'utf8'}); }"
                               " catch (e) { return ''; } })()")
        return json.loads(text) if text else {}

    def persisted(self):
        return self.b.evaluate("Module.lumoraPersisted || 0")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_server(binary, site, data):
    port = free_port()
    server = subprocess.Popen([binary, "--listen", "127.0.0.1", "--port", str(port), "--data", data,
                               "--web-root", site, "--log", os.path.join(data, "server.log"),
                               "--sandbox-pictures", "yes", "--requests-per-minute", "0"])
    url = "http://127.0.0.1:%d/" % port
    for _ in range(200):
        try:
            urllib.request.urlopen(url, timeout=1).read()
            return server, url
        except OSError:
            if server.poll() is not None:
                raise RuntimeError("lumora-server ended at once")
            time.sleep(0.05)
    raise RuntimeError("lumora-server does not answer on " + url)


def transfer_sizes(site):
    """What a first visit downloads before the splash (page, program, first assets) and in all."""
    before = ["index.html", "lumora-page.js", "lumora.js", "lumora.wasm", "assets-core.js", "assets-core.data"]
    later = ["assets-later.js", "assets-later.data", "manifest.webmanifest", "icon-192.png"]

    def size(name):
        gz = os.path.join(site, name + ".gz")
        return os.path.getsize(gz if os.path.exists(gz) else os.path.join(site, name))

    first = sum(size(n) for n in before)
    return first, first + sum(size(n) for n in later)


def new_player(b, g, url, shot, email):
    b.navigate(url)
    first_frame = g.started()
    g.expect("expect-screen G_splash", timeout=5)
    shot("splash")
    g.tap("Age 19+", timeout=20)
    shot("terms")
    g.tap("Accept")
    g.tap("L_continue", timeout=20)  # the intro verse
    g.expect("expect-screen G_connect")
    shot("connect")
    # After the touches the music plays: the samples the game mixed reach the browser's audio output. (Headless
    # Chromium runs a page's audio before any touch, so the wait for the first one is not seen here.)
    b.wait_for("Module.SDL2.audioContext.state == 'running' && (() => {"
               " const out = Module.SDL2.audio && Module.SDL2.audio.currentOutputBuffer;"
               " return out && out.getChannelData(0).some((v) => Math.abs(v) > 0.001); })()", 10,
               "the music in the page's audio output")
    g.tap("Connect via Email")
    g.expect("expect-screen G_emailReg")
    # The nickname in Arabic: the field draws it joined and right to left (the e-mail form's screenshot).
    for n, (step, text) in enumerate([("First Name", "John"), ("Last Name", "Smith"), ("Nickname", "يوحنا"),
                                      ("Email Address", email),
                                      ("Confirm Email", email)], 1):
        g.expect("expect-log e-mail form step %d: %s" % (n, step))
        b.wait_for("document.activeElement && document.activeElement.id == 'keyboard'", 5,
                   "the page's keyboard input to take the field (%s)" % step)
        b.type_text(text)
        # The typing reaches the field before the tap on Next, as the keys of a phone's keyboard would.
        b.wait_for("UTF8ToString(Module._lumora_web_field_text()) == %s" % json.dumps(text), 5,
                   "the field to hold the typed %r" % text)
        if step == "Nickname":
            shot("email-form")
        g.tap("Next")
    g.expect("expect-alert Email Connect Successful!")
    g.tap("Okay")
    g.expect("expect-screen G_title")
    shot("title")
    g.tap("Play")
    g.expect("expect-screen G_tutorial")
    g.tap("L_continue", timeout=20)  # the first continue waits ten seconds
    g.expect("expect-screen G_tutorial2")
    g.tap("L_continue")
    g.expect("expect-screen G_spin")
    g.tap("L_spin", timeout=20)
    g.expect("expect-screen G_question", timeout=20)
    b.wait_for("Module._lumora_web_busy() == 0", 10, "the question to settle")
    shot("question")
    # Any of the four answers will do: the lowest-placed panes first.
    answers = sorted((x for x in g.buttons() if x["text"] and "Show me" not in x["text"]), key=lambda x: -x["y"])
    for answer in answers[:4]:
        b.tap(*g.on_page(answer["x"], answer["y"]))
        time.sleep(0.3)
        if g.holds("expect-log answered"):
            break
    g.expect("expect-log answered")
    shot("answered")
    return first_frame


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--server", required=True)
    ap.add_argument("--site", required=True)
    ap.add_argument("--shots", default=None)
    ap.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix="lumora-browser-test-")
    shots = a.shots or os.path.join(work, "shots")
    os.makedirs(shots, exist_ok=True)
    data = os.path.join(work, "data")
    os.makedirs(data)
    server, url = start_server(a.server, a.site, data)
    b = None
    try:
        figures = {}
        # A tall phone screen and a phone's CSS size (three device pixels to one, the game drawn at two), each in
        # a browser of its own: a new player each time. The phone draws with WebGL, as a phone's browser does;
        # the other with the renderer the game chooses (here SDL's software one, as this WebGL is SwiftShader's).
        for width, height, scale, renderer in ((540, 960, 1, None), (390, 844, 3, "opengles2")):
            b = Browser(a.chromium)
            b.open_page(width, height, scale=scale)
            g = Game(b)

            def shot(name):
                b.screenshot(os.path.join(shots, "%dx%d-%s.png" % (width, height, name)))

            page = url + ("?renderer=" + renderer if renderer else "")
            first_frame = new_player(b, g, page, shot, "john.web%d@example.com" % width)
            drawn = [line for line in b.console if "lumora: drawn with " in line]
            if renderer and not (drawn and drawn[0].endswith(" " + renderer)):
                raise BrowserError("the page was to draw with %s: %s" % (renderer, drawn))
            print("%dx%d: %s" % (width, height, drawn[0].split(": ", 1)[1] if drawn else "no renderer named"))
            record = g.saved_record()
            for field in ("DB_id", "nickName"):
                if not record.get(field):
                    raise BrowserError("game.json has no %s after the registration: %s" % (field, sorted(record)))
            # The save reaches IndexedDB before the page goes.
            b.wait_for("Module.lumoraPersisted > 0 && !Module.lumoraSync", 10, "the documents to be kept in IndexedDB")
            worst = b.evaluate("Module.lumoraStats.worst")
            old_page = b.evaluate("performance.timeOrigin")
            b.reload()
            b.wait_for("performance.timeOrigin != %r" % old_page, 20, "the reloaded page")
            g.started()
            kept = g.saved_record()
            for field in ("DB_id", "nickName", "email"):
                if kept.get(field) != record.get(field):
                    raise BrowserError("after the reload %s is %r, was %r" % (field, kept.get(field), record.get(field)))
            g.expect("expect-screen G_title", timeout=20)  # a known player: no age screen again
            shot("after-reload")
            if not figures:
                figures = {"first_frame_ms_cold": first_frame, "worst_frame_ms": worst,
                           "first_frame_ms_warm": b.evaluate("Module.lumoraStats.firstFrame")}
            b.close()
            b = None

        before, total = transfer_sizes(a.site)
        for name, value in figures.items():
            print("figure %s %.1f" % (name, value))
        print("figure transfer_before_splash_bytes %d" % before)
        print("figure transfer_total_bytes %d" % total)
        print("screenshots in " + shots)
        return 0
    except BrowserError as e:
        print("browser test failed: %s" % e, file=sys.stderr)
        return 1
    finally:
        if b:
            b.close()
        server.terminate()
        server.wait()
        if not a.shots:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
