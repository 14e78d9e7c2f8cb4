// The page's other ways in: touches (a tap is Enter, a swipe steers), a
// gamepad through the Gamepad API, the sounds through Web Audio once a key
// has been pressed, Alt+Enter for fullscreen, and the keys the browser would
// otherwise take (no scrolling).
import assert from 'node:assert/strict';
import {readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {launchBrowser} from './support/browser.mjs';
import {openGame, pageFile, press, testAddress, waitForFrame, waitForPage} from './support/game_page.mjs';
import {runHeadless, scratch} from './support/native.mjs';
import {servePage} from './support/page_server.mjs';

let server, browser;

before(async () => {
  server = await servePage();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// With the clock running by frames (?time=) the title show ends at the same
// frame every time; by the real clock a loaded machine moves it.
const kNoon = 43200;
const kMenuFrame = 720;  // the main menu stands, "Spela" chosen
const kUpKey = /^key \d+ \\x00H$/m;

// The replay of the game played now: the one not among `known` (the tests
// of this file share the page's address, and so its storage).
async function newReplayText(page, known) {
  await waitForPage(page, (p, old) => p.replayNames().some((n) => !old.includes(n)), 90, known);
  return page.evaluate((old) => {
    const name = window.ormenPage.replayNames().find((n) => !old.includes(n));
    return window.ormenPage.readFile('/ormen/play/replays/' + name);
  }, known);
}

const replayNames = (page) => page.evaluate(() => window.ormenPage.replayNames());

async function framesLater(page, frames) {
  const now = await page.evaluate(() => window.ormenPage.frames);
  await waitForFrame(page, now + frames);
}

test('a tap is Enter and a swipe steers', async () => {
  const page = await openGame(browser, server.url, {
    query: `?time=${kNoon}`,
    viewport: {width: 800, height: 700, hasTouch: true, isMobile: true},
  });
  try {
    await waitForFrame(page, kMenuFrame);
    const known = await replayNames(page);
    const box = await page.$eval('#screen', (c) => {
      const r = c.getBoundingClientRect();
      return {x: r.x + r.width / 2, y: r.y + r.height / 2};
    });
    await page.touchscreen.tap(box.x, box.y);  // Spela
    await framesLater(page, 90);
    await page.touchscreen.tap(box.x, box.y);  // the stage banner's key
    await framesLater(page, 30);
    await page.touchscreen.touchStart(box.x, box.y);
    await page.touchscreen.touchMove(box.x + 5, box.y - 120);
    await page.touchscreen.touchEnd();
    assert.match(await newReplayText(page, known), kUpKey, 'the swipe up reached the game as Up');
  } finally {
    await page.close();
  }
});

test('at the name entry a tap brings up the phone\'s keyboard, and what it types is the name',
     async () => {
  // The table the desktop saves for the name "BoÅ" after the same game.
  const native = scratch();
  try {
    writeFileSync(join(native.dir, 'keys.txt'), '720 s\n800 space\n1900 "BoÅ"\n1960 enter\n');
    const run = runHeadless(native.dir, 9021,
                            ['--keys', join(native.dir, 'keys.txt'), '--frames', '2000']);
    assert.equal(run.status, 0, run.stderr);
    const expected = [...readFileSync(join(native.dir, 'play/hi2.dat'))];

    const page = await openGame(browser, server.url, {
      query: '?time=9021',
      viewport: {width: 800, height: 700, hasTouch: true, isMobile: true},
    });
    try {
      await page.evaluate(() => {
        window.ormenPage.keyAt(720, 'KeyS', 's');
        window.ormenPage.keyAt(800, 'Space', ' ');
      });
      await waitForPage(page, (p) => p.typingWanted, 90);
      const box = await page.$eval('#screen', (c) => {
        const r = c.getBoundingClientRect();
        return {x: r.x + r.width / 2, y: r.y + r.height / 2};
      });
      await page.touchscreen.tap(box.x, box.y);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
      // Keys of a keyboard, and a letter as a phone's keyboard gives it (an
      // input of text, no key).
      await page.keyboard.type('Bo');
      await page.keyboard.sendCharacter('Å');
      await framesLater(page, 10);
      await page.keyboard.press('Enter');
      await waitForPage(page, (p) => !p.typingWanted, 10);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
      const table = [...(await pageFile(page, '/ormen/play/hi2.dat'))];
      assert.deepEqual(table, expected, 'the table holds BoÅ as the desktop\'s does');
    } finally {
      await page.close();
    }
  } finally {
    native.cleanup();
  }
});

test('a gamepad plays: A is Enter, the d-pad steers', async () => {
  const page = await browser.newPage();
  try {
    // A pad of the standard mapping, its buttons set by the test.
    await page.evaluateOnNewDocument(() => {
      const buttons = Array.from({length: 17}, () => ({pressed: false, value: 0}));
      window.testPad = {buttons};
      const pad = {id: 'test pad', index: 0, connected: true, mapping: 'standard', buttons,
                   axes: [0, 0, 0, 0]};
      Object.defineProperty(navigator, 'getGamepads', {value: () => [pad]});
    });
    await page.goto(testAddress(server.url, `?time=${kNoon}`));
    await waitForFrame(page, kMenuFrame);
    const known = await replayNames(page);
    const push = async (button) => {
      await page.evaluate((b) => { window.testPad.buttons[b].pressed = true; }, button);
      await framesLater(page, 5);
      await page.evaluate((b) => { window.testPad.buttons[b].pressed = false; }, button);
      await framesLater(page, 5);
    };
    await push(0);  // A: Spela
    await framesLater(page, 90);
    await push(0);  // the stage banner
    await framesLater(page, 30);
    await push(12);  // the d-pad's up
    assert.match(await newReplayText(page, known), kUpKey,
                 'the d-pad\'s up reached the game as Up');
  } finally {
    await page.close();
  }
});

test('sound starts with the first key, F2 turns it on; the arrows never scroll', async () => {
  const page = await openGame(browser, server.url, {query: `?time=${kNoon}`});
  try {
    await waitForFrame(page, kMenuFrame);
    await press(page, 'ArrowDown');
    await framesLater(page, 10);
    assert.equal(await page.evaluate(() => window.ormenPage.audioState()), 'none',
                 'no audio while the sound is off');
    await press(page, 'F2');
    await press(page, 'ArrowDown');  // the menu's cursor moves, with its sound
    await waitForPage(page, (p) => p.soundsPlayed > 0, 10);
    const audio = await page.evaluate(() => window.ormenPage.soundsPlayed);
    assert.ok(audio >= 1);
    // Once the sound has played the audio rests.
    await waitForPage(page, (p) => p.audioState() === 'suspended', 10);
    // None of the game's keys moved the page.
    for (const key of ['ArrowDown', 'ArrowUp', 'Space', 'PageDown', 'Tab'])
      await press(page, key);
    const scrolled = await page.evaluate(() => [window.scrollY, document.activeElement.id]);
    assert.deepEqual(scrolled, [0, 'screen'], 'no scrolling, the focus stays on the game');
  } finally {
    await page.close();
  }
});

// The game of '?time=9021' (Mellan, points, the name prompt by frame 1900),
// with eight letters typed in one frame there: the page plays them as the
// window's synthesizer does, one sound started over, never eight added up.
test('letters typed in one frame sound as one letter, never stacked', async () => {
  const page = await openGame(browser, server.url, {query: '?time=9021'});
  try {
    await waitForFrame(page, 100);
    await press(page, 'F2');  // sound on: a key of the window, never the game's
    await page.evaluate(() => {
      const p = window.ormenPage;
      p.keyAt(720, 'KeyS', 's');
      p.keyAt(800, 'Space', ' ');
      for (const letter of 'abcdefgh') p.keyAt(1900, 'Key' + letter.toUpperCase(), letter);
    });
    await waitForFrame(page, 1960);
    const sounds = await page.evaluate(() => [window.ormenPage.soundsPlayed,
                                              window.ormenPage.mostSoundsAtOnce]);
    assert.ok(sounds[0] >= 8, `the letters' sounds played: ${sounds[0]}`);
    assert.equal(sounds[1], 1, 'one sound at a time');
  } finally {
    await page.close();
  }
});

test('Alt+Enter goes fullscreen and back, as does the page\'s button', async () => {
  const page = await openGame(browser, server.url);
  try {
    await waitForFrame(page, kMenuFrame);
    const altEnter = async () => {
      await page.focus('#screen');
      await page.keyboard.down('Alt');
      await page.keyboard.press('Enter');
      await page.keyboard.up('Alt');
    };
    await altEnter();
    await waitForPage(page, () => document.fullscreenElement?.id === 'stage', 10);
    await altEnter();
    await waitForPage(page, () => document.fullscreenElement === null, 10);
    // The page's button (shown out of fullscreen; in it the bar is away).
    await page.click('#fullscreen');
    await waitForPage(page, () => document.fullscreenElement?.id === 'stage', 10);
  } finally {
    await page.close();
  }
});
