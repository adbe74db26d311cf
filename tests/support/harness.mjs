// What the page's harness shares with the Python ones (harness.py): the key
// scripts that every harness plays (key_scripts.json), and the picture block's
// signature as the program's header states it.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

// The key scripts by name, in their file's order: { keys, ends } with `keys`
// one character a key (its code is the key's byte) and `ends` 'exit' or 'input'.
export const keyScripts = JSON.parse(readFileSync(join(here, 'key_scripts.json'), 'utf8')).scripts;

// The bytes that open the picture block, read from picture_record.h.
const header = readFileSync(join(here, '..', '..', 'src', 'platform', 'picture_record.h'), 'utf8');
export const blockSignature = Buffer.from([...header.match(/kBlockSignature\[\d+\] = \{([^}]*)\}/)[1]
  .matchAll(/'(.)'/g)].map((m) => m[1].charCodeAt(0)));
