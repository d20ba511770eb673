// Starts the game in the page: the screen size and the safe area from the page, a device id kept in the
// browser, the documents folder mounted from IndexedDB before the program reads it, the assets the splash
// needs first and the rest (the Bibles, the music) after the first frame.
(function () {
  "use strict";
  const canvas = document.getElementById("canvas");
  const keyboard = document.getElementById("keyboard");

  // Drawn at the screen's own pixels, up to twice the CSS size (more costs frame time and shows little).
  const ratio = Math.min(window.devicePixelRatio || 1, 2);
  const width = Math.round(window.innerWidth * ratio), height = Math.round(window.innerHeight * ratio);
  const inset = parseFloat(getComputedStyle(document.getElementById("safe-area")).paddingTop) || 0;
  const safeTop = Math.round(inset * ratio);

  let deviceId = null;
  try {
    deviceId = localStorage.getItem("lumora.deviceId");
    if (!deviceId) {
      const bytes = crypto.getRandomValues(new Uint8Array(8));
      deviceId = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
      localStorage.setItem("lumora.deviceId", deviceId);
    }
  } catch (e) {
    console.warn("lumora: no lasting storage for the device id", e);
  }

  const args = ["--resources", "/assets", "--documents", "/documents", "--size", width + "x" + height,
                "--safe-top", String(safeTop), "--server", location.origin, "--graph-host", location.origin];
  if (deviceId) args.push("--device-id", deviceId);

  // firstFrame: ms from the opening of the page (the navigation's start) to the end of the first frame.
  const stats = { firstFrame: null, frames: 0, worst: 0, durations: [] };
  let keyboardWanted = false;

  function loadScript(src) {
    const s = document.createElement("script");
    s.src = src;
    s.async = false;
    document.body.appendChild(s);
  }

  window.Module = {
    canvas: canvas,
    arguments: args,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    lumoraStats: stats,
    preRun: [function () {
      // ?renderer=NAME: which of SDL's renderers draws (opengles2 is WebGL). By default WebGL, or SDL's software
      // renderer where the browser's WebGL is itself drawn on the CPU.
      const renderer = new URLSearchParams(location.search).get("renderer");
      if (renderer) ENV.SDL_RENDER_DRIVER = renderer;
      // The documents folder lives in IndexedDB: game.json is read back from there before the game starts.
      FS.mkdir("/documents");
      FS.mount(IDBFS, {}, "/documents");
      Module.addRunDependency("documents");
      FS.syncfs(true, function (err) {
        if (err) console.error("lumora: the saved documents could not be read from IndexedDB", err);
        Module.removeRunDependency("documents");
      });
    }],
    // Called by the program after each frame with the frame's start and end (ms, the page's clock).
    lumoraFrameDone: function (start, end) {
      const spent = end - start;
      stats.frames++;
      if (stats.firstFrame === null) {
        stats.firstFrame = end;
        document.getElementById("loading").remove();
        // The later package is the only dependency left to load: the game hears when it is in.
        Module.monitorRunDependencies = (left) => {
          if (left === 0 && Module._lumora_web_later_assets) {
            Module.monitorRunDependencies = null;
            Module._lumora_web_later_assets();
          }
        };
        loadScript("assets-later.js");
      } else {
        stats.worst = Math.max(stats.worst, spent);
      }
      stats.durations.push(spent);
      if (stats.durations.length > 600) stats.durations.shift();
      // The page's input follows the game's text fields (a phone shows its keyboard only for a focus made
      // during a touch, which focusKeyboard below does; elsewhere the focus here is enough).
      keyboardWanted = Module._lumora_web_wants_keyboard() === 1;
      if (!keyboardWanted && document.activeElement === keyboard) keyboard.blur();
      if (keyboardWanted && document.activeElement !== keyboard) {
        keyboard.value = " ";
        keyboard.focus({ preventScroll: true });
      }
    },
  };

  // Browsers start sound only after a touch or a key: resume the audio at each until it plays.
  function startSound() {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state !== "running") ctx.resume();
  }
  // The phone shows its keyboard only for a field focused during a touch: the game's field has asked for it
  // by the time the finger lifts.
  function focusKeyboard() {
    if (Module._lumora_web_wants_keyboard && Module._lumora_web_wants_keyboard() === 1 &&
        document.activeElement !== keyboard) {
      keyboard.value = " ";
      keyboard.focus({ preventScroll: true });
    }
  }
  for (const type of ["touchend", "mouseup", "keydown"]) {
    document.addEventListener(type, () => { startSound(); focusKeyboard(); }, true);
  }

  // The on-screen keyboard's typing. A space stands in the input so that a backspace on an empty field is
  // seen; a real keyboard's keys reach the game directly and never change the input.
  keyboard.value = " ";
  keyboard.addEventListener("input", function () {
    const value = keyboard.value;
    if (value.length === 0) Module._lumora_web_key(8);
    else if (value.length > 1) Module.ccall("lumora_web_text", null, ["string"], [value.slice(1)]);
    keyboard.value = " ";
  });

  // The background and back: the game stops its clock and saves what it has not saved yet.
  function visibility() {
    if (Module._lumora_web_visibility) Module._lumora_web_visibility(document.hidden ? 0 : 1);
  }
  document.addEventListener("visibilitychange", visibility);
  window.addEventListener("pagehide", () => { if (Module._lumora_web_visibility) Module._lumora_web_visibility(0); });

  loadScript("assets-core.js");
  loadScript("lumora.js");
})();
