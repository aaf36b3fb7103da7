// The service worker: every file of one build in a cache named after that build. A new build has a
// new name here (tools/web_build.sh stamps it), so the browser installs it on the next visit, and
// the old cache is deleted once the new one is complete.
"use strict";
const BUILD = "@BUILD@";
const CACHE = "tickettown-" + BUILD;
const FILES = ["./", "index.html", "page.js", "settings.js", "offline.js", "tickettown.js", "tickettown.wasm",
  "tickettown.data", "manifest.webmanifest", "icon-192.png", "icon-512.png"];

self.addEventListener("install", (event) => {
  // cache: "reload": straight from the server, never from the browser's HTTP cache of an older build.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("tickettown-") && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The build's own files come from the cache (the page with any query, e.g. ?test, is the page);
// anything else goes to the network as usual.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  const page = request.mode === "navigate";
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(page ? "index.html" : request, { ignoreSearch: page }))
    .then((hit) => hit || fetch(request)));
});
