// The page as scripts/web --serve serves it: each file compressed beside it
// by scripts/web, sent compressed as the browser's Accept-Encoding allows,
// with its own Content-Type; a first visit downloads the compressed bytes;
// the favicon is the desktop's icon; files named by their content are kept by
// browsers for ever, every other one revalidated.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {copyFileSync, readFileSync, readdirSync, utimesSync, writeFileSync} from 'node:fs';
import {createHash} from 'node:crypto';
import {request} from 'node:http';
import {dirname, join, resolve} from 'node:path';
import {after, before, test} from 'node:test';
import {brotliDecompressSync, gunzipSync} from 'node:zlib';

import {launchBrowser} from './support/browser.mjs';
import {headlessPath, scratch} from './support/native.mjs';
import {builtName, pageDir} from './support/page_server.mjs';
import {firstDifference, readPng} from './support/png.mjs';

const kServer = resolve(new URL('../../scripts/web-server', import.meta.url).pathname);
const kTypes = {
  'index.html': 'text/html; charset=utf-8',
  'main.js': 'text/javascript; charset=utf-8',
  'words.js': 'text/javascript; charset=utf-8',
  'page.css': 'text/css; charset=utf-8',
  'ormen.js': 'text/javascript; charset=utf-8',
  'ormen.wasm': 'application/wasm',
  'favicon.ico': 'image/vnd.microsoft.icon',
  'sw.js': 'text/javascript; charset=utf-8',
  'manifest.webmanifest': 'application/manifest+json',
};
const kForever = 'public, max-age=31536000, immutable';

// scripts/web-server on `root` and a free port, until stop().
function startServer(root) {
  return new Promise((done, fail) => {
    const child = spawn('python3', [kServer, root, '0'], {stdio: ['ignore', 'pipe', 'pipe']});
    let output = '';
    let errors = '';
    child.stderr.on('data', (d) => { errors += d; });
    child.on('error', fail);
    child.on('exit', (status) => fail(new Error(`the server ended (${status}): ${errors}`)));
    child.stdout.on('data', (d) => {
      output += d;
      const found = output.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (!found) return;
      child.removeAllListeners('exit');
      const exited = new Promise((r) => child.once('exit', r));
      done({url: found[0], port: Number(found[1]), stop: () => { child.kill(); return exited; }});
    });
  });
}

// A request of `path` with the headers: {status, headers, body}.
function fetchRaw(port, path, headers = {}, method = 'GET') {
  return new Promise((done, fail) => {
    const req = request({host: '127.0.0.1', port, path, method, headers}, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => done({status: response.statusCode, headers: response.headers,
                                     body: Buffer.concat(chunks)}));
    });
    req.on('error', fail);
    req.end();
  });
}

function decoded(response) {
  const coding = response.headers['content-encoding'];
  if (coding === 'br') return brotliDecompressSync(response.body);
  if (coding === 'gzip') return gunzipSync(response.body);
  assert.equal(coding, undefined, 'a coding the test knows');
  return response.body;
}

let server;
let kPageFiles; // the built names: their Content-Type

before(async () => {
  kPageFiles = Object.fromEntries(Object.entries(kTypes).map(([n, t]) => [builtName(n), t]));
  server = await startServer(pageDir());
});

after(async () => {
  await server?.stop();
});

test('scripts/web has compressed each file of the page beside it', () => {
  for (const name of Object.keys(kPageFiles)) {
    const file = readFileSync(join(pageDir(), name));
    const gzip = readFileSync(join(pageDir(), name + '.gz'));
    const brotli = readFileSync(join(pageDir(), name + '.br'));
    assert.ok(gunzipSync(gzip).equals(file), `${name}.gz holds ${name}`);
    assert.ok(brotliDecompressSync(brotli).equals(file), `${name}.br holds ${name}`);
    if (file.length > 10000) assert.ok(gzip.length < file.length / 2, `${name} is compressed`);
  }
});

test('each file is sent as the browser accepts it, with its own type', async () => {
  // Accept-Encoding, and the coding that must come back ('' none).
  const rows = [
    ['gzip, deflate, br', 'br'],
    ['gzip', 'gzip'],
    ['br;q=0, gzip', 'gzip'],
    ['gzip;q=0.5, br;q=0.1', 'br'],  // the smaller of those accepted
    ['*', 'br'],
    ['*;q=0, gzip', 'gzip'],
    ['identity', ''],
    ['gzip;q=0, br;q=0', ''],
    [null, ''],
  ];
  for (const [name, type] of Object.entries(kPageFiles)) {
    const file = readFileSync(join(pageDir(), name));
    for (const [accept, coding] of rows) {
      const what = `${name} for Accept-Encoding ${accept}`;
      const response = await fetchRaw(server.port, '/' + name,
                                      accept === null ? {} : {'Accept-Encoding': accept});
      assert.equal(response.status, 200, what);
      assert.equal(response.headers['content-type'], type, what);
      assert.equal(response.headers['content-encoding'], coding || undefined, what);
      assert.match(response.headers.vary ?? '', /Accept-Encoding/, what);
      assert.equal(Number(response.headers['content-length']), response.body.length, what);
      assert.ok(decoded(response).equals(file), `${what}: the file's bytes`);
    }
  }
  // The page at its folder's address; HEAD with no body; an unchanged file
  // revalidated without its bytes.
  const top = await fetchRaw(server.port, '/', {'Accept-Encoding': 'gzip'});
  assert.ok(decoded(top).equals(readFileSync(join(pageDir(), 'index.html'))));
  const wasm = '/' + builtName('ormen.wasm');
  const head = await fetchRaw(server.port, wasm, {'Accept-Encoding': 'gzip'}, 'HEAD');
  assert.equal(head.status, 200);
  assert.equal(head.headers['content-encoding'], 'gzip');
  assert.equal(head.body.length, 0);
  const again = await fetchRaw(server.port, wasm,
                               {'Accept-Encoding': 'gzip', 'If-None-Match': head.headers.etag});
  assert.equal(again.status, 304);
  assert.equal(again.body.length, 0);
  assert.equal(again.headers['cache-control'], kForever);
});

test('the build names each file by its content, kept for ever; the rest revalidated', async () => {
  const fixed = ['index.html', 'sw.js', 'manifest.webmanifest'];
  const named = readdirSync(pageDir()).filter((n) => !/\.(gz|br)$/.test(n) && !fixed.includes(n));
  assert.ok(named.length >= 10, `the named files: ${named}`);
  for (const name of named) {
    const [, hash] = name.match(/^.+\.([0-9a-f]{10})\.[^.]+$/) ?? [];
    assert.ok(hash, `${name} is named NAME.HASH.EXT`);
    const digest = createHash('sha256').update(readFileSync(join(pageDir(), name))).digest('hex');
    assert.equal(hash, digest.slice(0, 10), `${name}: the first digits of its SHA-256`);
    const response = await fetchRaw(server.port, '/' + name, {'Accept-Encoding': 'br'});
    assert.equal(response.headers['cache-control'], kForever, name);
  }
  for (const path of ['/', ...fixed.map((n) => '/' + n)]) {
    const response = await fetchRaw(server.port, path, {'Accept-Encoding': 'br'});
    assert.equal(response.status, 200, path);
    assert.equal(response.headers['cache-control'], 'no-cache', path);
    assert.ok(response.headers.etag, path);
  }
  // Each name the page's text files mention is of this build.
  for (const name of [...named, ...fixed].filter((n) => /\.(html|js|css|webmanifest)$/.test(n))) {
    const text = readFileSync(join(pageDir(), name), 'utf8');
    for (const [, file] of text.matchAll(/["'](?:\.\/)?([\w-]+\.[0-9a-f]{10}\.\w+)["']/g))
      assert.ok(named.includes(file), `${name} names ${file}, which the build has`);
  }
});

test('nothing outside the page\'s folder is served, nor a missing file', async () => {
  for (const path of ['/nothing.js', '/../CMakeLists.txt', '/%2e%2e/CMakeLists.txt',
                      '/..%2fCMakeLists.txt', '//etc/passwd', '/main.js%00.txt']) {
    const response = await fetchRaw(server.port, path, {'Accept-Encoding': 'gzip'});
    assert.equal(response.status, 404, path);
  }
});

test('a compressed copy older than its file is passed over', async () => {
  const folder = scratch();
  const other = await startServer(folder.dir);
  try {
    const file = join(folder.dir, 'main.js');
    copyFileSync(join(pageDir(), builtName('main.js') + '.gz'), file + '.gz');
    writeFileSync(file, 'the page built again\n');
    const old = new Date(Date.now() - 60000);
    utimesSync(file + '.gz', old, old);
    const response = await fetchRaw(other.port, '/main.js', {'Accept-Encoding': 'gzip'});
    assert.equal(response.headers['content-encoding'], undefined);
    assert.equal(response.body.toString(), 'the page built again\n');
  } finally {
    await other.stop();
    folder.cleanup();
  }
});

test('a first visit downloads the page compressed, and the game starts', async () => {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    const responses = new Map();
    let downloaded = 0;
    cdp.on('Network.responseReceived', (e) => responses.set(e.requestId, e.response));
    cdp.on('Network.loadingFinished', (e) => { downloaded += e.encodedDataLength; });
    await page.goto(server.url + '?test', {waitUntil: 'load'});
    await page.waitForFunction(() => window.ormenPage && window.ormenPage.frames > 10,
                               {timeout: 60000});
    const icon = await page.evaluate(() => new Promise((done) => {
      const image = new Image();
      image.onload = () => done({href: document.querySelector('link[rel=icon]').href,
                                 width: image.naturalWidth});
      image.onerror = () => done({href: '', width: 0});
      image.src = document.querySelector('link[rel=icon]').href;
    }));
    assert.equal(icon.href, server.url + builtName('favicon.ico'));
    assert.ok(icon.width >= 16, 'the browser reads the icon');
    const byName = {};
    for (const response of responses.values()) {
      const name = new URL(response.url).pathname.slice(1) || 'index.html';
      byName[name] = response;
    }
    let files = 0;
    for (const [name, type] of Object.entries(kPageFiles)) {
      if (/^(favicon|sw|manifest)\b/.test(name) && !byName[name]) continue;  // asked for later
      assert.ok(byName[name], `${name} was downloaded`);
      const headers = Object.fromEntries(
          Object.entries(byName[name].headers).map(([k, v]) => [k.toLowerCase(), v]));
      assert.match(headers['content-encoding'] ?? '', /^(br|gzip)$/, `${name} came compressed`);
      assert.equal(headers['content-type'], type, name);
      files += readFileSync(join(pageDir(), name)).length;
    }
    // The bytes on the wire are the compressed files': the wasm and the
    // script are most of them and shrink to well under half.
    assert.ok(downloaded < files / 2, `downloaded ${downloaded} of ${files} bytes`);
  } finally {
    await browser.close();
  }
});

// The icon file's images, 32-bit bitmaps bottom row first with their mask:
// {size: RGBA picture}.
function iconImages(bytes) {
  assert.equal(bytes.readUInt16LE(0), 0);
  assert.equal(bytes.readUInt16LE(2), 1, 'an icon file');
  const images = {};
  for (let i = 0; i < bytes.readUInt16LE(4); i++) {
    const entry = 6 + 16 * i;
    const size = bytes[entry] || 256;
    const at = bytes.readUInt32LE(entry + 12);
    assert.equal(bytes.readUInt32LE(at), 40, 'a bitmap header');
    assert.equal(bytes.readInt32LE(at + 4), size);
    assert.equal(bytes.readInt32LE(at + 8), 2 * size);
    assert.equal(bytes.readUInt16LE(at + 14), 32, '32 bits a pixel');
    const data = Buffer.alloc(size * size * 4);
    const maskRow = Math.ceil(size / 32) * 4;
    const mask = at + 40 + size * size * 4;
    for (let y = 0; y < size; y++) {
      for (let x = 0; x < size; x++) {
        const from = at + 40 + ((size - 1 - y) * size + x) * 4;
        const to = (y * size + x) * 4;
        const clear = (bytes[mask + (size - 1 - y) * maskRow + (x >> 3)] >> (7 - (x & 7))) & 1;
        data[to] = bytes[from + 2];
        data[to + 1] = bytes[from + 1];
        data[to + 2] = bytes[from];
        data[to + 3] = bytes[from + 3];
        assert.equal(clear, data[to + 3] === 0 ? 1 : 0, `the mask at ${x},${y} of ${size}`);
      }
    }
    images[size] = {width: size, height: size, data};
  }
  return images;
}

test('the favicon is the desktop\'s icon, pixel for pixel', async () => {
  const response = await fetchRaw(server.port, '/' + builtName('favicon.ico'),
                                  {'Accept-Encoding': 'br'});
  assert.equal(response.headers['content-type'], 'image/vnd.microsoft.icon');
  const images = iconImages(decoded(response));
  assert.deepEqual(Object.keys(images).map(Number), [16, 32, 48]);
  // The desktop's icons of the hicolor theme, drawn by the native build.
  const icons = join(dirname(headlessPath()), 'icons/hicolor');
  for (const size of [16, 32, 48]) {
    const desktop = readPng(join(icons, `${size}x${size}/apps/ormen.png`));
    assert.equal(firstDifference(desktop, images[size]), '', `the ${size}x${size} icon`);
  }
});
