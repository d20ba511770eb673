"""A small driver of Debian's headless Chromium over the DevTools protocol, spoken through a pipe
(--remote-debugging-pipe: JSON messages ended by a NUL byte on file descriptors 3 and 4)."""

import base64
import json
import os
import shutil
import subprocess
import tempfile
import time


class BrowserError(Exception):
    pass


class Browser:
    def __init__(self, chromium="chromium", extra_args=()):
        self.profile = tempfile.mkdtemp(prefix="lumora-chromium-")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def wire():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        args = [chromium, "--headless=new", "--no-sandbox", "--remote-debugging-pipe", "--no-first-run",
                "--no-default-browser-check", "--disable-extensions", "--disable-background-networking",
                "--disable-component-update", "--disable-dev-shm-usage", "--mute-audio",
                "--autoplay-policy=user-gesture-required", "--user-data-dir=" + self.profile]
        args += list(extra_args)
        args.append("about:blank")
        # The browser finds its ends of the pipes at 3 and 4; its own chatter goes to a log in the profile.
        self.log = open(os.path.join(self.profile, "chromium.log"), "wb")
        self.proc = subprocess.Popen(args, preexec_fn=wire, pass_fds=(3, 4), stdout=self.log, stderr=self.log)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next_id = 0
        self.events = []
        self.console = []
        self.taps = []  # when this driver tapped, on the page's clock
        self.session = None

    def close(self):
        if self.proc is None:
            return
        try:
            self.call("Browser.close", session=False)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)
        self.log.close()
        self.proc = None
        shutil.rmtree(self.profile, ignore_errors=True)

    # ---- the protocol ----

    def _read_message(self):
        while b"\0" not in self._buffer:
            chunk = os.read(self._from_browser, 1 << 16)
            if not chunk:
                raise BrowserError("the browser closed its end of the pipe")
            self._buffer += chunk
        raw, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(raw)

    def _note(self, message):
        self.events.append(message)
        if message.get("method") == "Runtime.consoleAPICalled":
            args = message["params"].get("args", [])
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in args)
            self.console.append(message["params"]["type"] + ": " + text)
        elif message.get("method") == "Runtime.exceptionThrown":
            details = message["params"]["exceptionDetails"]
            self.console.append("exception: " + details.get("exception", {}).get("description", details["text"]))

    def call(self, method, session=True, **params):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read_message()
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise BrowserError(method + ": " + reply["error"].get("message", str(reply["error"])))
                return reply.get("result", {})
            self._note(reply)

    # ---- a page ----

    def open_page(self, width, height, scale=1, touch=True):
        target = self.call("Target.createTarget", session=False, url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", session=False, targetId=target, flatten=True)["sessionId"]
        self.call("Runtime.enable")
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=scale,
                  mobile=touch)
        if touch:
            self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        # The page's own record of the touches it was given (when, which, whether its handlers could cancel
        # them): a failure shows whether a touch reached the page at all.
        self.call("Page.addScriptToEvaluateOnNewDocument", source="""
          window.lumoraTouches = [];
          for (const type of ["touchstart", "touchend", "touchcancel"])
            document.addEventListener(type, (e) => {
              window.lumoraTouches.push(Math.round(performance.now()) + " " + type + " " + e.cancelable);
              if (window.lumoraTouches.length > 40) window.lumoraTouches.shift();
            }, {capture: true, passive: true});""")
        self.width, self.height = width, height

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def reload(self):
        self.call("Page.reload", ignoreCache=False)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise BrowserError(expression + ": " + result["exceptionDetails"].get("text", "exception"))
        return result["result"].get("value")

    def wait_for(self, expression, timeout, what):
        """Polls a JavaScript expression until it is truthy; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = self.evaluate(expression)
            except BrowserError:
                value = None
            if value:
                return value
            if time.monotonic() > deadline:
                raise BrowserError("waited %.0f s for %s; console:\n  %s" % (timeout, what, "\n  ".join(self.console[-20:])))
            time.sleep(0.05)

    def tap(self, x, y):
        """A touch at CSS pixels x, y: down, a short hold, up."""
        point = [{"x": x, "y": y, "radiusX": 4, "radiusY": 4, "force": 1, "id": 1}]
        self.taps.append("%s: tap at %.0f %.0f" % (self.evaluate(
            "(() => { const c = document.getElementById('canvas'); const r = c ? c.getBoundingClientRect() : new DOMRect();"
            " return Math.round(performance.now()) + ' (page ' + innerWidth + 'x' + innerHeight + ', canvas at ' +"
            " [r.left, r.top, r.width, r.height].map(Math.round).join(' ') + ')'; })()"), x, y))
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=point)
        time.sleep(0.08)
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        self.taps.append("%.0f tap done" % self.evaluate("performance.now()"))

    def type_text(self, text):
        self.call("Input.insertText", text=text)

    def key(self, name, code, text=""):
        for kind in ("keyDown", "keyUp"):
            params = {"type": kind, "key": name, "code": name, "windowsVirtualKeyCode": code,
                      "nativeVirtualKeyCode": code}
            if kind == "keyDown" and text:
                params["text"] = text
            self.call("Input.dispatchKeyEvent", **params)

    # ---- the browser's own trace ----

    def start_trace(self, categories):
        self.call("Tracing.start", categories=categories, transferMode="ReportEvents")

    def end_trace(self):
        """Stops the trace; returns its events (the trace format's dictionaries)."""
        self.call("Tracing.end")
        found, done = [], False
        for m in self.events:
            if m.get("method") == "Tracing.dataCollected":
                found += m["params"]["value"]
            done = done or m.get("method") == "Tracing.tracingComplete"
        self.events = [m for m in self.events if not m.get("method", "").startswith("Tracing.")]
        while not done:
            m = self._read_message()
            if m.get("method") == "Tracing.dataCollected":
                found += m["params"]["value"]
            elif m.get("method") == "Tracing.tracingComplete":
                done = True
            else:
                self._note(m)
        return found

    def screenshot(self, path):
        # Only what the viewport shows: a capture beyond it lays the page out again at a larger size for a
        # moment, and a touch aimed meanwhile lands elsewhere.
        data = self.call("Page.captureScreenshot", format="png", captureBeyondViewport=False)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
