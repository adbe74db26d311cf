// End-to-end tests of the page in headless Chromium: the key scripts that every
// harness plays (tests/support) typed into the page as key events, each screen read back from the
// canvas and checked cell by cell against the PC's fonts and colours, and the
// sequence of screens compared with what the native headless program prints
// for the same keys. The picture's pixels must equal the native decoding.
//
// usage: node web_e2e.mjs --page DIR --program NATIVE --reference TOOL
//                         --modules DIR --chromium PATH
// DIR holds the built page; NATIVE is the native program; TOOL runs it
// natively (web_reference.cpp): its headless front end, and the picture as the
// native program decodes it; --modules is where `npm ci` put playwright-core.
// The replies that no keyword rule gives are drawn by the clock, so the page's
// clock and the native run's are fixed at the same time of day. The test starts its own file server on 127.0.0.1 and ends
// it by its process id; the browser keeps its profile in a temporary folder
// of the test's own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { blockSignature, keyScripts } from '../support/harness.mjs';
import { gzipSync } from 'node:zlib';

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const name of ['page', 'program', 'reference', 'modules', 'chromium'])
  if (!args[name]) throw new Error('missing --' + name);

const here = dirname(fileURLToPath(import.meta.url));
const scratch = mkdtempSync(join(tmpdir(), 'chatterlode-web-'));
process.env.TMPDIR = scratch;  // the browser's profile goes here
const { chromium } = await import(pathToFileURL(join(args.modules, 'node_modules', 'playwright-core', 'index.mjs')));

const kWaitMs = 15000;

// --- The native side ---------------------------------------------------------

const kFixedTime = new Date('2026-12-23T12:34:56.780Z');  // read in UTC
const kFixedClock = '12:34:56.78';
const reference = JSON.parse(spawnSync(args.reference, ['picture', args.program], { maxBuffer: 1 << 24 }).stdout.toString());
const pictureRgb = Uint32Array.from({ length: 64000 }, (_, i) => parseInt(reference.graphics.substr(i * 6, 6), 16));

function nativeEnvironment() {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return env;
}

// The screens that the native headless program prints for `keys`, each once
// (it prints the last one again when it ends), and its closing lines.
function nativeScreens(keys, program = args.program) {
  const result = spawnSync(args.reference, ['headless', program, kFixedClock], { input: Buffer.from(keys, 'latin1'), env: nativeEnvironment(), timeout: 60000, maxBuffer: 1 << 28 });
  const lines = result.stdout.toString('utf8').split('\n');
  assert.equal(lines.pop(), '', 'the native output ends with a line end');
  const screens = [];
  let i = 0;
  while (i < lines.length && lines[i].startsWith('== ')) {
    const heading = lines[i].match(/^== (text|graphics) (\d+)x(\d+) cursor (\d+),(\d+)$/);
    assert.ok(heading, lines[i]);
    const columns = Number(heading[2]);
    const rows = lines.slice(i + 1, i + 26).map((row) => {
      const cells = [...row];
      const hex = cells.slice(columns + 1).join('');
      return { text: cells.slice(0, columns), colours: Array.from({ length: columns }, (_, c) => hex.substr(2 * c, 2)) };
    });
    const screen = { mode: heading[1], columns, cursor: [Number(heading[4]), Number(heading[5])], rows,
      key: lines.slice(i, i + 26).join('\n') };
    if (!screens.length || screens[screens.length - 1].key !== screen.key) screens.push(screen);
    i += 26;
  }
  return { screens, tail: lines.slice(i) };
}

// --- Reading the canvas --------------------------------------------------------

const kCellWidthPx = 9, kCellHeightPx = 16, kCursorLines = [13, 14];

// The CP852 bytes whose character the headless protocol prints as `character`.
function bytesFor(character) {
  const codepoint = character.codePointAt(0);
  const bytes = [];
  reference.cp852.forEach((unicode, byte) => {
    if (unicode === codepoint || (unicode === 0 && codepoint === 0x20)) bytes.push(byte);
  });
  return bytes;
}

function textCellMatches(image, column, row, character, attribute, cursorHere) {
  const fg = reference.textColours[attribute & 0x0F], bg = reference.textColours[(attribute >> 4) & 0x07];
  const ninthRepeats = (byte) => byte >= 0xC0 && byte <= 0xDF;
  return bytesFor(character).some((byte) => [false, ...(cursorHere ? [true] : [])].some((lit) => {
    for (let line = 0; line < kCellHeightPx; ++line) {
      const bits = reference.glyphs8x16[byte][line];
      for (let x = 0; x < kCellWidthPx; ++x) {
        const on = lit && kCursorLines.includes(line) ? true
          : x < 8 ? (bits & (0x80 >> x)) !== 0 : ninthRepeats(byte) && (bits & 1) !== 0;
        if (image.rgb(column * kCellWidthPx + x, row * kCellHeightPx + line) !== (on ? fg : bg)) return false;
      }
    }
    return true;
  }));
}

function graphicsCellMatches(image, column, row, character, colour) {
  if (colour === '..') {  // nothing drawn here: the picture shows
    for (let y = row * 8; y < row * 8 + 8; ++y)
      for (let x = column * 8; x < column * 8 + 8; ++x) if (image.rgb(x, y) !== pictureRgb[y * 320 + x]) return false;
    return true;
  }
  const fg = reference.dac[parseInt(colour, 16)], bg = reference.dac[0];
  return bytesFor(character).some((byte) => {
    for (let y = 0; y < 8; ++y)
      for (let x = 0; x < 8; ++x)
        if (image.rgb(column * 8 + x, row * 8 + y) !== ((reference.glyphs8x8[byte][y] & (0x80 >> x)) ? fg : bg)) return false;
    return true;
  });
}

// The cells where the canvas does not show the native screen; empty when it does.
function differences(image, screen) {
  const graphics = screen.mode === 'graphics';
  const [widthPx, heightPx] = graphics ? [320, 200] : [720, 400];
  if (image.widthPx !== widthPx || image.heightPx !== heightPx)
    return [`the canvas is ${image.widthPx}x${image.heightPx}, the ${screen.mode} mode is ${widthPx}x${heightPx}`];
  const found = [];
  screen.rows.forEach((row, r) => row.text.forEach((character, c) => {
    const matches = graphics
      ? graphicsCellMatches(image, c, r, character, row.colours[c])
      : textCellMatches(image, c, r, character, parseInt(row.colours[c], 16),
        screen.cursor[0] === c + 1 && screen.cursor[1] === r + 1);
    if (!matches) found.push(`row ${r} column ${c}: not '${character}' in ${row.colours[c]}`);
  }));
  return found;
}

async function readCanvas(page) {
  const { widthPx, heightPx, base64 } = await page.evaluate(() => {
    const canvas = document.getElementById('monitor');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 4) text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return { widthPx: canvas.width, heightPx: canvas.height, base64: btoa(text) };
  });
  const bytes = Buffer.from(base64, 'base64');
  return { widthPx, heightPx, rgb: (x, y) => { const i = (y * widthPx + x) * 3; return (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2]; } };
}

// --- Driving the page ------------------------------------------------------------

let server, browser, root;
const flags = [];  // the browser's, for every launch

// The server's answers so far, [status, path, bytes] each.
const served = [];

function startServer(folder) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [join(here, 'serve.mjs'), folder], { stdio: ['ignore', 'pipe', 'inherit'] });
    child.on('error', reject);
    // A server that ends or stays silent says so, where the tests would wait for it to their own bound.
    child.on('exit', (code, signal) => reject(new Error(`the server ended before it listened (${code ?? signal})`)));
    setTimeout(() => reject(new Error(`the server did not listen within ${kWaitMs} ms`)), kWaitMs).unref();
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const lines = text.split('\n');
      text = lines.pop();
      for (const line of lines) {
        const listening = line.match(/^listening (\d+)$/), sent = line.match(/^sent (\d+) (\S+) (\d+)$/);
        if (listening) resolve({ pid: child.pid, url: `http://127.0.0.1:${listening[1]}/` });
        if (sent) served.push([Number(sent[1]), sent[2], Number(sent[3])]);
      }
    });
  });
}

before(async () => {
  root = join(scratch, 'site');
  cpSync(args.page, join(root, 'page'), { recursive: true });
  server = await startServer(root);
  flags.push('--disable-background-networking', '--disable-component-update', '--disable-default-apps',
    '--disable-extensions', '--disable-sync', '--no-first-run', '--no-default-browser-check', '--mute-audio',
    '--disable-features=Translate,MediaRouter,OptimizationHints');
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');  // Chromium's sandbox refuses root
  browser = await chromium.launch({ executablePath: args.chromium, headless: true, args: flags });
});

after(async () => {
  if (browser) await browser.close();
  if (server) process.kill(server.pid, 'SIGTERM');
  rmSync(scratch, { recursive: true, force: true });
});

const status = (page) => page.evaluate(() => ({ ...window.chatterlode }));

async function openPage(url, options = {}, fixedClock = true) {
  const context = await browser.newContext({ viewport: { width: 960, height: 760 }, timezoneId: 'UTC', ...options });
  if (fixedClock) await context.clock.setFixedTime(fixedClock === true ? kFixedTime : fixedClock);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url);
  await page.waitForFunction(() => window.chatterlode && window.chatterlode.state === 'waiting', null, { timeout: kWaitMs });
  return { page, context, errors, cdp: await context.newCDPSession(page) };
}

// Keys of the headless protocol as a keyboard types them: characters, the
// editing keys, Ctrl+letter, and the extended keys that a key gives.
const kExtendedKeys = { 0x48: 'ArrowUp', 0x50: 'ArrowDown', 0x4B: 'ArrowLeft', 0x4D: 'ArrowRight', 0x47: 'Home',
  0x4F: 'End', 0x3B: 'F1', 0x3C: 'F2', 0x20: 'Alt+KeyD', 0x1E: 'Alt+KeyA' };
const kControlKeys = { 13: 'Enter', 8: 'Backspace', 27: 'Escape', 9: 'Tab' };

function keyPresses(keys) {
  const presses = [];
  for (let i = 0; i < keys.length; ++i) {
    const code = keys.charCodeAt(i);
    if (code === 0) {
      const scan = keys.charCodeAt(++i);
      assert.ok(kExtendedKeys[scan], `no key gives scan code ${scan.toString(16)}`);
      presses.push({ press: kExtendedKeys[scan] });
    } else if (kControlKeys[code]) {
      presses.push({ press: kControlKeys[code] });
    } else if (code < 32) {
      presses.push({ press: 'Control+' + String.fromCharCode(96 + code) });
    } else {
      presses.push({ character: String.fromCodePoint(reference.cp852[code]) });
    }
  }
  return presses;
}

async function press(target, step) {
  if (step.press) return target.page.keyboard.press(step.press);
  // A character as a layout types it: a key event that carries its text.
  const key = step.character;
  await target.cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key, text: key, unmodifiedText: key });
  await target.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key });
}

// Types `keys` one at a time; after each, once the program waits again (or has
// ended), the canvas must show the native program's screen of that moment.
// The next native screen is tried first: a blank typed over a blank in the
// graphics mode changes the colour the headless protocol reports, not a pixel.
async function typeAndCompare(target, keys, native) {
  let at = 0;
  assert.deepEqual(differences(await readCanvas(target.page), native.screens[0]), [], 'the first screen');
  for (const step of keyPresses(keys)) {
    const before = (await status(target.page)).keyWaits;
    await press(target, step);
    await target.page.waitForFunction((n) => window.chatterlode.keyWaits > n || window.chatterlode.state === 'finished',
      before, { timeout: kWaitMs });
    const image = await readCanvas(target.page);
    if (at + 1 < native.screens.length && differences(image, native.screens[at + 1]).length === 0) {
      ++at;
      continue;
    }
    if (differences(image, native.screens[at]).length === 0) continue;
    assert.ok(at + 1 < native.screens.length, `after ${JSON.stringify(step)} a screen the native program never shows`);
    assert.deepEqual(differences(image, native.screens[++at]).slice(0, 8), [], `screen ${at} after ${JSON.stringify(step)}`);
  }
  assert.equal(at, native.screens.length - 1, 'the page showed every native screen');
}

// --- Tests -------------------------------------------------------------------------

// The key scripts that every harness plays (tests/support/key_scripts.json).
for (const [name, { keys }] of Object.entries(keyScripts)) {
  test(`keys of ${name} give the native headless screens`, async () => {
    const native = nativeScreens(keys);
    const target = await openPage(server.url + 'page/');
    await typeAndCompare(target, keys, native);
    const end = await status(target.page);
    if (native.tail.join('\n') === 'exit 0') assert.deepEqual([end.state, end.exitCode], ['finished', 0]);
    else assert.deepEqual([end.state, native.tail], ['waiting', ['end of input', 'exit 1']]);  // a page's keys never end
    assert.deepEqual(target.errors, []);
    await target.context.close();
  });
}

async function assertPicture(target) {
  await target.page.keyboard.press(' ');
  await target.page.waitForFunction(() => window.chatterlode.keyWaits >= 2, null, { timeout: kWaitMs });
  const image = await readCanvas(target.page);
  assert.deepEqual([image.widthPx, image.heightPx], [320, 200]);
  let wrong = 0;
  for (let y = 0; y < 200; ++y) for (let x = 0; x < 320; ++x) if (image.rgb(x, y) !== pictureRgb[y * 320 + x]) ++wrong;
  assert.equal(wrong, 0, 'pixels that differ from the native decoding');
}

test('the picture\'s pixels equal the native decoding', async () => {
  const target = await openPage(server.url + 'page/');
  await assertPicture(target);
  await target.context.close();
});

test('the single-file page works from the disk', async () => {
  const target = await openPage(pathToFileURL(join(args.page, 'chatterlode-single.html')).href);
  await assertPicture(target);
  assert.deepEqual(target.errors, []);
  await target.context.close();
});

test('a damaged picture gives the native program\'s message', async () => {
  // The block's signature, and the flag of its colour table, as the headless tests damage them.
  for (const [name, damage] of [['signature', (data, at) => { data[at] = 0x76; }],
    ['colour-table', (data, at) => { data[at + 10] &= 0x7F; }]]) {
    const folder = join(root, name);
    cpSync(args.page, folder, { recursive: true });
    const module = readFileSync(join(folder, 'chatterlode.wasm'));
    damage(module, module.lastIndexOf(blockSignature));
    writeFileSync(join(folder, 'chatterlode.wasm'), module);
    rmSync(join(folder, 'chatterlode.wasm.gz'));  // the undamaged module, precompressed
    const program = readFileSync(args.program);
    damage(program, program.lastIndexOf(blockSignature));
    const nativeCopy = join(scratch, 'chatterlode-' + name);
    writeFileSync(nativeCopy, program, { mode: 0o755 });

    const native = nativeScreens(' bye\r', nativeCopy);
    const target = await openPage(server.url + name + '/');
    await target.page.keyboard.press(' ');
    await target.page.waitForFunction(() => window.chatterlode.state === 'finished', null, { timeout: kWaitMs });
    assert.deepEqual(differences(await readCanvas(target.page), native.screens[native.screens.length - 1]).slice(0, 8), [], name);
    await target.context.close();
  }
});

test('the page: 4:3 and sharp, focused, its text readable and kept after the farewell', async () => {
  const target = await openPage(server.url + 'page/');
  const { page } = target;
  assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
  for (const viewport of [{ width: 960, height: 760 }, { width: 700, height: 1000 }]) {
    await page.setViewportSize(viewport);
    const box = await page.evaluate(() => {
      const rect = document.getElementById('monitor').getBoundingClientRect();
      return { w: rect.width, h: rect.height, rendering: getComputedStyle(document.getElementById('monitor')).imageRendering };
    });
    assert.ok(Math.abs(box.w * 3 - box.h * 4) <= 4, `4:3 at ${JSON.stringify(viewport)}: ${box.w}x${box.h}`);
    assert.ok(box.w <= viewport.width && box.h <= viewport.height);
    assert.match(box.rendering, /pixelated|crisp-edges/);
  }

  const native = nativeScreens(' hello\rbye\r');
  await typeAndCompare(target, ' hello\rbye\r', native);
  const answered = native.screens.filter((s) => s.mode === 'graphics').pop();
  const reply = answered.rows[3].text.join('').replace(/░/g, ' ').trim();
  const log = await page.evaluate(() => {
    const transcript = document.getElementById('transcript');
    return { role: transcript.getAttribute('role'), live: transcript.getAttribute('aria-live'),
      lines: [...transcript.children].map((p) => [p.className.replace('screen-break', '').trim(), p.textContent]) };
  });
  assert.deepEqual([log.role, log.live], ['log', 'polite']);
  const said = log.lines.map(([, text]) => text);
  for (const line of ['Welcome to the Chatterlode ][!', "Hi, I'm Tovik! Let's talk!", reply, 'And a nice good bye to you too!'])
    assert.ok(said.includes(line), `the conversation's text holds ${JSON.stringify(line)}: ${JSON.stringify(said)}`);
  assert.deepEqual(log.lines.filter(([kind]) => kind === 'typed').map(([, text]) => text), ['hello', 'bye']);
  assert.ok(said.indexOf("Hi, I'm Tovik! Let's talk!") < said.indexOf('hello') && said.indexOf('hello') < said.indexOf(reply));

  // The farewell stays: keys change nothing, and the text can be selected.
  await page.keyboard.press('x');
  await page.keyboard.press('Enter');
  assert.deepEqual(differences(await readCanvas(page), native.screens[native.screens.length - 1]), []);
  const selected = await page.evaluate(() => {
    getSelection().selectAllChildren(document.getElementById('transcript'));
    return getSelection().toString();
  });
  assert.match(selected, /Hi, I'm Tovik! Let's talk!/);
  await target.context.close();
});

test('the browser keeps its shortcuts that the program does not use; a paste types', async () => {
  const target = await openPage(server.url + 'page/');
  const { page } = target;
  const kept = await page.evaluate(() => {
    const cases = [['c', 'KeyC', true], ['t', 'KeyT', true], ['v', 'KeyV', true], ['F5', 'F5'], ['F12', 'F12'],
      ['Tab', 'Tab'], ['a', 'KeyA', true], ['s', 'KeyS', true], ['d', 'KeyD', true], ['f', 'KeyF', true],
      ['ArrowUp', 'ArrowUp'], ['Backspace', 'Backspace'], ['Enter', 'Enter'], ['x', 'KeyX'], ['ą', 'KeyA']];
    const canvas = document.getElementById('monitor');
    return cases.map(([key, code, ctrlKey]) => {
      const event = new KeyboardEvent('keydown', { key, code, ctrlKey: !!ctrlKey, bubbles: true, cancelable: true });
      canvas.dispatchEvent(event);
      return (ctrlKey ? 'Ctrl+' : '') + key + (event.defaultPrevented ? ' program' : ' browser');
    });
  });
  assert.deepEqual(kept, ['Ctrl+c browser', 'Ctrl+t browser', 'Ctrl+v browser', 'F5 browser', 'F12 browser',
    'Tab browser', 'Ctrl+a program', 'Ctrl+s program', 'Ctrl+d program', 'Ctrl+f program', 'ArrowUp program',
    'Backspace program', 'Enter program', 'x program', 'ą program']);

  // Those keys were swallowed at the space-bar wait; a paste then types its text.
  await page.keyboard.press(' ');
  await page.waitForFunction(() => window.chatterlode.keyWaits >= 2 && window.chatterlode.state === 'waiting');
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', 'hi ą€');  // the euro sign is not in the code page: no key
    document.getElementById('monitor').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => window.chatterlode.state === 'waiting');
  const native = nativeScreens(' hi \xa5');
  assert.deepEqual(differences(await readCanvas(page), native.screens[native.screens.length - 1]).slice(0, 8), []);
  await target.context.close();
});

test('a touch screen types through the text field', async () => {
  const target = await openPage(server.url + 'page/', { hasTouch: true, isMobile: true });
  const { page } = target;
  assert.ok(await page.isVisible('#touch-keys'), 'the text field shows on a touch screen');
  await page.keyboard.press(' ');
  await page.waitForFunction(() => window.chatterlode.keyWaits >= 2, null, { timeout: kWaitMs });
  await page.tap('#monitor');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'touch-keys');
  await page.keyboard.insertText('hi ą');
  await page.waitForFunction(() => window.chatterlode.state === 'waiting', null, { timeout: kWaitMs });
  const native = nativeScreens(' hi \xa5');
  assert.deepEqual(differences(await readCanvas(page), native.screens[native.screens.length - 1]).slice(0, 8), []);
  await target.context.close();
});

// Pauses the page's clock a moment from now. The moment is in the page's time, which runs on while
// the pause travels to the browser: where a loaded machine lets the moment pass first, the pause
// is asked again with twice the margin.
async function pauseSoon(page) {
  const until = Date.now() + kWaitMs;
  for (let margin = 20; ; margin *= 2) {
    try {
      return await page.clock.pauseAt(await page.evaluate(() => Date.now()) + margin);
    } catch (error) {
      if (!/to the past/.test(error.message) || Date.now() > until) throw error;
    }
  }
}

test('the text cursor blinks, and stays lit once the page has waited a while', async () => {
  const context = await browser.newContext({ timezoneId: 'UTC' });
  await context.clock.install({ time: kFixedTime });
  const page = await context.newPage();
  await page.goto(server.url + 'page/');
  await page.waitForFunction(() => window.chatterlode.state === 'waiting', null, { timeout: kWaitMs });
  const title = nativeScreens('').screens[0];
  const [column, row] = [title.cursor[0] - 1, title.cursor[1] - 1];
  const lit = async () => {
    const image = await readCanvas(page);
    const fg = reference.textColours[parseInt(title.rows[row].colours[column], 16) & 0x0F];
    return kCursorLines.every((line) => image.rgb(column * kCellWidthPx + 4, row * kCellHeightPx + line) === fg);
  };
  // From here time moves only as the test says.
  await pauseSoon(page);
  const seen = [await lit()];
  for (let i = 0; i < 4; ++i) {
    await page.clock.runFor(114);
    seen.push(await lit());
  }
  assert.ok(seen.every((state, i) => i === 0 || state !== seen[i - 1]), `each turn of the blink: ${seen}`);
  await page.clock.runFor(10500);
  const after = [await lit()];
  for (let i = 0; i < 3; ++i) {
    await page.clock.runFor(114);
    after.push(await lit());
  }
  assert.deepEqual(after, [true, true, true, true]);
  await context.close();
});

test('a page without its module says so', async () => {
  const folder = join(root, 'no-module');
  cpSync(args.page, folder, { recursive: true });
  rmSync(join(folder, 'chatterlode.wasm'));
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(server.url + 'no-module/');
  await page.waitForFunction(() => window.chatterlode.state === 'failed', null, { timeout: kWaitMs });
  assert.match(await page.textContent('#status'), /could not start: .*chatterlode\.wasm: 404/);
  await context.close();
});

test('the fullscreen button shows the monitor alone', async () => {
  const target = await openPage(server.url + 'page/');
  await target.page.click('#fullscreen');
  await target.page.waitForFunction(() => document.fullscreenElement && document.fullscreenElement.id === 'stage',
    null, { timeout: kWaitMs });
  assert.equal(await target.page.isVisible('#fullscreen'), false);
  assert.equal(await target.page.evaluate(() => document.activeElement.id), 'keys');
  await target.context.close();
});

test('sizes, the time to the title screen, and the cost of a wait', async () => {
  const sizes = ['index.html', 'page.css', 'page.js', 'chatterlode.js', 'chatterlode.wasm', 'chatterlode-single.html']
    .map((name) => `${name} ${statSync(join(args.page, name)).size} bytes (${gzipSync(readFileSync(join(args.page, name)), { level: 9 }).length} gzipped)`);
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const target = await openPage(server.url + 'page/', {}, false);
    times.push((await status(target.page)).titleMs);
    await target.context.close();
  }
  times.sort((a, b) => a - b);
  console.log(`# page files: ${sizes.join(', ')}`);
  console.log(`# load to title screen: median ${times[2].toFixed(0)} ms of ${times.map((t) => t.toFixed(0)).join(', ')}`);
  assert.ok(times[2] > 0);

  // Waiting over the picture, the page runs nothing: the main thread's busy
  // time over two seconds.
  const target = await openPage(server.url + 'page/', {}, false);
  await target.page.keyboard.press(' ');
  await target.page.waitForFunction(() => window.chatterlode.keyWaits >= 2, null, { timeout: kWaitMs });
  await target.cdp.send('Performance.enable');
  const busy = async () => (await target.cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const before = await busy();
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const idleMs = (await busy() - before) * 1000;
  console.log(`# waiting for a key: ${idleMs.toFixed(1)} ms of main-thread work in 2 s`);
  assert.ok(idleMs < 50, `the wait costs ${idleMs} ms in 2 s`);  // a polling loop would cost most of the 2 s
  await target.context.close();
});

// --- Input methods, the transcript, Tab, bad keys, the page's own parts ------------

// The CP852 bytes of `text`, as the native program's keys.
const cp852Bytes = (text) => [...text].map((c) => String.fromCharCode(reference.cp852.indexOf(c.codePointAt(0)))).join('');
const lastScreen = (native) => native.screens[native.screens.length - 1];
const waiting = (page) => page.waitForFunction(() => window.chatterlode.state === 'waiting', null, { timeout: kWaitMs });

async function startConversation(page) {
  await page.keyboard.press(' ');
  await page.waitForFunction(() => window.chatterlode.keyWaits >= 2 && window.chatterlode.state === 'waiting',
    null, { timeout: kWaitMs });
}

// The conversation's text: [kind, text] a line, kind '' for a screen's lines.
const transcriptOf = (page) => page.evaluate(() => [...document.getElementById('transcript').children]
  .map((p) => [p.className.replace('screen-break', '').trim(), p.textContent]));

// A paste into whatever has the focus, as the browser delivers one.
async function paste(page, text) {
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}

for (const [where, options, field] of [['the screen', {}, 'keys'], ['the touch field', { hasTouch: true, isMobile: true }, 'touch-keys']]) {
  test(`input methods type what they commit, once, in ${where}`, async () => {
    const target = await openPage(server.url + 'page/', options);
    const { page, cdp } = target;
    await startConversation(page);
    if (options.hasTouch) await page.tap('#monitor');
    assert.equal(await page.evaluate(() => document.activeElement.id), field);
    const compose = async (...steps) => {
      for (const text of steps) await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
    };
    await compose('zó', 'zół', 'zółw');              // three updates, then the commit
    await cdp.send('Input.insertText', { text: 'zółw' });
    await cdp.send('Input.insertText', { text: ' teh' });  // text without key events: dictation
    await compose('xy', '');                          // a composition cancelled
    await page.evaluate((id) => document.getElementById(id).dispatchEvent(new InputEvent('beforeinput',
      { inputType: 'insertReplacementText', data: 'the', bubbles: true, cancelable: true })), field);  // autocorrect
    await waiting(page);
    const native = nativeScreens(cp852Bytes(' zółw the'));
    assert.deepEqual(differences(await readCanvas(page), lastScreen(native)).slice(0, 8), []);
    await page.keyboard.press('Enter');
    await waiting(page);
    assert.deepEqual((await transcriptOf(page)).filter(([kind]) => kind === 'typed'), [['typed', 'zółw the']]);
    assert.equal(await page.evaluate((id) => document.getElementById(id).value, field), '', 'the line ended: the field is empty');
    assert.deepEqual(target.errors, []);
    await target.context.close();
  });
}

for (const length of [40, 41]) {
  test(`the conversation's text is every line and every reply, once, in order (replies of ${length})`, async () => {
    const [clock, reply] = spawnSync(args.reference, ['clock', String(length)]).stdout.toString().trim().split('\n');
    assert.equal(reply.length, length);
    const target = await openPage(server.url + 'page/', {}, new Date(`2026-12-23T${clock}0Z`));
    const { page } = target;
    await startConversation(page);
    await page.keyboard.type('typed one');
    await page.keyboard.press('Enter');
    await paste(page, 'pasted two\r');
    await paste(page, 'pasted three\rpasted four\rpasted five\r');
    await page.keyboard.type('typed six');
    await page.keyboard.press('Enter');
    const twenty = Array.from({ length: 20 }, (_, i) => `line ${i + 1} of twenty`);
    await paste(page, twenty.join('\r\n') + '\r\n');
    await paste(page, 'bye\r');
    await page.waitForFunction(() => window.chatterlode.state === 'finished', null, { timeout: kWaitMs });

    const said = await transcriptOf(page);
    const greeting = said.findIndex(([kind]) => kind === 'drawn');
    const typed = ['typed one', 'pasted two', 'pasted three', 'pasted four', 'pasted five', 'typed six', ...twenty, 'bye'];
    const farewell = greeting + 1 + 2 * typed.length;
    assert.deepEqual(said.slice(greeting, farewell),
      [['drawn', "Hi, I'm Tovik! Let's talk!"], ...typed.flatMap((line) => [['typed', line], ['drawn', reply]])]);
    // The screens as their lines: every row of the title and the farewell in a line of its own screen.
    const title = nativeScreens('').screens[0];
    const farewellScreen = lastScreen(nativeScreens(' ' + typed.join('\r') + '\r'));
    for (const [screen, lines] of [[title, said.slice(0, greeting)], [farewellScreen, said.slice(farewell)]]) {
      assert.ok(lines.every(([kind, text]) => kind === '' && text !== '' && text === text.trim()), JSON.stringify(lines));
      for (const row of screen.rows.map((r) => r.text.join('').trim()).filter((r) => r !== ''))
        assert.ok(lines.some(([, text]) => text.includes(row)), `the text holds ${JSON.stringify(row)}`);
    }
    assert.deepEqual(target.errors, []);
    await target.context.close();
  });
}

test('Tab stays with the screen while a line is typed; Shift+Tab and the other screens let the focus go', async () => {
  const target = await openPage(server.url + 'page/');
  const { page } = target;
  await page.keyboard.press('Tab');  // the title screen: the browser's
  assert.equal(await page.evaluate(() => document.activeElement.id), 'fullscreen');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
  const keys = ' h\x07\x09i\r';
  await typeAndCompare(target, keys, nativeScreens(keys));
  assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
  assert.deepEqual((await transcriptOf(page)).filter(([kind]) => kind === 'typed'), [['typed', 'hi']]);
  await page.keyboard.press('Shift+Tab');
  assert.notEqual(await page.evaluate(() => document.activeElement.id), 'keys');
  await target.context.close();
});

test('the page loads cleanly, with its icon and a focus ring, and ignores keys that are not keys', async () => {
  const context = await browser.newContext({ timezoneId: 'UTC' });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push('page error: ' + error.message));
  page.on('console', (message) => { if (message.type() === 'error') problems.push('console: ' + message.text()); });
  page.on('requestfailed', (request) => problems.push('failed: ' + request.url()));
  page.on('response', (response) => { if (response.status() >= 400) problems.push(`${response.status()}: ${response.url()}`); });
  await page.goto(server.url + 'page/');
  await page.waitForFunction(() => window.chatterlode.state === 'waiting', null, { timeout: kWaitMs });
  await page.waitForLoadState('networkidle');
  assert.match(await page.evaluate(() => document.querySelector('link[rel="icon"]').href), /^data:image\/png;base64,/);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('monitor')).outlineStyle), 'solid');

  // Events of no key: names far beyond any key's, empty ones, a NUL inside.
  const huge = 'x'.repeat(1300000);
  await page.evaluate((huge) => {
    for (const target of [document.getElementById('keys'), document.getElementById('monitor')])
      for (const init of [{ key: huge }, { key: 'Enter', code: huge }, { key: '' }, { key: 'Enter\0x' }, { key: 'F1', code: 'F1\0' }])
        target.dispatchEvent(new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true }));
  }, huge);
  assert.equal((await status(page)).keyWaits, 1, 'none of them reached the program');
  await page.keyboard.press(' ');  // and the page still takes keys
  await page.waitForFunction(() => window.chatterlode.keyWaits === 2, null, { timeout: kWaitMs });
  assert.deepEqual(problems, []);
  await context.close();
});

test('"Start again" after the farewell gives the title screen and a whole new conversation', async () => {
  const target = await openPage(server.url + 'page/');
  const { page } = target;
  assert.equal(await page.isVisible('#again'), false);
  await typeAndCompare(target, ' hi\rbye\r', nativeScreens(' hi\rbye\r'));
  await page.click('#again');
  await page.waitForFunction(() => window.chatterlode.runs === 2 && window.chatterlode.state === 'waiting', null, { timeout: kWaitMs });
  assert.equal(await page.isVisible('#again'), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
  const keys = ' hello\rbye\r';
  await typeAndCompare(target, keys, nativeScreens(keys));
  const end = await status(page);
  assert.deepEqual([end.state, end.exitCode, end.runs], ['finished', 0, 2]);
  const said = await transcriptOf(page);
  assert.deepEqual(said.filter(([kind]) => kind === 'typed').map(([, text]) => text), ['hi', 'bye', 'hello', 'bye']);
  assert.equal(said.filter(([, text]) => text === 'Welcome to the Chatterlode ][!').length, 2);
  assert.deepEqual(target.errors, []);
  await target.context.close();
});

// --- Compositions, long pastes, the key fields' line, type-ahead ---------------------

const typedLines = async (page) => (await transcriptOf(page)).filter(([kind]) => kind === 'typed').map(([, text]) => text);
const fieldText = (page, id = 'keys') => page.evaluate((id) => document.getElementById(id).value, id);
const compose = async (cdp, text) => cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
const untilTyped = (page, count) => page.waitForFunction((count) => [...document.querySelectorAll('#transcript p.typed')].length >= count &&
  window.chatterlode.state !== 'running', count, { timeout: kWaitMs });

// Opens the page with its module's download held back until `release` is called.
async function openHeld(url) {
  const context = await browser.newContext({ viewport: { width: 960, height: 760 }, timezoneId: 'UTC' });
  await context.clock.setFixedTime(kFixedTime);
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await context.route('**/chatterlode.wasm', async (route) => { await held; await route.continue(); });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url);
  await page.waitForFunction(() => document.activeElement.id === 'keys', null, { timeout: kWaitMs });
  return { page, context, errors, cdp: await context.newCDPSession(page), release };
}

// Each case leaves a composition open in the screen's field (a dead key's,
// an input method's word) at a moment of its own, changes the field another
// way, then types on: every later line reaches the program and the text.
const compositionCases = [
  ['a dead key\'s composition, then a paste', async ({ page, cdp }) => {
    await startConversation(page);
    await compose(cdp, '´');
    await paste(page, 'hi\rthere\r');
    return ['´hi', 'there'];
  }],
  ['a dead key\'s composition in the touch field, then a paste', async ({ page, cdp }) => {
    await startConversation(page);
    await page.tap('#monitor');
    await compose(cdp, '´');
    await paste(page, 'hi\rthere\r');
    return ['´hi', 'there'];
  }, { touch: true }],
  ['an input method\'s word, then a real Ctrl+V', async ({ page, cdp, context }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await startConversation(page);
    await page.evaluate(() => navigator.clipboard.writeText('one\rtwo\r'));
    await compose(cdp, 'zó');
    await compose(cdp, 'zół');
    await page.keyboard.press('Control+V');
    return ['zółone', 'two'];
  }],
  ['a composition open across the load, then a paste', async (target) => {
    await compose(target.cdp, 'ą');
    target.release();
    await waiting(target.page);
    await paste(target.page, ' hi\r');
    return ['hi'];  // 'ą' went to the title screen, which waits for the space bar
  }, { held: true }],
  ['a paste that ends the conversation, then "Start again"', async ({ page, cdp }) => {
    await startConversation(page);
    await compose(cdp, '´');
    await paste(page, '\rbye\r');
    await page.waitForFunction(() => window.chatterlode.state === 'finished', null, { timeout: kWaitMs });
    await page.click('#again');
    await page.waitForFunction(() => window.chatterlode.runs === 2 && window.chatterlode.state === 'waiting', null, { timeout: kWaitMs });
    await startConversation(page);
    return ['´', 'bye'];
  }],
];

for (const [name, steps, { held, touch } = {}] of compositionCases) {
  test(`after ${name}, every later line reaches the program`, async () => {
    const target = held ? await openHeld(server.url + 'page/')
      : await openPage(server.url + 'page/', touch ? { hasTouch: true, isMobile: true } : {});
    const { page, cdp } = target;
    const before = await steps(target);
    await untilTyped(page, before.length);
    await page.keyboard.type('next line');
    await page.keyboard.press('Enter');
    await waiting(page);
    assert.deepEqual(await typedLines(page), [...before, 'next line']);
    await compose(cdp, 'é');
    await cdp.send('Input.insertText', { text: 'é' });
    await page.keyboard.type('nd');
    await page.keyboard.press('Enter');
    await untilTyped(page, before.length + 2);
    assert.deepEqual(await typedLines(page), [...before, 'next line', 'énd']);
    assert.equal(await fieldText(page, touch ? 'touch-keys' : 'keys'), '', 'the line ended: the field is empty');
    assert.deepEqual(target.errors, []);
    await target.context.close();
  });
}

for (const count of [500, 10000]) {
  test(`a paste of ${count} lines types every line, once, in order`, async () => {
    const target = await openPage(server.url + 'page/');
    const { page } = target;
    await startConversation(page);
    const lines = Array.from({ length: count }, (_, i) => `line ${i + 1} of ${count}, pasted`);
    const started = Date.now();
    await paste(page, lines.join('\r\n') + '\r\n');
    await page.waitForFunction((count) => document.querySelectorAll('#transcript p.typed').length >= count &&
      window.chatterlode.state === 'waiting', count, { timeout: 120000 });
    console.log(`# a paste of ${count} lines: typed in ${Date.now() - started} ms`);
    const said = await transcriptOf(page);
    assert.deepEqual(said.filter(([kind]) => kind === 'typed').map(([, text]) => text), lines);
    const greeting = said.findIndex(([kind]) => kind === 'drawn');
    assert.deepEqual(said.slice(greeting + 1).map(([kind]) => kind), lines.flatMap(() => ['typed', 'drawn']), 'a reply to every line');
    // The screens: the native program's, for the same keys (the headless
    // protocol prints every screen, so the shorter paste alone).
    if (count <= 500) {
      const native = nativeScreens(' ' + lines.join('\r') + '\r');
      assert.deepEqual(differences(await readCanvas(page), lastScreen(native)).slice(0, 8), [], 'the last screen');
    }
    assert.deepEqual(target.errors, []);
    await target.context.close();
  });
}

test('a paste beyond what the page keeps types nothing and says so', async () => {
  const target = await openPage(server.url + 'page/');
  const { page } = target;
  await startConversation(page);
  await paste(page, 'x'.repeat(1000001));
  assert.match(await page.textContent('#status'), /Nothing was typed of that paste: it holds 1000001 characters/);
  await paste(page, 'still here\r');
  await untilTyped(page, 1);
  assert.deepEqual(await typedLines(page), ['still here']);
  assert.equal(await page.textContent('#status'), '', 'a paste that types clears the word');
  await target.context.close();
});

// The field holds the line as the program took it, so that a correction acts
// on what a person sees there: at Enter the line is the field's text.
const correctionCases = [
  ['past the line\'s limit', async ({ page }) => {
    await page.keyboard.insertText('x'.repeat(115) + ' wrold wrold');  // 127: the line takes 126
    return 'world';
  }, 'x'.repeat(115) + ' wrold worl'],
  ['after an emoji the code page lacks', async ({ page }) => {
    await page.keyboard.insertText('ab😀');
    await page.keyboard.press('Backspace');
    await page.keyboard.insertText('c teh');
    return 'the';
  }, 'ac the'],
  ['after an insert of two lines', async ({ page }) => {
    await page.keyboard.insertText('one\ntwo');
    return 'too';
  }, 'too', ['one']],
];

for (const [name, steps, line, before = []] of correctionCases) {
  test(`a correction ${name} acts on the line's text`, async () => {
    const target = await openPage(server.url + 'page/');
    const { page } = target;
    await startConversation(page);
    const word = await steps(target);
    await waiting(page);
    assert.equal(await fieldText(page), await page.evaluate(() => window.chatterlode.line), 'the field holds the line');
    await page.evaluate((word) => document.getElementById('keys').dispatchEvent(new InputEvent('beforeinput',
      { inputType: 'insertReplacementText', data: word, bubbles: true, cancelable: true })), word);
    await waiting(page);
    const seen = await fieldText(page);
    await page.keyboard.press('Enter');
    await untilTyped(page, before.length + 1);
    assert.deepEqual(await typedLines(page), [...before, seen]);
    assert.equal(seen, line);
    await target.context.close();
  });
}

test('keys typed while the module loads reach the program in order', async () => {
  const target = await openHeld(server.url + 'page/');
  const { page } = target;
  await page.keyboard.type(' hi');
  assert.equal((await status(page)).state, 'loading');
  target.release();
  await page.waitForFunction(() => window.chatterlode.keyWaits >= 2 && window.chatterlode.state === 'waiting', null, { timeout: kWaitMs });
  assert.equal(await fieldText(page), 'hi');
  await page.keyboard.type(' there');
  await page.keyboard.press('Enter');
  await untilTyped(page, 1);
  assert.deepEqual(await typedLines(page), ['hi there']);
  assert.deepEqual(target.errors, []);
  await target.context.close();
});

// --- Phones, the live region, offline ---------------------------------------------

for (const viewport of [{ width: 390, height: 844 }, { width: 844, height: 390 }]) {
  const upright = viewport.height > viewport.width;
  test(`a phone ${upright ? 'upright' : 'on its side'} fills its screen, with buttons a finger hits`, async () => {
    const target = await openPage(server.url + 'page/', { viewport, hasTouch: true, isMobile: true, deviceScaleFactor: 3 });
    const { page } = target;
    const boxes = await page.evaluate(() => Object.fromEntries(['monitor', 'fullscreen', 'touch-keys', 'conversation-heading']
      .map((id) => { const r = document.getElementById(id).getBoundingClientRect(); return [id, [r.left, r.top, r.width, r.height]]; })));
    const [left, top, width, height] = boxes.monitor;
    assert.ok(Math.abs(width * 3 - height * 4) <= 4, `4:3: ${width}x${height}`);
    assert.ok(left >= 0 && top >= 0 && left + width <= viewport.width && top + height <= viewport.height, JSON.stringify(boxes.monitor));
    if (upright) {
      assert.ok(width >= viewport.width - 10, `the monitor takes the width: ${width} of ${viewport.width}`);
      assert.ok(boxes['conversation-heading'][1] < viewport.height, 'the conversation follows on the first screen');
    } else {
      assert.ok(height >= viewport.height - 10, `the monitor takes the height: ${height} of ${viewport.height}`);
    }
    for (const id of ['fullscreen', 'touch-keys']) assert.ok(boxes[id][3] >= 44, `${id} is ${boxes[id][3]} px tall`);
    await target.context.close();
  });
}

test('the conversation is a live region named "Conversation" that says each line once', async () => {
  const target = await openPage(server.url + 'page/');
  const { page, cdp } = target;
  const keys = ' hi\rbye\r';
  await typeAndCompare(target, keys, nativeScreens(keys));
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const byId = new Map(nodes.map((node) => [node.nodeId, node]));
  const logs = nodes.filter((node) => node.role && node.role.value === 'log');
  assert.deepEqual(logs.map((node) => node.name && node.name.value), ['Conversation']);
  const live = Object.fromEntries((logs[0].properties || []).map((p) => [p.name, p.value.value]));
  assert.deepEqual([live.live, live.relevant], ['polite', 'additions']);
  const texts = [];
  const walk = (node) => {
    if (node.role && node.role.value === 'StaticText' && node.name) texts.push(node.name.value);
    for (const child of node.childIds || []) if (byId.has(child)) walk(byId.get(child));
  };
  walk(logs[0]);
  const said = (await transcriptOf(page)).map(([, text]) => text);
  assert.deepEqual(texts.filter((text) => text !== '› '), said, 'the region reads each line of the text, once');
  assert.equal(said.filter((text) => text === 'Welcome to the Chatterlode ][!').length, 1);
  await target.context.close();
});

// A visit, then one without the network: the worker serves the kept files.
// Then a rebuild: the next visit with the network brings the new build's
// worker, which keeps the new files and drops the old ones.
// A profile of its own (not the private one of a new context), where the
// browser would offer to install the page.
test('once visited, the page works offline and can be installed; a rebuilt page replaces the kept files', async () => {
  const folder = join(root, 'app');
  cpSync(args.page, folder, { recursive: true });
  const context = await chromium.launchPersistentContext(join(scratch, 'profile'),
    { executablePath: args.chromium, headless: true, args: flags, timezoneId: 'UTC' });
  await context.clock.setFixedTime(kFixedTime);
  try {
    const page = context.pages()[0] || await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    const from = served.length;
    await page.goto(server.url + 'app/');
    await page.waitForFunction(() => window.chatterlode.state === 'waiting', null, { timeout: kWaitMs });
    const kept = () => page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      const names = await caches.keys();
      return { names, files: names.length ? (await (await caches.open(names[0])).keys()).map((r) => new URL(r.url).pathname) : [] };
    });
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: kWaitMs });
    const first = await kept();
    assert.equal(first.names.length, 1);
    assert.deepEqual(first.files.sort(), ['/app/', '/app/chatterlode.js', '/app/chatterlode.wasm', '/app/icon.png',
      '/app/manifest.webmanifest', '/app/page.css', '/app/page.js']);
    await page.evaluate(() => fetch('manifest.webmanifest').then((r) => r.json()).then((m) => fetch(m.icons[0].src)));
    const visit = served.slice(from).filter(([code]) => code === 200);
    const bytes = visit.reduce((sum, [, , sent]) => sum + sent, 0);
    console.log(`# the first visit fetched ${visit.length} files, ${bytes} bytes as sent (the build's NAME.gz): ${visit.map(([, path]) => path).join(' ')}`);
    const fetched = visit.map(([, path]) => path.replace(/\/$/, '/index.html'));
    assert.equal(new Set(fetched).size, fetched.length, 'no file came twice');

    const cdp = await context.newCDPSession(page);
    assert.deepEqual((await cdp.send('Page.getAppManifest')).errors, []);
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    await cdp.send('Network.enable');
    const offline = (yes) => cdp.send('Network.emulateNetworkConditions', { offline: yes, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await offline(true);
    await page.reload();
    await page.waitForFunction(() => window.chatterlode.state === 'waiting', null, { timeout: kWaitMs });
    const keys = ' hi\rbye\r';
    await typeAndCompare({ page, cdp }, keys, nativeScreens(keys));
    assert.equal((await status(page)).state, 'finished');

    // A rebuild: a file changes, and the worker's version with it.
    const css = join(folder, 'page.css');
    writeFileSync(css, readFileSync(css, 'utf8') + '#status{color:#bbb}\n');
    spawnSync(process.execPath, [join(here, '..', '..', 'src', 'platform', 'host', 'web', 'make_app_files.cjs'), folder], { stdio: 'inherit' });
    await offline(false);
    await page.reload();
    const until = Date.now() + kWaitMs;
    let names;
    while ((names = await page.evaluate(() => caches.keys())).includes(first.names[0]) || names.length !== 1) {
      assert.ok(Date.now() < until, `the kept files after the rebuild: ${names}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    await offline(true);
    await page.reload();
    await page.waitForFunction(() => window.chatterlode.state === 'waiting', null, { timeout: kWaitMs });
    assert.match(await page.evaluate(() => fetch('page.css').then((r) => r.text())), /#status\{color:#bbb\}/);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();  // a browser of its own: it must not outlive the test
  }
});
