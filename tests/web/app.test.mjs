// The page as an app: its manifest and service worker pass Chromium's check
// of an installable app; after a first visit the page starts and plays with
// the network cut, the very game ormen-headless plays; a new build replaces
// the kept one whole, and one mixed with another build is never kept; world
// table reads and the server's /api/ come from their last copy offline,
// marked, and nothing else of the server is kept. The page is served by the tests' static server on
// localhost, where browsers allow a service worker; the page registers one
// under the test parameters only when the address asks for it (?sw).
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {copyFileSync, mkdirSync, readdirSync, readFileSync, writeFileSync} from 'node:fs';
import {dirname, join, resolve} from 'node:path';
import {after, before, test} from 'node:test';

import {launchBrowser} from './support/browser.mjs';
import {openGame, pictureAt, retried, testAddress, waitForFrame} from './support/game_page.mjs';
import {headlessPath, runHeadless, scratch} from './support/native.mjs';
import {pageDir, servePage} from './support/page_server.mjs';
import {firstDifference, readPng, scaleUp} from './support/png.mjs';

const kRepo = resolve(new URL('../..', import.meta.url).pathname);
const kNoon = 43200;  // by the frames' clock the main menu stands from frame 720
const kKeyFrame = 730;  // Down, in the main menu
const kShotFrame = 760;

let browser, work;

before(async () => {
  work = scratch();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  work?.cleanup();
});

// The build's file list and version as its sw.js has them.
function workerOf(dir) {
  const text = readFileSync(join(dir, 'sw.js'), 'utf8');
  return {files: JSON.parse(text.match(/=\s*(\[[^\]]*\])/)[1]),
          version: text.match(/=\s*"([0-9a-f]{10})"/)[1]};
}

// Each of the browser's caches: the paths kept in it.
const kept = (page) => retried(() => page.evaluate(async () => {
  const all = {};
  for (const name of await caches.keys()) {
    const requests = await (await caches.open(name)).keys();
    all[name] = requests.map((r) => new URL(r.url).pathname + new URL(r.url).search).sort();
  }
  return all;
}));

// Waits until the service worker controls the page and the browser keeps
// the build in `dir` whole, in its version's cache, and no other build.
async function waitForBuild(page, dir) {
  const {files, version} = workerOf(dir);
  await retried(() => page.waitForFunction(async (name, count) => {
    if (!navigator.serviceWorker.controller) return false;
    const names = await caches.keys();
    if (names.some((n) => n !== name && n !== 'ormen-tables')) return false;
    return names.includes(name) && (await (await caches.open(name)).keys()).length === count;
  }, {timeout: 60000, polling: 100}, 'ormen-' + version, files.length));
  const all = await kept(page);
  assert.deepEqual(all['ormen-' + version], files.map((f) => '/' + f).sort());
}

// A tab on the page of `server` with its service worker, once it keeps the build.
async function openApp(server, dir = pageDir()) {
  const page = await openGame(browser, server.url, {query: '?sw'});
  await waitForBuild(page, dir);
  return page;
}

// Another build of the page in `dir`, as the build makes it (tools/name_page.py)
// from the built files under their own names (sw.js as it was before its list
// was put in) with `change` made to them.
function anotherBuild(dir, change) {
  const plain = join(dir, 'plain');
  mkdirSync(plain, {recursive: true});
  for (const name of readdirSync(pageDir())) {
    if (/\.(gz|br)$/.test(name)) continue;
    const own = name.replace(/\.[0-9a-f]{10}(\.\w+)$/, '$1');
    if (/\.(html|js|css|webmanifest)$/.test(name)) {
      let text = readFileSync(join(pageDir(), name), 'utf8');
      // The worker's list, digests and version as they were before the build.
      if (name === 'sw.js') {
        text = text.replace(/=\s*\[[^\]]*\]/, '="@FILES@"').replace(/=\s*\{[^}]*\}/, '="@DIGESTS@"')
                   .replace(/=\s*"[0-9a-f]{10}"/, '="@VERSION@"');
      }
      writeFileSync(join(plain, own), text.replace(/([\w-]+)\.[0-9a-f]{10}(\.\w+)/g, '$1$2'));
    } else {
      copyFileSync(join(pageDir(), name), join(plain, own));
    }
  }
  change(plain);
  const built = join(dir, 'built');
  const made = spawnSync('python3', [join(kRepo, 'tools/name_page.py'), plain, built],
                         {encoding: 'utf8'});
  assert.equal(made.status, 0, made.stderr);
  return built;
}

const appendTo = (name, text) => (plain) =>
  writeFileSync(join(plain, name), readFileSync(join(plain, name), 'utf8') + text);

test('the manifest and the service worker make the page an installable app', async () => {
  const server = await servePage();
  try {
    // Under the test parameters alone the page registers no worker.
    const plain = await openGame(browser, server.url);
    await waitForFrame(plain, 30);
    assert.equal(await plain.evaluate(async () => !!(await navigator.serviceWorker.getRegistration())),
                 false, 'no service worker without ?sw');
    await plain.close();

    const page = await openApp(server);
    const cdp = await page.createCDPSession();
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);
    assert.equal(manifest.url, server.url + 'manifest.webmanifest');
    const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], 'Chromium\'s installability check');
    const data = JSON.parse(manifest.data);
    assert.equal(data.name, 'Ormen');
    assert.equal(data.display, 'fullscreen');
    assert.deepEqual(data.display_override, ['fullscreen', 'standalone']);
    assert.equal(data.orientation, 'landscape');

    // The icons are the desktop's 16x16 apple, each pixel made a square:
    // transparent around it, or on black within the maskable icon's safe
    // circle (80 % of its side).
    const desktop = readPng(join(dirname(headlessPath()), 'icons/hicolor/16x16/apps/ormen.png'));
    const icon = (src) => readPng(join(pageDir(), src));
    const bySize = Object.fromEntries(data.icons.map((i) => [i.purpose + ' ' + i.sizes, i.src]));
    assert.equal(firstDifference(scaleUp(desktop, 12), icon(bySize['any 192x192'])), '');
    assert.equal(firstDifference(scaleUp(desktop, 32), icon(bySize['any 512x512'])), '');
    const onBlack = (side, scale) => {
      const apple = scaleUp(desktop, scale);
      const margin = (side - apple.width) / 2;
      const data = Buffer.alloc(side * side * 4);
      for (let i = 0; i < side * side; i++) {
        const [x, y] = [i % side - margin, Math.floor(i / side) - margin];
        const from = (y * apple.width + x) * 4;
        const inside = x >= 0 && y >= 0 && x < apple.width && y < apple.height &&
            apple.data[from + 3] > 0;
        if (inside) apple.data.copy(data, i * 4, from, from + 4);
        else data.writeUInt32BE(0x000000ff, i * 4);
      }
      return {width: side, height: side, data};
    };
    const maskable = icon(bySize['maskable 512x512']);
    assert.equal(firstDifference(onBlack(512, 18), maskable), '');
    for (let i = 0; i < 512 * 512; i++) {
      const [x, y] = [i % 512 - 255.5, Math.floor(i / 512) - 255.5];
      if (Math.hypot(x, y) > 0.4 * 512)
        assert.equal(maskable.data.readUInt32BE(i * 4), 0x000000ff, 'black outside the safe circle');
    }
    const touch = await page.$eval('link[rel=apple-touch-icon]', (l) => l.getAttribute('href'));
    assert.equal(firstDifference(onBlack(180, 11), icon(touch)), '');
    await page.close();
  } finally {
    await server.close();
  }
});

test('after a first visit the page starts and plays with the network cut', async () => {
  const server = await servePage();
  const page = await openApp(server);
  try {
    server.cut(true);
    await page.setOfflineMode(true);
    const answers = [];
    page.on('response', (r) => answers.push(r));
    await retried(() => page.goto(testAddress(server.url, `?sw&time=${kNoon}&scale=1`),
                                  {waitUntil: 'load'}));
    await retried(() => page.waitForFunction(() => window.ormenPage && window.ormenPage.running,
                                             {timeout: 60000}));
    await page.evaluate((f) => window.ormenPage.keyAt(f, 'ArrowDown', 'ArrowDown'), kKeyFrame);
    const shown = await pictureAt(page, kShotFrame);
    assert.ok(answers.length >= 10, 'the page\'s files were asked for');
    for (const answer of answers)
      assert.ok(answer.fromServiceWorker(), `${answer.url()} came from the service worker`);

    // The desktop's game with the same key, and without it: the key moved
    // the menu.
    const shots = {};
    for (const [name, keys] of [['down', `${kKeyFrame} down\n`], ['none', '']]) {
      const dir = join(work.dir, 'offline-' + name);
      mkdirSync(dir);
      writeFileSync(join(dir, 'keys.txt'), keys);
      const shot = join(dir, 'shot.png');
      const run = runHeadless(dir, kNoon, ['--keys', join(dir, 'keys.txt'), '--frames',
                                           String(kShotFrame + 1), '--screenshot-at',
                                           `${kShotFrame}:${shot}`]);
      assert.equal(run.status, 0, run.stderr);
      shots[name] = readPng(shot);
    }
    assert.equal(firstDifference(shots.down, shown), '', 'the desktop\'s game, offline');
    assert.notEqual(firstDifference(shots.none, shown), '', 'the key moved the menu');
  } finally {
    await page.close();
    await server.close();
  }
});

// The page's address itself, or the world table's question to the server
// (GET /api/, never kept): no file of a build.
const isApi = (name) => name === '' || name.startsWith('api/');

test('a new build replaces the kept one whole, and a mixed one is never kept', async () => {
  const second = anotherBuild(join(work.dir, 'second'), appendTo('params.js', '\n// 2\n'));
  const first = workerOf(pageDir());
  const next = workerOf(second);
  assert.notEqual(first.version, next.version);
  const gone = first.files.filter((f) => !next.files.includes(f));
  assert.ok(gone.some((f) => f.startsWith('params.')) && gone.some((f) => f.startsWith('main.')),
            `the files of the first build alone: ${gone}`);

  const server = await servePage();
  const page = await openApp(server);
  try {
    // The server has the new build: the visit is the kept build's, and the
    // browser, finding sw.js changed, keeps the new one and drops the old.
    server.setRoot(second);
    const asked = [];
    page.on('response', (r) => asked.push(new URL(r.url()).pathname.slice(1)));
    await retried(() => page.reload({waitUntil: 'load'}));
    await waitForFrame(page, 30);
    for (const name of asked)
      assert.ok(isApi(name) || first.files.includes(name), `${name} is of the kept build`);
    await waitForBuild(page, second);
    asked.length = 0;
    await retried(() => page.goto(testAddress(server.url, '?sw'), {waitUntil: 'load'}));
    await waitForFrame(page, 30);
    assert.ok(asked.some((f) => f.startsWith('params.')), `asked for: ${asked}`);
    for (const name of asked) {
      assert.ok(isApi(name) || next.files.includes(name), `${name} is of the new build`);
      assert.ok(!gone.includes(name), `${name} is not of the old build`);
    }

    // A server caught between two builds (sw.js and the named files of a
    // third, index.html still the second's): the third is not kept, the
    // second stays whole.
    const third = anotherBuild(join(work.dir, 'third'), appendTo('params.js', '\n// 3\n'));
    copyFileSync(join(second, 'index.html'), join(third, 'index.html'));
    server.setRoot(third);
    const state = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update().catch(() => {});
      const worker = registration.installing || registration.waiting;
      if (!worker || worker.state === 'redundant') return worker ? worker.state : 'none';
      return new Promise((done) => worker.addEventListener('statechange', () => {
        if (worker.state === 'redundant' || worker.state === 'activated') done(worker.state);
      }));
    });
    assert.equal(state, 'redundant', 'the mixed build\'s worker is dropped');
    await waitForBuild(page, second);
  } finally {
    await page.close();
    await server.close();
  }
});

// A first visit copies the asset files into the browser's storage: none of
// it is written there before the first picture (the game would wait for
// it), and all of it soon after, whole.
test('a first visit stores its asset copy after the first picture, whole', async () => {
  const server = await servePage();
  const page = await browser.newPage();
  try {
    await page.evaluateOnNewDocument(() => {
      const put = IDBObjectStore.prototype.put;
      window.storedAt = [];
      IDBObjectStore.prototype.put = function (value, key) {
        window.storedAt.push([String(key), performance.now()]);
        return put.apply(this, arguments);
      };
    });
    await retried(() => page.goto(testAddress(server.url), {waitUntil: 'load'}));
    const assets = ['palette.pal', 'vilbor.img', '2.img'].map((f) => '/ormen/play/' + f);
    await retried(() => page.waitForFunction((paths) => window.ormenPage && window.ormenPage.drawn > 0 &&
        paths.every((p) => window.storedAt.some(([key]) => key === p)), {timeout: 60000}, assets));
    const {first, stored} = await page.evaluate(() => ({first: window.ormenPage.firstShownAt,
                                                        stored: window.storedAt}));
    for (const [key, at] of stored)
      assert.ok(at > first, `${key} was stored after the first picture`);
    const kept = await page.evaluate((paths) => new Promise((done, fail) => {
      const opening = indexedDB.open('/ormen');
      opening.onerror = () => fail(opening.error);
      opening.onsuccess = () => {
        const store = opening.result.transaction(['FILE_DATA']).objectStore('FILE_DATA');
        const sizes = {};
        for (const path of paths) {
          store.get(path).onsuccess = (e) => { sizes[path] = e.target.result.contents.length; };
        }
        store.transaction.oncomplete = () => done(sizes);
      };
    }), assets);
    for (const path of assets) {
      const file = readFileSync(join(kRepo, 'data', path.split('/').pop()));
      assert.equal(kept[path], file.length, `${path} is whole in storage`);
    }
  } finally {
    await page.close();
    await server.close();
  }
});

test('world table reads and /api/ offline are their last copy, marked; no other is kept', async () => {
  let reads = 0;
  const api = (request, response) => {
    const json = {'Content-Type': 'application/json'};
    if (request.method === 'GET' && request.url.startsWith('/api/tables/')) {
      reads++;
      response.writeHead(200, json).end(JSON.stringify({read: reads}));
    } else {
      response.writeHead(request.method === 'POST' ? 201 : 200, json).end('{"game":7}');
    }
  };
  const server = await servePage(pageDir(), {api});
  const page = await openApp(server);
  try {
    const ask = (path, method = 'GET') => retried(() => page.evaluate(async (p, m) => {
      try {
        const r = await fetch(p, {method: m, body: m === 'POST' ? 'a game' : undefined});
        return {status: r.status, offline: r.headers.get('X-Ormen-Offline'), body: await r.text()};
      } catch (error) {
        return {failed: true};
      }
    }, path, method));
    const table = '/api/tables/normal?limit=10';
    assert.deepEqual(await ask(table), {status: 200, offline: null, body: '{"read":1}'});
    assert.equal((await ask('/api/games/7')).status, 200);
    assert.equal((await ask('/api/games', 'POST')).status, 201);
    assert.equal((await ask('/api/')).status, 200);

    server.cut(true);
    await page.setOfflineMode(true);
    assert.deepEqual(await ask(table), {status: 200, offline: '1', body: '{"read":1}'});
    // The server's /api/ too: a page started offline finds its world table.
    assert.deepEqual(await ask('/api/'), {status: 200, offline: '1', body: '{"game":7}'});
    for (const [path, method] of [['/api/tables/hard?limit=10', 'GET'], ['/api/games/7', 'GET'],
                                  ['/api/games', 'POST']])
      assert.deepEqual(await ask(path, method), {failed: true}, `${method} ${path} offline`);
    const all = await kept(page);
    assert.deepEqual(all['ormen-tables'], ['/api/', table]);
    for (const [name, paths] of Object.entries(all))
      if (name !== 'ormen-tables') assert.ok(!paths.some((p) => p.startsWith('/api/')), name);
  } finally {
    await page.close();
    await server.close();
  }
});
