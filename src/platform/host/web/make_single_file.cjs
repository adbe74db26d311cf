// Makes the page that works from a disk (file://), where a browser fetches
// nothing: index.html with its style sheet and scripts written inline and the
// module, picture section included, as base64 in a script of its own.
//
// usage: node make_single_file.cjs PAGE-FOLDER OUTPUT-NAME
'use strict';
const fs = require('fs');
const path = require('path');

const [folder, outputName] = process.argv.slice(2);
if (!folder || !outputName) {
  console.error('usage: node make_single_file.cjs PAGE-FOLDER OUTPUT-NAME');
  process.exit(2);
}
const read = (name) => fs.readFileSync(path.join(folder, name), 'utf8');

// Inline text must not end its own element early.
function inline(text, tag, name) {
  if (text.toLowerCase().includes('</' + tag)) throw new Error(name + ' holds "</' + tag + '"');
  return text;
}

let page = read('index.html');
const replace = (from, to) => {
  if (!page.includes(from)) throw new Error('index.html lacks ' + from);
  page = page.replace(from, () => to);
};
const moduleBase64 = fs.readFileSync(path.join(folder, 'chatterlode.wasm')).toString('base64');
// A page from a disk is no app a browser keeps: no manifest, app icon (nor
// worker).
replace('<link rel="manifest" href="manifest.webmanifest">', '');
replace('<link rel="apple-touch-icon" href="icon.png">', '');
replace('<link rel="stylesheet" href="page.css">', '<style>\n' + inline(read('page.css'), 'style', 'page.css') + '</style>');
replace('<script src="chatterlode.js"></script>',
  '<script>var chatterlodeModuleBase64 = "' + moduleBase64 + '";</script>\n' +
  '<script>\n' + inline(read('chatterlode.js'), 'script', 'chatterlode.js') + '\n</script>');
replace('<script src="page.js"></script>', '<script>\n' + inline(read('page.js'), 'script', 'page.js') + '\n</script>');
fs.writeFileSync(path.join(folder, outputName), page);
