// Build step: what makes the served page an app a browser keeps: its icon
// (icon.png, from the raw pixels of write_icon), its manifest, and its
// service worker with the build's version and the files it keeps. The
// version is made from the contents of every file the worker keeps, so a
// build that changes any of them gives a new worker. Without the icon's
// pixels it keeps the folder's icon and manifest and makes the worker again,
// for a folder whose files changed. Last, each file a visit fetches but the
// PNG (deflated already) is written precompressed beside it as NAME.gz, by
// zopfli (gzip's format, packed tighter), for the servers that send such
// files to a browser that takes gzip.
//
// usage: node make_app_files.cjs PAGE-FOLDER [ICON.rgba ICON-SIZE]
'use strict';
const { execFileSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const [folder, iconPixels, sizeText] = process.argv.slice(2);
const size = Number(sizeText);
if (!folder || (iconPixels && !(size > 0))) {
  console.error('usage: node make_app_files.cjs PAGE-FOLDER [ICON.rgba ICON-SIZE]');
  process.exit(2);
}
const at = (name) => path.join(folder, name);

// A PNG of two colours: indexed, one bit a pixel, deflated.
function png(rgba, widthPx, heightPx) {
  const colours = [], index = new Map(), rowBytes = 1 + Math.ceil(widthPx / 8);
  const rows = Buffer.alloc(heightPx * rowBytes);
  for (let y = 0; y < heightPx; ++y) {
    for (let x = 0; x < widthPx; ++x) {
      const key = rgba.readUInt32BE((y * widthPx + x) * 4);
      if (!index.has(key)) {
        if (colours.length === 2) throw new Error('the icon has more than two colours');
        index.set(key, colours.length);
        colours.push(key);
      }
      rows[y * rowBytes + 1 + (x >> 3)] |= index.get(key) << (7 - (x & 7));
    }
  }
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    for (let k = 0; k < 8; ++k) n = n & 1 ? 0xEDB88320 ^ (n >>> 1) : n >>> 1;
    return n >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xFFFFFFFF;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 255] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const length = Buffer.alloc(4), check = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    check.writeUInt32BE(crc(body));
    return Buffer.concat([length, body, check]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(widthPx, 0);
  header.writeUInt32BE(heightPx, 4);
  header.set([1, 3, 0, 0, 0], 8);  // 1 bit, indexed colour
  const palette = Buffer.concat(colours.map((key) => Buffer.from([key >>> 24, (key >>> 16) & 255, (key >>> 8) & 255])));
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), chunk('IHDR', header),
    chunk('PLTE', palette), chunk('IDAT', zlib.deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

if (iconPixels) {
  const pixels = fs.readFileSync(iconPixels);
  if (pixels.length !== size * size * 4) throw new Error(`${iconPixels} is not ${size}x${size} pixels`);
  fs.writeFileSync(at('icon.png'), png(pixels, size, size));

  const title = /<title>([^<]*)<\/title>/.exec(fs.readFileSync(at('index.html'), 'utf8'));
  if (!title) throw new Error('index.html has no title');
  const background = '#000000';  // the page's, around the monitor
  fs.writeFileSync(at('manifest.webmanifest'), JSON.stringify({
    name: title[1], short_name: 'Chatterlode', description: 'Talk with Tovik Marlune, on his PC.',
    start_url: './', scope: './', display: 'standalone', background_color: background, theme_color: background,
    icons: [{ src: 'icon.png', sizes: `${size}x${size}`, type: 'image/png', purpose: 'any' }],
  }) + '\n');
}

// The page under its folder's name, as a visit (and the manifest's start)
// asks for it, so that keeping it fetches nothing the visit had.
const kept = ['./', 'page.css', 'page.js', 'chatterlode.js', 'chatterlode.wasm', 'manifest.webmanifest', 'icon.png'];
const hash = crypto.createHash('sha256');
for (const name of kept) hash.update(name + '\0').update(fs.readFileSync(at(name === './' ? 'index.html' : name)));
const build = JSON.stringify({ version: hash.digest('hex').slice(0, 16), files: kept });
const worker = fs.readFileSync(at('service-worker.js'), 'utf8');
const pattern = /const build=\{[^;]*\};/;
if (!pattern.test(worker)) throw new Error('service-worker.js lacks its "const build={...};"');
fs.writeFileSync(at('service-worker.js'), worker.replace(pattern, () => `const build=${build};`));

for (const name of ['index.html', ...kept.slice(1), 'service-worker.js'].filter((name) => !name.endsWith('.png')))
  fs.writeFileSync(at(name + '.gz'), execFileSync('zopfli', ['-c', at(name)], { maxBuffer: 1 << 26 }));
