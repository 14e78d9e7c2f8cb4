// A whole English run in the page (?lang=en), by keys alone: Level and
// Insane by their English letters, Play, a game that enters the table with
// its name, "y" (the English yes) for a second game, "n" and "q" out. With
// the clock running by frames it is the run ormen-headless --language en
// makes of the same keys: the same table and the same replays, each saying
// its language after the Difficulty. The replay downloaded from the page's
// (English) Replays panel verifies on the desktop.
import assert from 'node:assert/strict';
import {existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {launchBrowser} from './support/browser.mjs';
import {openGame, pageFile, retried, waitForPage} from './support/game_page.mjs';
import {runHeadless, scratch, verifyReplay} from './support/native.mjs';
import {servePage} from './support/page_server.mjs';

// At this time of day the snake, going straight on at Insane, eats one food
// and meets the wall: 5 points, the first place of the empty table. The
// second game, played the same way, ends with none.
const kTime = 9021;
// [frame, KeyboardEvent.code, .key] and the key file's line for each.
const kKeys = [
  [520, 'KeyL', 'l', '520 l'],          // the main menu: Level
  [610, 'KeyI', 'i', '610 i'],          // Insane (a fresh page starts at Medium)
  [700, 'KeyP', 'p', '700 p'],          // back at the main menu: Play
  [790, 'Space', ' ', '790 space'],     // the stage banner's key
  [900, 'KeyA', 'A', '900 A'],          // the name, at "Name:"
  [900, 'KeyN', 'n', '900 n'],
  [900, 'KeyN', 'n', '900 n'],
  [910, 'Enter', 'Enter', '910 enter'],
  [930, 'KeyY', 'y', '930 y'],          // "Play again? (y/n)": yes
  [1020, 'Space', ' ', '1020 space'],   // the second game's banner
  [1130, 'Space', ' ', '1130 space'],   // its "Game Over"
  [1150, 'KeyN', 'n', '1150 n'],        // no: the main menu
  [1240, 'KeyQ', 'q', '1240 q'],        // Quit
];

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

// The score a replay's text says; its language line right after the
// Difficulty is asserted on the way.
function englishReplayScore(text) {
  assert.match(text, /\ndifficulty 5\nlanguage en\nrandom /, text);
  return Number(text.match(/^score (\d+)$/m)[1]);
}

test('a whole English game by keys in the page is the desktop\'s, its replays verifying', async () => {
  const native = join(work.dir, 'native');
  mkdirSync(native);
  writeFileSync(join(native, 'keys.txt'), kKeys.map((k) => k[3]).join('\n') + '\n');
  const run = runHeadless(native, kTime, ['--language', 'en', '--keys', join(native, 'keys.txt'),
                                          '--frames', '6000']);
  assert.equal(run.status, 0, run.stderr);
  assert.match(run.stdout, /\nended: exit status 0\n/);
  const nativeTable = readFileSync(join(native, 'play/hi5.dat'));
  const nativeReplays = readdirSync(join(native, 'play/replays')).map(
      (name) => readFileSync(join(native, 'play/replays', name), 'utf8'));
  assert.deepEqual(nativeReplays.map(englishReplayScore).sort(), [0, 5]);

  const page = await openGame(browser, server.url, {query: `?lang=en&time=${kTime}&scale=1`});
  try {
    await retried(() => page.evaluate((keys) => {
      for (const [frame, code, key] of keys) window.ormenPage.keyAt(frame, code, key);
    }, kKeys));
    // "Quit" ends the game's run, as it ends ormen-headless.
    await waitForPage(page, (p) => p.lastRun?.kind === 'game', 120);
    assert.deepEqual(await page.evaluate(() => window.ormenPage.lastRun),
                     {kind: 'game', status: 0, message: ''});

    const table = await pageFile(page, '/ormen/play/hi5.dat');
    assert.ok(table && table.equals(nativeTable), 'the page\'s hi5.dat is the desktop\'s');
    const names = await retried(() => page.evaluate(() => window.ormenPage.replayNames()));
    assert.equal(names.length, 2, `replays: ${names}`);
    const replays = [];
    for (const name of names)
      replays.push((await pageFile(page, '/ormen/play/replays/' + name)).toString('utf8'));
    assert.deepEqual([...replays].sort(), [...nativeReplays].sort());

    // The game that entered the table, downloaded as a player would through
    // the Replays panel, in English.
    const kept = names.find((name) => /-extrem-5\.txt$/.test(name));
    assert.ok(kept, `replays: ${names}`);
    const downloads = join(work.dir, 'downloads');
    mkdirSync(downloads);
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    await page.click('#replays-button');
    await page.waitForSelector('#replay-list li button');
    const clicked = await page.$$eval('#replay-list li', (items, name) => {
      const item = items.find((li) => li.querySelector('span').textContent === name);
      const button = item?.querySelector('button');
      button?.click();
      return button?.textContent;
    }, kept);
    assert.equal(clicked, 'Download');
    const file = join(downloads, kept);
    for (let i = 0; i < 100 && !existsSync(file); i++) await new Promise((r) => setTimeout(r, 100));
    assert.ok(existsSync(file), 'the replay was downloaded');
    const text = readFileSync(file, 'utf8');
    assert.equal(englishReplayScore(text), 5);
    const verified = verifyReplay(work.dir, text);
    assert.equal(verified.status, 0, verified.output);
    assert.match(verified.output, /^score 5 stage 1 frames \d+\nok\n$/);
  } finally {
    await page.close();
  }
});
