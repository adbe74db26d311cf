// The imports of web_imports.h: what the program's front end asks of the page.
// `Module.page` is the page's side (page.js), handed in when the module is made.
mergeInto(LibraryManager.library, {
  pageShowScreen: function (graphics, rgba, widthPx, heightPx, dirtyX, dirtyY, dirtyW, dirtyH) {
    Module['page']['showScreen'](graphics !== 0, HEAPU8.subarray(rgba, rgba + widthPx * heightPx * 4), widthPx,
      heightPx, dirtyX, dirtyY, dirtyW, dirtyH);
  },

  pageShowIcon: function (pixels, widthPx, heightPx) {
    Module['page']['showIcon'](HEAPU32.subarray(pixels >> 2, (pixels >> 2) + widthPx * heightPx), widthPx, heightPx);
  },

  pageSay: function (kind, text, newScreen) {
    Module['page']['say'](kind, UTF8ToString(text), newScreen !== 0);
  },

  // The program's key wait: the WebAssembly stack unwinds here and is wound
  // back when the page delivers a key, so nothing runs while it waits.
  pageWaitForKey__deps: ['$Asyncify'],
  pageWaitForKey: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['page']['waitForKey'](function () { wakeUp(); });
    });
  },

  // The run has ended: its stack unwinds and is never wound back; a new run
  // is a new instance of the module.
  pageHalt__deps: ['$Asyncify'],
  pageHalt: function () {
    return Asyncify.handleSleep(function () {});
  },

  pageFinished: function (code) {
    Module['page']['finished'](code);
  },
});
