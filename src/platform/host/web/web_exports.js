// The module's functions and memory on the object the page handed in
// (page.js), for its script: the small runtime the page is linked with
// keeps them to itself. They are there once the page's start import
// (pageStart) is called, before the program runs.
Module['_webKeyText'] = function () { return _webKeyText(); };
Module['_webPressKey'] = function (modifiers) { return _webPressKey(modifiers); };
Module['_webTypeCharacter'] = function (codepoint) { return _webTypeCharacter(codepoint); };
Module['_webKeyRoom'] = function () { return _webKeyRoom(); };
Module['_webLine'] = function () { return _webLine(); };
Module['_webRedraw'] = function (cursorOn) { return _webRedraw(cursorOn); };
Module['_webCursorBlinkMs'] = function () { return _webCursorBlinkMs(); };
Module['_webCursorBlinkForMs'] = function () { return _webCursorBlinkForMs(); };
Object.defineProperty(Module, 'HEAPU8', { get: function () { return HEAPU8; } });

// The program's entry runs through the page's suspension (web_library.js),
// which winds it back; the small runtime's run() is the place to start it.
run = function () {
  Asyncify.enter();
};
