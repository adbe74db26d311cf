// The page's service worker: it keeps the page's few files, so that a visit
// after the first works without the network and the page can be kept as an
// app. The build writes `build` below (make_app_files.cjs): a version made
// from the files' contents, and their names. So a new build is a new worker,
// which keeps its own build's files and drops those of every other.
'use strict';
const build = { version: 'unbuilt', files: [] };
const kept = 'chatterlode-' + build.version;

// The files are asked of the server again ("no-cache"): one the browser has
// just loaded comes back as not modified, without its bytes.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kept)
    .then((cache) => cache.addAll(build.files.map((name) => new Request(name, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('chatterlode-') && name !== kept)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The kept file, else the network's; the page itself under any name.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  const wanted = request.mode === 'navigate' ? self.registration.scope : request;
  event.respondWith(caches.open(kept)
    .then((cache) => cache.match(wanted, { ignoreSearch: true }))
    .then((found) => found || fetch(request)));
});
