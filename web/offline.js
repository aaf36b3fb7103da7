// Offline play: once the page has been opened, its service worker (sw.js) keeps the whole build, so
// a start from the home screen plays without the server.
"use strict";
if ("serviceWorker" in navigator && window.isSecureContext) {
  window.addEventListener("load", () => {
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn("Ticket Town cannot be kept for offline play: " + e));
  });
}
