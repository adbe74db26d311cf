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
// of navigation to the first screen that waits for a key) and runs (how many
// began: "Start again" begins another).
'use strict';

(function () {
  const kProgramPath = '/chatterlode.wasm';
  // Modifier bits of web_keys.h.
  const kShift = 1, kCtrl = 2, kAlt = 4, kAltGraph = 8;

  const status = { state: 'loading', keyWaits: 0, exitCode: null, titleMs: null, runs: 0 };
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
      statusLine.textContent = 'The conversation has ended.';
      againButton.hidden = false;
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
  // Names and codes of keys are short words ("ArrowLeft", "NumpadEnter"); an
  // event with a longer one is not a key the page knows.
  const kLongestKeyName = 32;

  // Whether the program has started and can take keys.
  function ready() {
    return module && (status.state === 'waiting' || status.state === 'running');
  }

  // Types each character; gives what reached the program, a flag a character.
  function typeCharacters(text) {
    const typed = [];
    let afterReturn = false;
    for (const character of text) {
      if (afterReturn && character === '\n') { afterReturn = false; continue; }
      afterReturn = character === '\r';
      typed.push(module._webTypeCharacter(character.codePointAt(0)) !== 0);
    }
    return typed;
  }

  function typeText(text) {
    return typeCharacters(text).some((typed) => typed);
  }

  // The module's webPressKey, with the key's name and code in its buffer
  // (two texts of kKeyTextBytes, each cut there and ended by a 0).
  const kKeyTextBytes = 128;
  const encoder = new TextEncoder();
  function pressNamed(key, code, mods) {
    const at = module._webKeyText();
    [key, code].forEach((text, i) => {
      const into = module.HEAPU8.subarray(at + i * kKeyTextBytes, at + (i + 1) * kKeyTextBytes - 1);
      module.HEAPU8[at + i * kKeyTextBytes + encoder.encodeInto(text, into).written] = 0;
    });
    return module._webPressKey(mods) !== 0;
  }

  // Tab goes to the program while a line is typed over the picture (it
  // ignores it, as every control key); anywhere else, and Shift+Tab and F6
  // always, the browser moves the focus on, so the page holds no keyboard trap.
  function tabForProgram(event) {
    return event.key === 'Tab' && !event.shiftKey && !textMode && ready();
  }

  // A key press where the program takes keys; gives true when it queued keys.
  function pressKey(event, field) {
    // An input method's keys (and a phone keyboard's, which name no key)
    // arrive as the text they make.
    if (!ready() || event.isComposing || event.metaKey || event.key === 'Process' || event.key === 'Unidentified' ||
        event.keyCode === 229)
      return false;
    if ((event.key === 'Tab' && !tabForProgram(event)) || event.key === 'F6') return false;
    const mods = modifiers(event);
    const textual = [...event.key].length === 1;
    const control = (mods & (kCtrl | kAlt)) && !(mods & kAltGraph) && !((mods & kCtrl) && (mods & kAlt));
    if (textual && !control) {
      event.preventDefault();
      const typed = typeCharacters(event.key);
      if (field) field.append(event.key, typed);
      return typed[0];
    }
    const queued = pressNamed(event.key, event.code, mods);
    const letter = event.key.toLowerCase();
    if (kProgramKeys.has(event.key) || event.key === 'Tab' ||
        ((mods & kCtrl) && !(mods & kAlt) && kProgramCtrlLetters.has(letter)))
      event.preventDefault();
    if (field) field.afterKey(event.key, mods, queued);
    return queued;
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
    if (forProgram(event) && wellFormed(event) && pressKey(event, null)) resumeProgram();
  });
  document.addEventListener('paste', (event) => {
    if (!forProgram(event) || !ready()) return;
    event.preventDefault();
    if (typeText(event.clipboardData.getData('text/plain'))) resumeProgram();
  });

  // A text field that takes the keys: the screen's own (over the monitor, for
  // keyboards and input methods) and the touch screen's. The field holds what
  // it has typed into the line, each character with whether it reached the
  // program, so that an input method sees the word it works on; what the
  // field comes to hold beyond that (a composition once it ends, a dictated
  // or corrected word) is typed as the difference: Backspace for what it no
  // longer holds, then the new text. A composition's steps are never typed.
  // The field is emptied when the line ends or changes beyond what it knows.
  function keyField(element) {
    let held = [];    // [character, reached the program]
    let composing = false;

    function clear() {
      held = [];
      element.value = '';
    }

    // Makes the line follow the field's new text.
    function follow(text) {
      const now = [...text];
      let same = 0;
      while (same < held.length && same < now.length && held[same][0] === now[same]) ++same;
      let queued = false;
      for (let i = held.length - 1; i >= same; --i)
        if (held[i][1]) queued = pressNamed('Backspace', 'Backspace', 0) || queued;
      held = held.slice(0, same);
      const tail = now.slice(same).join('');
      if (/[\r\n]/.test(tail)) {  // the line ends: what follows starts the next one
        queued = typeText(tail) || queued;
        clear();
      } else {
        const typed = typeCharacters(tail);
        [...tail].forEach((character, i) => held.push([character, typed[i]]));
        queued = typed.some((t) => t) || queued;
        element.value = text;
      }
      if (queued) resumeProgram();
    }

    const field = {
      append(text, typed) {
        [...text].forEach((character, i) => held.push([character, typed[i]]));
        element.value = held.map(([character]) => character).join('');
      },
      // A key that reached the program as a key: Backspace (and Ctrl-S) took
      // the last character, any other the field cannot follow.
      afterKey(key, mods, queued) {
        if (!queued) return;
        if (key === 'Backspace' || ((mods & kCtrl) && key.toLowerCase() === 's')) held.pop();
        else held = [];
        element.value = held.map(([character]) => character).join('');
      },
    };

    element.addEventListener('keydown', (event) => {
      if (!wellFormed(event) || composing) return;
      if (pressKey(event, field)) resumeProgram();
    });
    element.addEventListener('compositionstart', () => { composing = true; });
    element.addEventListener('compositionend', () => {
      composing = false;
      if (ready()) follow(element.value);
      else clear();
    });
    // What the field would do is done here instead, on what it holds.
    element.addEventListener('beforeinput', (event) => {
      if (event.inputType === 'insertCompositionText' || composing || event.isComposing) return;
      event.preventDefault();
      if (!ready()) return clear();
      const text = held.map(([character]) => character).join('');
      const data = event.data !== null && event.data !== undefined ? event.data
        : event.dataTransfer ? event.dataTransfer.getData('text/plain') : '';
      let start = element.selectionStart, end = element.selectionEnd;
      const ranges = event.getTargetRanges ? event.getTargetRanges() : [];
      if (ranges.length && ranges[0].startContainer === ranges[0].endContainer) {
        start = ranges[0].startOffset;
        end = ranges[0].endOffset;
      } else if (event.inputType === 'insertReplacementText' && start === end) {
        start = text.replace(/\S*$/, '').length;  // a correction replaces the word before the caret
      }
      switch (event.inputType) {
        case 'insertLineBreak': case 'insertParagraph':
          return follow(text + '\r');
        case 'deleteContentBackward':
          if (!held.length) {  // nothing here to remove: the line's own Backspace
            if (pressNamed('Backspace', 'Backspace', 0)) resumeProgram();
            return;
          }
          return follow(text.slice(0, start === end ? Math.max(0, start - 1) : start) + text.slice(end));
        default:
          if (event.inputType.startsWith('insert')) return follow(text.slice(0, start) + data + text.slice(end));
      }
    });
    element.addEventListener('paste', (event) => {
      event.preventDefault();
      event.stopPropagation();
      if (!ready()) return;
      clear();
      if (typeText(event.clipboardData.getData('text/plain'))) resumeProgram();
    });
    return { clear };
  }

  const screenField = keyField(screenKeys);
  const touchField = keyField(touchKeys);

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
    return createChatterlode({
      wasmBinary: bytes,
      page: page,
      programFile: { path: kProgramPath, bytes: bytes },
      preRun: [(m) => { module = m; }],
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    }).then(() => {
      statusLine.textContent = '';
      screenKeys.focus();
    });
  }

  screenKeys.focus();
  moduleBytes().then((bytes) => {
    againButton.addEventListener('click', () => {
      againButton.hidden = true;
      screenField.clear();
      touchField.clear();
      runStarts = true;
      run(bytes).catch(fail);
    });
    return run(bytes);
  }).catch(fail);
})();
