// The page's service worker (registered by app_worker.js): the page's files
// kept in the browser, so that the game starts and plays without a network.
// The build (tools/name_page.py) puts in the list of the build's files and
// the build's version, which names this build's cache.
//
// A build's files are kept whole or not at all: at install every file of
// the list is fetched past the browser's HTTP cache into the version's cache,
// the fixed names checked against their SHA-256, and the cache dropped if
// any fails; only then does the worker take over, and its activation deletes every older
// ormen cache. The page's files are answered from this version's cache
// alone, index.html included (cache first): a page and its files are
// always of one build, also on a slow network; a new build is fetched when
// the browser finds sw.js changed (at a visit) and served from the visit
// after. World table reads (GET /api/tables/...) and the server's answer to
// GET /api/ (by which a page started offline still finds its world table)
// come from the network and, when it fails, from the last copy, marked
// X-Ormen-Offline: 1; no other of the server's calls is kept.

const kFiles = '@FILES@';
const kDigests = '@DIGESTS@'; // the SHA-256 of the files named without one
const kVersion = '@VERSION@';
const kCache = 'ormen-' + kVersion;
const kTablesCache = 'ormen-tables'; // the world table's last copies, of any build

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => (b + 0x100).toString(16).slice(1)).join('');
}

// Each file fetched into the version's cache as it comes (so that no answer
// holds a connection while the others wait), those of a fixed name held to
// their digest: a server already on a newer build fails the install (tried
// again at the next visit), and the cache, never used before the install
// ends well, is dropped (see install).
async function fetchBuild() {
  const cache = await caches.open(kCache);
  await Promise.all(
    kFiles.map(async (name) => {
      const response = await fetch(name, {cache: 'no-cache'});
      if (!response.ok) throw new Error(name + ': ' + response.status);
      if (kDigests[name]) {
        const digest = hex(
          await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()),
        );
        if (digest !== kDigests[name]) throw new Error(name + ' is of another build');
      }
      await cache.put(name, response);
    }),
  );
}

// The server's answer to GET /api/ kept at install too (the page asked for
// it before the worker took over): a page started offline after a first
// visit still finds its world table. None where no ormen-server answers.
async function keepAbout() {
  try {
    const response = await fetch('/api/', {cache: 'no-cache'});
    if (response.ok) await (await caches.open(kTablesCache)).put('/api/', response);
  } catch (error) {
    // No network or no server: nothing to keep.
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(
    Promise.all([fetchBuild(), keepAbout()]).then(
      () => self.skipWaiting(),
      (error) =>
        caches.delete(kCache).then(() => {
          throw error;
        }),
    ),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(
          names
            .filter((name) => /^ormen-/.test(name) && name !== kCache && name !== kTablesCache)
            .map((name) => caches.delete(name)),
        ),
      )
      .then(() => self.clients.claim()),
  );
});

// The network's answer to a world table read, else its last copy, marked as
// one; the network's error where there is none.
async function tableRead(request) {
  const copies = await caches.open(kTablesCache);
  try {
    const response = await fetch(request);
    if (response.ok) await copies.put(request, response.clone());
    return response;
  } catch (error) {
    const copy = await copies.match(request);
    if (!copy) throw error;
    const headers = new Headers(copy.headers);
    headers.set('X-Ormen-Offline', '1');
    return new Response(copy.body, {status: copy.status, statusText: copy.statusText, headers});
  }
}

// A page file from this build's cache (the network where it is missing).
async function pageFile(name, request) {
  const cache = await caches.open(kCache);
  return (await cache.match(name)) || fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== location.origin) return;
  if (url.pathname.indexOf('/api/') === 0) {
    if (url.pathname === '/api/' || url.pathname.indexOf('/api/tables/') === 0) {
      event.respondWith(tableRead(request));
    }
    return;
  }
  const scope = new URL(self.registration.scope).pathname;
  if (url.pathname.indexOf(scope) !== 0) return;
  const name = url.pathname.slice(scope.length) || 'index.html';
  if (request.mode === 'navigate' ? name === 'index.html' : kFiles.indexOf(name) >= 0) {
    event.respondWith(pageFile(name, request));
  }
});
