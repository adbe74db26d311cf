// Build step: the page's script, style sheet and HTML without comments and
// spaces.
// The script goes through the parser and printer that the toolchain itself
// minifies its glue with, its local names shortened (the script is one
// function: its globals and every property keep their names); the style
// sheet loses its comments and the spaces around its punctuation, the HTML
// the spaces between its tags and runs of spaces.
//
// usage: node minify_script.cjs EMSCRIPTEN_ROOT IN.js|IN.css|IN.html OUT
'use strict';
const fs = require('fs');
const path = require('path');

const [root, input, output] = process.argv.slice(2);
const source = fs.readFileSync(input, 'utf8');
let result;
if (input.endsWith('.css')) {
  // The sheet has no descendant selector of a bare pseudo-class (a :b), so
  // the spaces around a colon go too.
  result = source.replace(/\/\*[\s\S]*?\*\//g, '').replace(/\s+/g, ' ').replace(/\s*([{};,:>+])\s*/g, '$1')
    .replace(/;}/g, '}').trim();
} else if (input.endsWith('.html')) {
  result = source.replace(/>\s+</g, '><').replace(/\s+/g, ' ').trim();
} else {
  const acorn = require('acorn');  // Debian's, on NODE_PATH
  const terser = require(path.join(root, 'third_party', 'terser'));
  const tree = terser.AST_Node.from_mozilla_ast(acorn.parse(source, { ecmaVersion: 'latest', sourceType: 'script' }));
  tree.figure_out_scope({});
  tree.compute_char_frequency({});
  tree.mangle_names({});
  result = tree.print_to_string({ beautify: false });
}
fs.writeFileSync(output, result + '\n');
