// The page's service worker: it keeps the page's own files, so that after one visit the page
// starts and works without the network. Each request goes to the network first, so a new build
// is seen at once; the kept copy answers only when the network does not. Nothing else is kept,
// and nothing goes to another origin.
'use strict';

const CACHE = 'ormidex-page-v1';
const FILES = ['./', 'index.html', 'style.css', 'app.js', 'charts.js', 'proteome_worker.js', 'ormidex.js',
  'ormidex.wasm', 'manifest.webmanifest', 'icon.svg'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== CACHE).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(request);
      if (response.ok && response.type === 'basic') cache.put(request, response.clone());
      return response;
    } catch (error) {
      // The address's fragment and query name no other file: the page is the page.
      const kept = await cache.match(request, { ignoreSearch: true })
        || (request.mode === 'navigate' ? await cache.match('index.html') : undefined);
      if (kept) return kept;
      throw error;
    }
  })());
});
