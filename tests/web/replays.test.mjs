// A replay recorded on the desktop, opened in the page as a player opens a
// file, plays there to the same end: the same playfield and score at the
// same frames as ormen-headless --replay shows them. A file too large for a
// replay is refused by its size, unread.
import assert from 'node:assert/strict';
import {closeSync, ftruncateSync, openSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {launchBrowser} from './support/browser.mjs';
import {openGame, pictureAt, press, retried, waitForPage} from './support/game_page.mjs';
import {fixtureDir, runHeadless, scratch} from './support/native.mjs';
import {servePage} from './support/page_server.mjs';
import {firstDifference, readPng} from './support/png.mjs';

// Extrem through its eight stages into the frame: every wall layout. Frame
// 1000 is in its last stage, 1100 its "Game Over" over the last playfield.
const kFixture = join(fixtureDir, 'extrem-stages-1-to-8-frame.txt');
const kFrames = [1000, 1100];

let server, browser, work;

before(async () => {
  work = scratch();
  server = await servePage();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  work?.cleanup();
});

test('a desktop replay opened in the page plays to the same end', async () => {
  const run = runHeadless(work.dir, 43200, [
    '--replay', kFixture,
    ...kFrames.flatMap((f) => ['--screenshot-at', `${f}:${join(work.dir, `${f}.png`)}`]),
  ]);
  assert.equal(run.status, 0, run.stderr);

  const page = await openGame(browser, server.url, {query: '?scale=1'});
  try {
    await waitForPage(page, (p) => p.frames > 10);
    // Opened through the page's file field: the game in play ends first.
    await page.click('#replays-button');
    const field = await page.$('#open-replay');
    await field.uploadFile(kFixture);
    await waitForPage(page, (p) => p.running === 'watch' && p.frames < 500);
    assert.equal((await page.evaluate(() => window.ormenPage.lastRun)).status, 0);
    for (const frame of kFrames) {
      const shot = readPng(join(work.dir, `${frame}.png`));
      assert.equal(firstDifference(shot, await pictureAt(page, frame)), '', `frame ${frame}`);
    }
    await page.evaluate(() => { window.ormenPage.holdAt = -1; });
    // Watched to its end, the page goes back to the game.
    await waitForPage(page, (p) => p.lastRun?.kind === 'watch' && p.running === 'game', 60);
    assert.equal((await page.evaluate(() => window.ormenPage.lastRun)).status, 0);
  } finally {
    await page.close();
  }
});

// A replay watched says so: in the page's title, and on a card in the
// picture's upper left corner ("Repris", 6 pixels in) its first
// seconds. The watcher's Esc ends the watch, and the page goes back to its
// game at the main menu, without the title show.
test('a watched replay says so, and Esc goes back to the game\'s menu', async () => {
  const page = await openGame(browser, server.url, {query: '?scale=1'});
  try {
    await waitForPage(page, (p) => p.frames > 10);
    assert.equal(await page.title(), 'Ormen');
    await page.click('#replays-button');
    await (await page.$('#open-replay')).uploadFile(kFixture);
    await waitForPage(page, (p) => p.running === 'watch' && p.frames < 60);
    assert.equal(await page.title(), 'Ormen - replay');
    const corner = (canvas) => [...canvas.data.subarray((6 * 640 + 6) * 4, (6 * 640 + 6) * 4 + 3)];
    assert.deepEqual(corner(await pictureAt(page, 120)), [255, 204, 0], 'the card\'s frame');
    assert.deepEqual(corner(await pictureAt(page, 400)), [0, 0, 0], 'gone after its seconds');
    await retried(() => page.evaluate(() => { window.ormenPage.holdAt = -1; }));
    await press(page, 'Escape');
    await waitForPage(page, (p) => p.lastRun?.kind === 'watch' && p.running === 'game' &&
                                   p.frames > 30);
    assert.equal((await page.evaluate(() => window.ormenPage.lastRun)).status, 0);
    assert.equal(await page.evaluate(() => window.ormenPage.mode), 1, 'the menu, not the show');
    assert.equal(await page.title(), 'Ormen');
  } finally {
    await page.close();
  }
});

// A replay paused at frame 1 and cut at its billionth frame, its version
// line holding a title change and a clipboard write (OSC 0 and OSC 52): the
// check before the watch passes the pause at once, so the watch begins,
// and the page tells the version escaped, as the desktop does.
test('a paused replay of a billion frames is watched at once, its version told escaped', async () => {
  const controls = '\x1b]0;pwned\x07\x1b]52;c;aGk=\x07';
  const path = join(work.dir, 'paused.txt');
  writeFileSync(path, 'ormen-replay 1\nversion 2.01' + controls + '\ndifficulty 2\n' +
      'random cec260222df86afb\nhighscores 0 0 0 0 0 0 0 0 0 0\nring 0 0 0 0 0 0 0 0 0 0\n' +
      'table no\nscore 0\nstage 1\nframes 1000000000\ncut yes\nfocus 1\nend\n');
  const page = await openGame(browser, server.url, {query: '?scale=1'});
  try {
    await waitForPage(page, (p) => p.frames > 10);
    await page.click('#replays-button');
    const field = await page.$('#open-replay');
    await field.uploadFile(path);
    await waitForPage(page, (p) => p.running === 'watch' && p.frames > 100);
    const lines = await page.evaluate(() => window.ormenPage.terminalLines);
    const note = lines.find((line) => line.includes('recorded by version'));
    assert.ok(note, `the page's lines: ${JSON.stringify(lines)}`);
    assert.ok(note.endsWith(': recorded by version 2.01\\x1B]0;pwned\\x07\\x1B]52;c;aGk=\\x07, ' +
                            'played by 2.01'), note);
    assert.ok(!lines.some((line) => /[\x00-\x1f\x7f]/.test(line)), JSON.stringify(lines));
  } finally {
    await page.close();
  }
});

// The page's memory: the JavaScript heap with its array buffers (the
// in-memory file system's files are such) and the game's own memory.
async function pageMemory(page, cdp) {
  await cdp.send('HeapProfiler.collectGarbage');
  const {usedSize, backingStorageSize} = await cdp.send('Runtime.getHeapUsage');
  const wasm = await page.evaluate(() => window.Module.HEAPU8.length);
  return usedSize + backingStorageSize + wasm;
}

test('a file larger than a replay can be is refused unread, the game going on', async () => {
  // 64 MiB of nothing (a sparse file: no disk used), 16 times the largest
  // replay the game reads.
  const size = 64 << 20;
  const path = join(work.dir, 'large.txt');
  const descriptor = openSync(path, 'w');
  ftruncateSync(descriptor, size);
  closeSync(descriptor);

  const page = await openGame(browser, server.url, {query: '?scale=1'});
  const cdp = await page.target().createCDPSession();
  try {
    await waitForPage(page, (p) => p.frames > 10);
    const before = await pageMemory(page, cdp);
    await page.click('#replays-button');
    await (await page.$('#open-replay')).uploadFile(path);
    await waitForPage(page, () => !document.getElementById('notice').hidden, 30);
    const notice = await page.$eval('#notice', (n) => n.textContent);
    assert.match(notice, new RegExp(`för stor för en repris: ${size} byte, högst 4194304`));
    assert.doesNotMatch(notice, /too large/, 'in the page\'s language alone');
    const grown = (await pageMemory(page, cdp)) - before;
    assert.ok(grown < size / 4, `the page's memory grew by ${grown} bytes`);
    // Nothing of it was written, and the game in play goes on.
    assert.equal(await page.evaluate(() => window.Module.FS.analyzePath('/tmp/watch.txt').exists),
                 false);
    const frames = await page.evaluate(() => window.ormenPage.frames);
    await waitForPage(page, (p, f) => p.running === 'game' && p.frames > f + 10, 30, frames);
    assert.equal(await page.evaluate(() => window.ormenPage.lastRun), null);
  } finally {
    await cdp.detach();
    await page.close();
  }
});
