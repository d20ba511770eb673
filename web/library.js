// What SDL's own JavaScript calls and emscripten includes only on request: asked for by one empty function
// that the program calls at start.
mergeInto(LibraryManager.library, {
  lumora_web_include__deps: ['$autoResumeAudioContext', '$dynCall'],
  lumora_web_include: function() {},
});
