// Keeps the page's files, so that the page opens without a network and
// installs as an app. The build writes the list and a version made from
// the files' contents: a new build is a new cache, taken as a whole, so
// that a page never mixes the files of two builds.
"use strict";

const VERSION = "@THREEPHASE_SITE_VERSION@";
const FILES = [@THREEPHASE_SITE_FILES@];
const CACHE = `threephase-${VERSION}`;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(["./", ...FILES]))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith("threephase-") && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The kept file when there is one, else the network.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(event.request)));
});
