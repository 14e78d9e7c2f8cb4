// A whole game in the page, by keys: the menus, play, a highscore entered
// with its name. With the clock running by frames and the keys given at
// frames it is the very game ormen-headless plays with the same key file:
// the same highscore file and the same replay, byte for byte. The replay
// downloaded from the page verifies on the desktop, and after a reload the
// table is still there, shown as the desktop shows it.
import assert from 'node:assert/strict';
import {copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {launchBrowser} from './support/browser.mjs';
import {openGame, pageFile, pictureAt, retried, testAddress, waitForFrame} from './support/game_page.mjs';
import {runHeadless, scratch, verifyReplay} from './support/native.mjs';
import {servePage} from './support/page_server.mjs';
import {firstDifference, readPng} from './support/png.mjs';

// At this time of day the snake, going straight on at Mellan, eats its first
// food and then meets the wall: 5 points, a place in the empty table.
const kTime = 9021;
// [frame, KeyboardEvent.code, .key] and the key file's line for each.
const kKeys = [
  [720, 'KeyS', 's', '720 s'],        // Spela
  [800, 'Space', ' ', '800 space'],   // the stage banner's key
  [1900, 'KeyW', 'W', '1900 W'],      // the name, at the name entry
  [1900, 'KeyE', 'e', '1900 e'],
  [1900, 'KeyB', 'b', '1900 b'],
  [1960, 'Enter', 'Enter', '1960 enter'],
  [2100, 'KeyN', 'n', '2100 n'],      // "Vill du spela igen?": no, to the menu
];
const kEndFrame = 2200;
const kMenuFrame = 700;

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

test('a game by keys in the page is the desktop\'s game, kept across a reload', async () => {
  // The desktop's run of the same keys.
  const native = join(work.dir, 'native');
  mkdirSync(native);
  writeFileSync(join(native, 'keys.txt'), kKeys.map((k) => k[3]).join('\n') + '\n');
  const run = runHeadless(native, kTime, ['--keys', join(native, 'keys.txt'),
                                          '--frames', String(kEndFrame)]);
  assert.equal(run.status, 0, run.stderr);
  const nativeTable = readFileSync(join(native, 'play/hi2.dat'));
  const nativeReplays = readdirSync(join(native, 'play/replays'));
  assert.equal(nativeReplays.length, 1);
  const nativeReplay = readFileSync(join(native, 'play/replays', nativeReplays[0]), 'utf8');
  assert.match(nativeReplay, /^score 5$/m);
  assert.match(nativeReplay, /^table yes$/m);

  const page = await openGame(browser, server.url, {query: `?time=${kTime}&scale=1`});
  try {
    await page.evaluate((keys) => {
      for (const [frame, code, key] of keys) window.ormenPage.keyAt(frame, code, key);
    }, kKeys);
    await waitForFrame(page, kEndFrame, 120);

    const table = await pageFile(page, '/ormen/play/hi2.dat');
    assert.ok(table, 'the page has a highscore file');
    assert.ok(table.equals(nativeTable), 'the page\'s hi2.dat is the desktop\'s');
    const names = await retried(() => page.evaluate(() => window.ormenPage.replayNames()));
    assert.equal(names.length, 1, `replays: ${names}`);
    assert.match(names[0], /^\d{8}-\d{6}-mellan-5\.txt$/);
    const replay = (await pageFile(page, '/ormen/play/replays/' + names[0])).toString('utf8');
    assert.equal(replay, nativeReplay);

    // Downloaded as a player would, through the page's list.
    const downloads = join(work.dir, 'downloads');
    mkdirSync(downloads);
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    await page.click('#replays-button');
    await page.waitForSelector('#replay-list li button');
    await page.click('#replay-list li button');  // "Ladda ner"
    const file = join(downloads, names[0]);
    for (let i = 0; i < 100 && !existsSync(file); i++) await new Promise((r) => setTimeout(r, 100));
    assert.ok(existsSync(file), 'the replay was downloaded');
    const verified = verifyReplay(work.dir, readFileSync(file, 'utf8'));
    assert.equal(verified.status, 0, verified.output);
    assert.match(verified.output, /score 5 stage 1 frames \d+\nok/);

    // Reloaded: the table is read back from the browser's storage and the
    // menu shows it as the desktop does with the same files.
    await retried(() => page.goto(testAddress(server.url, `?time=${kTime}&scale=1&hold=${kMenuFrame}`)));
    const shown = await pictureAt(page, kMenuFrame);
    const kept = await pageFile(page, '/ormen/play/hi2.dat');
    assert.ok(kept && kept.equals(nativeTable), 'the table survived the reload');
    const again = join(work.dir, 'again');
    mkdirSync(join(again, 'play'), {recursive: true});
    copyFileSync(join(native, 'play/hi2.dat'), join(again, 'play/hi2.dat'));
    const shot = join(again, 'menu.png');
    const menu = runHeadless(again, kTime, ['--frames', String(kMenuFrame + 1),
                                            '--screenshot-at', `${kMenuFrame}:${shot}`]);
    assert.equal(menu.status, 0, menu.stderr);
    assert.equal(firstDifference(readPng(shot), shown), '');
  } finally {
    await page.close();
  }
});
