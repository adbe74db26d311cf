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

// The small runtime leaves out what the key wait's suspension (Asyncify)
// asks of the full one: ABORT and assert, the module's own unwinding and
// rewinding functions on Module, and the program's entry among the
// instrumented exports (Module.asm), by which a suspended run is wound back
// and its unwinding ends. Its run() is the place to give the entry.
Module['_asyncify_start_unwind'] = function (data) { return _asyncify_start_unwind(data); };
Module['_asyncify_stop_unwind'] = function () { return _asyncify_stop_unwind(); };
Module['_asyncify_start_rewind'] = function (data) { return _asyncify_start_rewind(data); };
Module['_asyncify_stop_rewind'] = function () { return _asyncify_stop_rewind(); };
var ABORT = false;
function assert(condition, text) {
  if (!condition) throw new Error(text || 'assertion failed');
}
// (A name of its own for the entry: the toolchain renames Module.asm.main.)
run = function () {
  Module['asm'] = Asyncify.instrumentWasmExports({ 'programEntry': _main });
  Module['asm']['programEntry']();
};
