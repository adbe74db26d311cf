// A static file server on 127.0.0.1 for the page's tests: serves FOLDER on a
// free port and prints "listening PORT" once it takes connections, then
// "sent STATUS PATH BYTES" for each answer, so a test can count what a visit
// fetched. It serves files only, GET and HEAD, and nothing outside FOLDER;
// as most servers do, it names each file's version (an ETag) and answers a
// request for the version the browser has with "not modified"; and as
// servers of static files may, it sends a file's precompressed NAME.gz, where
// there is one, to a browser that takes gzip.
//
// usage: node serve.mjs FOLDER
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

const root = resolve(process.argv[2] || '.');
const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};

const server = createServer(async (request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
  const answer = (status, headers, body) => {
    response.writeHead(status, headers).end(request.method === 'HEAD' ? undefined : body);
    console.log(`sent ${status} ${path} ${body ? body.length : 0}`);
  };
  if (request.method !== 'GET' && request.method !== 'HEAD') return answer(405, {});
  const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
  if (file !== root && !file.startsWith(root + sep)) return answer(403, {});
  const gzip = /\bgzip\b/.test(request.headers['accept-encoding'] || '');
  let body, encoding;
  try {
    body = await readFile(file);
    if (gzip) [body, encoding] = [await readFile(file + '.gz'), 'gzip'];
  } catch {
    if (!body) return answer(404, {});
  }
  const tag = '"' + createHash('sha256').update(body).digest('base64url').slice(0, 22) + '"';
  const headers = { 'Content-Type': kTypes[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache', ETag: tag,
                    Vary: 'Accept-Encoding', ...(encoding ? { 'Content-Encoding': encoding } : {}) };
  if (request.headers['if-none-match'] === tag) return answer(304, headers);
  answer(200, { ...headers, 'Content-Length': body.length }, body);
});
server.listen(0, '127.0.0.1', () => console.log('listening ' + server.address().port));
process.on('SIGTERM', () => server.close(() => process.exit(0)));
