// The page's side of the program: loads the module, presents its screens on
// the canvas and as text, and turns the page's key events into the PC's keys.
//
// The module carries the picture in its last custom section. The same bytes
// that the engine compiles are written to the module's file system as the
// program's own file, so the program reads its picture as it does on the
// desktop. The single-file page brings them along as base64
// (chatterlodeModuleBase64); the served page fetches chatterlode.wasm.
//
// window.chatterlode tells where the run stands, for people and for tests:
// state ('loading', 'running', 'waiting', 'finished' or 'failed'), keyWaits
// (how many key waits began), exitCode, and titleMs (from the start of
// navigation to the first screen that waits for a key).
'use strict';

(function () {
  const kProgramPath = '/chatterlode.wasm';
  // Modifier bits of web_keys.h.
  const kShift = 1, kCtrl = 2, kAlt = 4, kAltGraph = 8;

  const status = { state: 'loading', keyWaits: 0, exitCode: null, titleMs: null };
  window.chatterlode = status;

  const canvas = document.getElementById('monitor');
  const context = canvas.getContext('2d', { alpha: false });
  const transcript = document.getElementById('transcript');
  const statusLine = document.getElementById('status');
  const touchKeys = document.getElementById('touch-keys');
  const fullscreenButton = document.getElementById('fullscreen');

  let module = null;
  let image = null;         // the canvas's pixels, as last sent
  let wake = null;          // resumes the program's key wait
  let textMode = true;
  let blinkTimer = 0, blinkUntil = 0, cursorLit = true;

  // --- The conversation as text ---------------------------------------------

  // What the last screen showed, to tell what is new on the next one.
  let lastTextLines = [];
  let lastGraphicsRows = null;
  let echo = { row: -1, text: '' };   // the line being typed at the cursor

  function say(text, className) {
    const line = document.createElement('p');
    line.textContent = text;
    if (className) line.className = className;
    transcript.appendChild(line);
  }

  // A text screen adds the lines that the screen before it did not show; the
  // graphics mode adds each row that changed away from the cursor (the
  // greeting, each reply) and, when it leaves the screen, the typed line.
  function followScreen(screen) {
    const rows = screen.rows.map((row) => row.replace(/\s+$/, ''));
    if (!screen.graphics && echo.text) say(echo.text, 'typed');  // the last line typed before the mode switch
    if (!screen.graphics) {
      const lines = rows.filter((row) => row.trim() !== '');
      const before = lastTextLines.slice();
      let first = true;
      for (const line of lines) {
        const seen = before.indexOf(line);
        if (seen >= 0) { before.splice(seen, 1); continue; }
        say(line.trim(), first && transcript.childElementCount ? 'screen-break' : '');
        first = false;
      }
      lastTextLines = lines;
      lastGraphicsRows = null;
      echo = { row: -1, text: '' };
      return;
    }
    const previous = lastGraphicsRows || rows.map(() => '');
    if (echo.text && (echo.row !== screen.cursorRow || rows[echo.row].trim() === '')) say(echo.text, 'typed');
    rows.forEach((row, index) => {
      if (index !== screen.cursorRow && row !== previous[index] && row.trim() !== '') say(row.trim(), '');
    });
    echo = { row: screen.cursorRow, text: rows[screen.cursorRow].trim() };
    lastGraphicsRows = rows;
  }

  // --- Screens ----------------------------------------------------------------

  const page = {
    // Copies the changed rectangle into the canvas's image and sends that alone.
    showScreen(screen) {
      if (!image || image.width !== screen.widthPx || image.height !== screen.heightPx) {
        canvas.width = screen.widthPx;
        canvas.height = screen.heightPx;
        image = context.createImageData(screen.widthPx, screen.heightPx);
      }
      const { x, y, widthPx, heightPx } = screen.dirty;
      for (let row = y; row < y + heightPx; ++row) {
        const from = (row * screen.widthPx + x) * 4;
        image.data.set(screen.rgba.subarray(from, from + widthPx * 4), from);
      }
      context.putImageData(image, 0, 0, x, y, widthPx, heightPx);
      if (screen.rows) followScreen(screen);
      textMode = !screen.graphics;
    },

    waitForKey(resume) {
      wake = resume;
      status.keyWaits += 1;
      status.state = 'waiting';
      if (status.titleMs === null) status.titleMs = performance.now();
      restartBlink();
    },

    finished(code) {
      status.exitCode = code;
      status.state = 'finished';
      stopBlink(true);
      statusLine.textContent = 'The conversation has ended. Reload the page to start again.';
    },
  };

  // Resumes the program once the keys of one event are in its queue.
  function resumeProgram() {
    if (!wake) return;
    const resume = wake;
    wake = null;
    status.state = 'running';
    resume();
  }

  // --- The cursor's blink -------------------------------------------------------

  function redraw(lit) {
    cursorLit = lit;
    module._webRedraw(lit ? 1 : 0);
  }

  function stopBlink(lit) {
    if (blinkTimer) clearInterval(blinkTimer);
    blinkTimer = 0;
    if (lit && !cursorLit && module) redraw(true);
  }

  // The blink's timing is the PC's (the module's webCursorBlinkMs and
  // webCursorBlinkForMs): a turn every so often, and after so long without a
  // key or a new screen the cursor stays lit, so a wait costs nothing.
  function restartBlink() {
    if (!textMode || status.state !== 'waiting' || document.hidden) return stopBlink(true);
    blinkUntil = performance.now() + module._webCursorBlinkForMs();
    if (blinkTimer) return;
    blinkTimer = setInterval(() => {
      if (!textMode || status.state !== 'waiting' || document.hidden || performance.now() > blinkUntil)
        return stopBlink(true);
      redraw(!cursorLit);
    }, module._webCursorBlinkMs());
  }
  document.addEventListener('visibilitychange', restartBlink);

  // --- Keys ---------------------------------------------------------------------

  function modifiers(event) {
    return (event.shiftKey ? kShift : 0) | (event.ctrlKey ? kCtrl : 0) | (event.altKey ? kAlt : 0) |
      (event.getModifierState && event.getModifierState('AltGraph') ? kAltGraph : 0);
  }

  // The browser keeps the defaults of every key the program does not use;
  // these it does use, or their defaults would scroll or leave the page.
  const kProgramKeys = new Set(['Enter', 'Backspace', 'Escape', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
    'PageUp', 'PageDown', 'Home', 'End']);
  const kProgramCtrlLetters = new Set(['a', 's', 'd', 'f']);  // the line input's editing keys

  // Whether the program has started and can take keys.
  function ready() {
    return module && (status.state === 'waiting' || status.state === 'running');
  }

  function typeText(text) {
    let typed = 0, afterReturn = false;
    for (const character of text) {
      if (afterReturn && character === '\n') { afterReturn = false; continue; }
      afterReturn = character === '\r';
      typed += module._webTypeCharacter(character.codePointAt(0));
    }
    return typed;
  }

  function pressKey(event) {
    if (!ready() || event.isComposing || event.metaKey) return;
    const mods = modifiers(event);
    const textual = [...event.key].length === 1;
    const control = (mods & (kCtrl | kAlt)) && !(mods & kAltGraph) && !((mods & kCtrl) && (mods & kAlt));
    let queued = 0;
    if (textual && !control) {
      queued = typeText(event.key);
      event.preventDefault();
    } else {
      queued = module.ccall('webPressKey', 'number', ['string', 'string', 'number'], [event.key, event.code, mods]);
      const letter = event.key.toLowerCase();
      if (kProgramKeys.has(event.key) || ((mods & kCtrl) && !(mods & kAlt) && kProgramCtrlLetters.has(letter)))
        event.preventDefault();
    }
    if (queued) resumeProgram();
  }

  // Keys reach the program while the monitor (or nothing in particular) has
  // the focus, so the buttons and the conversation's text keep theirs.
  function forProgram(event) {
    return event.target === canvas || event.target === document.body || event.target === document.documentElement;
  }
  document.addEventListener('keydown', (event) => { if (forProgram(event)) pressKey(event); });
  document.addEventListener('paste', (event) => {
    if (!forProgram(event) || !ready()) return;
    event.preventDefault();
    if (typeText(event.clipboardData.getData('text/plain'))) resumeProgram();
  });

  // The touch screen's text field: what it would insert is typed instead.
  touchKeys.addEventListener('beforeinput', (event) => {
    if (!ready()) return;
    event.preventDefault();
    let queued = 0;
    if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') queued = typeText('\r');
    else if (event.inputType === 'deleteContentBackward')
      queued = module.ccall('webPressKey', 'number', ['string', 'string', 'number'], ['Backspace', 'Backspace', 0]);
    else if (event.data) queued = typeText(event.data);
    if (queued) resumeProgram();
  });
  touchKeys.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === 'Backspace' || event.key === 'Escape') {
      event.preventDefault();
      pressKey(event);
    }
  });
  canvas.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch') { event.preventDefault(); touchKeys.focus(); }
  });

  fullscreenButton.addEventListener('click', () => {
    const stage = document.getElementById('stage');
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
    canvas.focus();
  });

  // --- Loading ------------------------------------------------------------------

  function moduleBytes() {
    if (typeof chatterlodeModuleBase64 === 'string') {
      const text = atob(chatterlodeModuleBase64);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      return Promise.resolve(bytes);
    }
    return fetch('chatterlode.wasm').then((response) => {
      if (!response.ok) throw new Error('chatterlode.wasm: ' + response.status + ' ' + response.statusText);
      return response.arrayBuffer();
    }).then((buffer) => new Uint8Array(buffer));
  }

  function fail(error) {
    status.state = 'failed';
    statusLine.textContent = location.protocol === 'file:' && typeof chatterlodeModuleBase64 !== 'string'
      ? 'This page needs a web server; from a disk, open chatterlode-single.html instead.'
      : 'The program could not start: ' + error;
  }

  canvas.focus();
  moduleBytes().then((bytes) => createChatterlode({
    wasmBinary: bytes,
    page: page,
    preRun: [(m) => { module = m; m.FS.writeFile(kProgramPath, bytes); }],
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
  })).then(() => {
    statusLine.textContent = '';
    canvas.focus();
  }).catch(fail);
})();
