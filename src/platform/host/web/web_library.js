// The imports of web_imports.h: what the program's front end asks of the page.
// `Module.page` is the page's side (page.js), handed in when the module is made.
mergeInto(LibraryManager.library, {
  pageShowScreen: function (graphics, rgba, widthPx, heightPx, rows, cursorColumn, cursorRow,
                           dirtyX, dirtyY, dirtyW, dirtyH) {
    Module['page'].showScreen({
      graphics: graphics !== 0,
      rgba: HEAPU8.subarray(rgba, rgba + widthPx * heightPx * 4),
      widthPx: widthPx,
      heightPx: heightPx,
      dirty: { x: dirtyX, y: dirtyY, widthPx: dirtyW, heightPx: dirtyH },
      rows: rows ? UTF8ToString(rows).split('\n').slice(0, -1) : null,
      cursorColumn: cursorColumn,
      cursorRow: cursorRow,
    });
  },

  // The program's key wait: the WebAssembly stack unwinds here and is wound
  // back when the page delivers a key, so nothing runs while it waits.
  pageWaitForKey__deps: ['$Asyncify'],
  pageWaitForKey: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['page'].waitForKey(function () { wakeUp(); });
    });
  },

  pageFinished: function (code) {
    Module['page'].finished(code);
  },
});
