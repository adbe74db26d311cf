// The page's side of the program: loads the module, presents its screens on
// the canvas and as text, and turns the page's key events into the PC's keys.
//
// The module carries the picture in its last custom section. The same bytes
// that the engine compiles are the program's own file, which the module reads
// (web_library.js), so the program reads its picture as it does on the
// desktop. The single-file page brings them along as base64
// (chatterlodeModuleBase64); the served page fetches chatterlode.wasm.
//
// window.chatterlode tells where the run stands, for people and for tests:
// state ('loading', 'running', 'waiting', 'finished' or 'failed'), keyWaits
// (how many key waits began, over all runs), exitCode, titleMs (from the start
// of navigation to the first screen that waits for a key), runs (how many
// began: "Start again" begins another) and line (the line the program reads,
// as far as it took it, once it has taken every key on its way).
'use strict';

(function () {
  const kProgramPath = '/chatterlode.wasm';
  // Modifier bits of web_keys.h.
  const kShift = 1, kCtrl = 2, kAlt = 4, kAltGraph = 8;

  const status = { state: 'loading', keyWaits: 0, exitCode: null, titleMs: null, runs: 0, line: '' };
  window.chatterlode = status;

  const canvas = document.getElementById('monitor');
  const context = canvas.getContext('2d', { alpha: false });
  const transcript = document.getElementById('transcript');
  const statusLine = document.getElementById('status');
  const screenKeys = document.getElementById('keys');
  const touchKeys = document.getElementById('touch-keys');
  const againButton = document.getElementById('again');
  const fullscreenButton = document.getElementById('fullscreen');

  let module = null;
  let image = null;         // the canvas's pixels, as last sent
  let wake = null;          // resumes the program's key wait
  let textMode = true;
  let blinkTimer = 0, blinkUntil = 0, cursorLit = true;

  // --- The conversation as text ---------------------------------------------

  // The module says each line as the program writes it or takes it
  // (transcript.h): a text screen's line, a text drawn over the picture, or a
  // line the user entered. A new run starts a new screen too.
  const kSaidClass = ['', 'drawn', 'typed'];
  let runStarts = false;

  function say(kind, text, newScreen) {
    const line = document.createElement('p');
    line.textContent = text;
    line.className = kSaidClass[kind] + (newScreen || runStarts ? ' screen-break' : '');
    runStarts = false;
    transcript.appendChild(line);
  }

  // --- Screens ----------------------------------------------------------------

  const page = {
    start(m) { module = m; },

    // Copies the changed rectangle into the canvas's image and sends that alone.
    showScreen(graphics, rgba, widthPx, heightPx, x, y, dirtyWidthPx, dirtyHeightPx) {
      if (!image || image.width !== widthPx || image.height !== heightPx) {
        canvas.width = widthPx;
        canvas.height = heightPx;
        image = context.createImageData(widthPx, heightPx);
      }
      for (let row = y; row < y + dirtyHeightPx; ++row) {
        const from = (row * widthPx + x) * 4;
        image.data.set(rgba.subarray(from, from + dirtyWidthPx * 4), from);
      }
      context.putImageData(image, 0, 0, x, y, dirtyWidthPx, dirtyHeightPx);
      textMode = !graphics;
    },

    say: say,

    // The program's icon (0xAARRGGBB pixels) as the page's.
    showIcon(pixels, widthPx, heightPx) {
      const drawing = document.createElement('canvas');
      drawing.width = widthPx;
      drawing.height = heightPx;
      const icon = drawing.getContext('2d');
      const data = icon.createImageData(widthPx, heightPx);
      pixels.forEach((pixel, i) => data.data.set([pixel >>> 16 & 255, pixel >>> 8 & 255, pixel & 255, pixel >>> 24], i * 4));
      icon.putImageData(data, 0, 0);
      document.getElementById('icon').href = drawing.toDataURL('image/png');
    },

    // The program waits for a key: it takes those on their way, if any; else
    // the key fields show its line.
    waitForKey(resume) {
      wake = resume;
      status.keyWaits += 1;
      if (status.state === 'loading') keepTypeAhead(module._webKeyRoom());
      status.state = 'waiting';
      if (status.titleMs === null) status.titleMs = performance.now();
      restartBlink();
      if (!waitingKeys.length) {
        status.line = lineText();
        fields.forEach((field) => field.settle(status.line));
      }
      else if (!feedTimer) feedTimer = setTimeout(feed, 0);
    },

    finished(code) {
      dropWaitingKeys();
      status.exitCode = code;
      status.state = 'finished';
      stopBlink(true);
      statusLine.textContent = 'The conversation has ended.';
      againButton.hidden = false;
    },
  };

  // Resumes the program once keys are in its queue.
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
  // Names and codes of keys are short words ("ArrowLeft", "NumpadEnter"); an
  // event with a longer one is not a key the page knows.
  const kLongestKeyName = 32;

  // Whether the program has started and can take keys.
  function ready() {
    return module && (status.state === 'waiting' || status.state === 'running');
  }

  // Whether keys can still reach a program: one that runs, waits, or loads.
  function takesKeys() {
    return status.state !== 'finished' && status.state !== 'failed';
  }

  // --- Keys on their way to the program -------------------------------------------

  // Keys wait here, in the order they came, until the PC's queue has room for
  // them: it takes a few thousand at a time, so a long paste is fed to it as
  // the program reads; and before the program first waits for a key, it takes
  // none, so keys typed while the page loads wait too, as a PC's keyboard
  // buffer keeps what is typed before a program asks. An entry is a text
  // (`at`: how far it went) or a named key; `typed` when it was not pasted.
  const kWaitingLimit = 1000000;  // characters: a long paste, not a book
  let waitingKeys = [];
  let feedTimer = 0;

  const keysWaiting = () => waitingKeys.reduce((n, item) => n + (item.text ? item.text.length - item.at : 1), 0);

  function queueText(text, typed) {
    if (text && takesKeys()) waitingKeys.push({ text, at: 0, typed });
  }

  function queueKey(key, code, mods) {
    if (takesKeys()) waitingKeys.push({ key, code, mods, typed: true });
  }

  // Keys typed before the program first waits: as many as its queue holds.
  function keepTypeAhead(room) {
    waitingKeys = waitingKeys.filter((item) => !item.typed || (room -= item.text ? item.text.length : 1) >= 0);
  }

  // Moves waiting keys into the PC's queue while it has room and lets the
  // program take them. What is left goes on in a task of its own, so that the
  // page paints and takes its events in between.
  function feed() {
    clearTimeout(feedTimer);
    feedTimer = 0;
    if (!wake) return;
    let room = module._webKeyRoom(), queued = 0;
    while (waitingKeys.length && room > queued) {
      const item = waitingKeys[0];
      if (item.text === undefined) {
        queued += pressNamed(item.key, item.code, item.mods);
      } else {
        while (room > queued && item.at < item.text.length) {
          const point = item.text.codePointAt(item.at);
          item.at += point > 0xFFFF ? 2 : 1;
          if (point !== 10 || item.text[item.at - 2] !== '\r') queued += module._webTypeCharacter(point);  // CR LF: one Enter
        }
        if (item.at < item.text.length) break;
      }
      waitingKeys.shift();
    }
    if (queued) resumeProgram();
    if (waitingKeys.length && wake && !feedTimer) feedTimer = setTimeout(feed, 0);
  }

  function dropWaitingKeys() {
    waitingKeys = [];
    clearTimeout(feedTimer);
    feedTimer = 0;
  }

  // A paste types its text, all of it or, past what the page keeps, none,
  // which the status line says until a paste types.
  const kPasteRefused = 'Nothing was typed of that paste: ';
  function paste(text) {
    if (!takesKeys()) return;
    const refused = keysWaiting() + text.length > kWaitingLimit;
    if (refused || statusLine.textContent.startsWith(kPasteRefused))
      statusLine.textContent = refused ? `${kPasteRefused}it holds ${text.length} characters, and the page types at most ${kWaitingLimit} at a time.` : '';
    if (refused) return;
    queueText(text, false);
    feed();
  }

  // The line the program is reading, as far as it took it: the text that the
  // key fields hold.
  const decoder = new TextDecoder();
  function lineText() {
    const at = module._webLine();
    let end = at;
    while (module.HEAPU8[end]) ++end;
    return decoder.decode(module.HEAPU8.subarray(at, end));
  }

  // The module's webPressKey, with the key's name and code in its buffer
  // (two texts of kKeyTextBytes, each cut there and ended by a 0); 1 when it
  // queued a key.
  const kKeyTextBytes = 128;
  const encoder = new TextEncoder();
  function pressNamed(key, code, mods) {
    const at = module._webKeyText();
    [key, code].forEach((text, i) => {
      const into = module.HEAPU8.subarray(at + i * kKeyTextBytes, at + (i + 1) * kKeyTextBytes - 1);
      module.HEAPU8[at + i * kKeyTextBytes + encoder.encodeInto(text, into).written] = 0;
    });
    return module._webPressKey(mods);
  }

  // Tab goes to the program while a line is typed over the picture (it
  // ignores it, as every control key); anywhere else, and Shift+Tab and F6
  // always, the browser moves the focus on, so the page holds no keyboard trap.
  function tabForProgram(event) {
    return event.key === 'Tab' && !event.shiftKey && !textMode && ready();
  }

  // A key press for the program, its text or the key by name; `field` is the
  // key field it was typed in, which shows typed text at once.
  function pressKey(event, field) {
    // An input method's keys (and a phone keyboard's, which name no key)
    // arrive as the text they make.
    if (!takesKeys() || event.isComposing || event.metaKey || event.keyCode === 229 ||
        ['Process', 'Unidentified', 'Dead'].includes(event.key))
      return;
    if ((event.key === 'Tab' && !tabForProgram(event)) || event.key === 'F6') return;
    const mods = modifiers(event);
    const textual = [...event.key].length === 1;
    const control = (mods & (kCtrl | kAlt)) && !(mods & kAltGraph) && !((mods & kCtrl) && (mods & kAlt));
    if (textual && !control) {
      event.preventDefault();
      if (field) field.expect(event.key);
      queueText(event.key, true);
    } else {
      if (kProgramKeys.has(event.key) || event.key === 'Tab' ||
          ((mods & kCtrl) && !(mods & kAlt) && kProgramCtrlLetters.has(event.key.toLowerCase())))
        event.preventDefault();
      queueKey(event.key, event.code, mods);
    }
    feed();
  }

  // Only key events with the shape of a real one reach the module: short
  // names without control characters.
  function wellFormed(event) {
    return typeof event.key === 'string' && typeof event.code === 'string' &&
      event.key.length > 0 && event.key.length <= kLongestKeyName && event.code.length <= kLongestKeyName &&
      !/[\u0000-\u001f\u007f]/.test(event.key + event.code);
  }

  // Keys reach the program while the screen (or nothing in particular) has
  // the focus, so the buttons and the conversation's text keep theirs.
  function forProgram(event) {
    return event.target === canvas || event.target === document.body || event.target === document.documentElement;
  }
  document.addEventListener('keydown', (event) => {
    if (forProgram(event) && wellFormed(event)) pressKey(event, null);
  });
  document.addEventListener('paste', (event) => {
    if (!forProgram(event) || !takesKeys()) return;
    event.preventDefault();
    paste(event.clipboardData.getData('text/plain'));
  });

  // A text field that takes the keys: the screen's own (over the monitor, for
  // keyboards and input methods) and the touch screen's. Once the program has
  // taken the keys on their way, the field holds the line as the program took
  // it, so that an input method, a correction or Backspace works on what the
  // line holds. What the field comes to hold beyond that (a composition once
  // it ends, a dictated or corrected word) is typed as the difference:
  // Backspace for what it no longer holds, then the new text. A composition's
  // steps are never typed.
  function keyField(element) {
    let shown = '';          // the line's text, and typed text on its way
    let composing = false;   // a composition began here and did not end yet

    // Commits a composition still open: setting the field's text would drop
    // it without a word, and what it showed with it.
    function endComposition() {
      if (!composing) return;
      composing = false;
      if (document.activeElement === element) {
        element.blur();
        element.focus();
      }
    }

    function show(text) {
      endComposition();
      shown = text;
      if (element.value !== text) element.value = text;
    }

    // Makes the line follow the field's new text.
    function follow(text) {
      const was = [...shown], now = [...text];
      let same = 0;
      while (same < was.length && same < now.length && was[same] === now[same]) ++same;
      show(text);
      for (let i = same; i < was.length; ++i) queueKey('Backspace', 'Backspace', 0);
      queueText(now.slice(same).join(''), true);
      feed();
    }

    const field = {
      expect(text) { show(shown + text); },
      // The program took every key on its way: the field holds its line.
      settle(line) { if (!composing) show(line); },
      clear() { show(''); },
    };

    element.addEventListener('keydown', (event) => {
      if (wellFormed(event)) pressKey(event, field);
    });
    element.addEventListener('compositionstart', () => { composing = true; });
    element.addEventListener('compositionend', () => {
      composing = false;
      follow(element.value);
    });
    // What the field would do is done here instead, on what it holds.
    element.addEventListener('beforeinput', (event) => {
      if (event.inputType === 'insertCompositionText' || event.isComposing) return;
      event.preventDefault();
      const data = event.data !== null && event.data !== undefined ? event.data
        : event.dataTransfer ? event.dataTransfer.getData('text/plain') : '';
      let start = element.selectionStart, end = element.selectionEnd;
      const ranges = event.getTargetRanges ? event.getTargetRanges() : [];
      if (ranges.length && ranges[0].startContainer === ranges[0].endContainer) {
        start = ranges[0].startOffset;
        end = ranges[0].endOffset;
      } else if (event.inputType === 'insertReplacementText' && start === end) {
        start = shown.replace(/\S*$/, '').length;  // a correction replaces the word before the caret
      }
      switch (event.inputType) {
        case 'insertLineBreak': case 'insertParagraph':
          return follow(shown + '\r');
        case 'deleteContentBackward':
          if (!shown) {  // nothing here to remove: the line's own Backspace
            queueKey('Backspace', 'Backspace', 0);
            return feed();
          }
          return follow(shown.slice(0, start === end ? Math.max(0, start - 1) : start) + shown.slice(end));
        default:
          if (event.inputType.startsWith('insert')) return follow(shown.slice(0, start) + data + shown.slice(end));
      }
    });
    element.addEventListener('paste', (event) => {
      event.preventDefault();
      event.stopPropagation();
      endComposition();
      paste(event.clipboardData.getData('text/plain'));
    });
    return field;
  }

  const screenField = keyField(screenKeys);
  const touchField = keyField(touchKeys);
  const fields = [screenField, touchField];

  // A click on the screen gives the keys to its field; a touch, to the touch
  // screen's field and its on-screen keyboard.
  canvas.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    (event.pointerType === 'touch' ? touchKeys : screenKeys).focus();
  });

  fullscreenButton.addEventListener('click', () => {
    const stage = document.getElementById('stage');
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
    screenKeys.focus();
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
    dropWaitingKeys();
    statusLine.textContent = location.protocol === 'file:' && typeof chatterlodeModuleBase64 !== 'string'
      ? 'This page needs a web server; from a disk, open chatterlode-single.html instead.'
      : 'The program could not start: ' + error;
  }

  // A run: a new instance of the module (the bytes fetched once), so a new
  // run starts from the title screen with a new machine.
  function run(bytes) {
    module = null;
    image = null;
    wake = null;
    textMode = true;
    status.state = 'loading';
    status.exitCode = null;
    status.runs += 1;
    // The runtime would only wait on a module the engine refuses.
    if (!WebAssembly.validate(bytes)) return Promise.reject(new Error('chatterlode.wasm is no WebAssembly module'));
    return createChatterlode({
      wasm: bytes,
      page: page,
      programFile: { path: kProgramPath, bytes: bytes },
    }).then(() => {
      statusLine.textContent = '';
      screenKeys.focus();
    });
  }

  screenKeys.focus();
  moduleBytes().then((bytes) => {
    againButton.addEventListener('click', () => {
      againButton.hidden = true;
      fields.forEach((field) => field.clear());
      runStarts = true;
      run(bytes).catch(fail);
    });
    return run(bytes);
  }).then(() => {
    // Served, the page is kept for visits without the network (service-worker.js).
    if ('serviceWorker' in navigator && typeof chatterlodeModuleBase64 !== 'string' && location.protocol !== 'file:')
      navigator.serviceWorker.register('service-worker.js').catch((error) => console.warn('No offline copy: ' + error));
  }).catch(fail);
})();
