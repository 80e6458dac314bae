// The page's service worker: keeps the page's own files, so that after one visit the page
// loads and works with the network off. Online each file is fetched as usual and kept; offline
// the kept copy is used. Nothing but the page's own files passes through it.
"use strict";

const CACHE = "zvedit-page";
// The files the page loads, the command line's program among them (export, import and diff
// offline too); the base64 copies of the programs are for file:// alone, where no worker runs.
const NEEDED = ["./", "index.html", "style.css", "zvedit.js", "zvedit.wasm", "engine.js", "keys.js",
    "files.js", "keycard.js", "fit.js", "page.js", "manifest.webmanifest", "icon.svg", "icon-192.png",
    "zvcommands.js", "zvcommands.wasm"];
const OPTIONAL = ["icon-512.png", "UNIFONT-LICENSE.txt"];

self.addEventListener("install", event => {
    event.waitUntil((async () => {
        const cache = await caches.open(CACHE);
        await cache.addAll(NEEDED);
        await Promise.all(OPTIONAL.map(f => cache.add(f).catch(() => {})));
        await self.skipWaiting();
    })());
});

self.addEventListener("activate", event => event.waitUntil(self.clients.claim()));

function ownFile(request) {
    return request.method === "GET" && new URL(request.url).origin === self.location.origin;
}

self.addEventListener("fetch", event => {
    if (!ownFile(event.request)) return;
    event.respondWith((async () => {
        const cache = await caches.open(CACHE);
        try {
            const response = await fetch(event.request);
            if (response.ok) await cache.put(event.request, response.clone());
            return response;
        } catch (offline) {
            const kept = await cache.match(event.request, { ignoreSearch: true });
            if (kept) return kept;
            throw offline;
        }
    })());
});
