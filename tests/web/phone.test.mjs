// The page on a phone: the picture across a portrait screen with the buttons
// right below it, the height of a landscape one, the desktop's page as it
// was; what a touch does said beside the picture on a touch screen; a swipe
// that steers while the finger moves, and a tap that is Enter, in a fade too.
import assert from 'node:assert/strict';
import {mkdirSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {launchBrowser} from './support/browser.mjs';
import {openGame, pictureAt, press, retried, waitForPage} from './support/game_page.mjs';
import {runHeadless, scratch} from './support/native.mjs';
import {servePage} from './support/page_server.mjs';
import {firstDifference, readPng} from './support/png.mjs';

let server, browser;

before(async () => {
  server = await servePage();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const kNoon = 43200;
const kTouchNote = 'Tryck för att börja, svep för att styra';
// A Pixel 5: 393x851 CSS pixels at 2.75 device pixels each.
const kPortrait = {width: 393, height: 851, deviceScaleFactor: 2.75, isMobile: true,
                   hasTouch: true};
const kLandscape = {width: 851, height: 393, deviceScaleFactor: 2.75, isMobile: true,
                    hasTouch: true, isLandscape: true};
const kDesktop = {width: 1000, height: 700};

// Where the canvas, the bar, its buttons and the touch note are, in CSS
// pixels ({x, y, width, height, bottom, right}; the note's shown or not).
function layout(page) {
  return retried(() => page.evaluate(() => {
    const box = (element) => {
      const r = element.getBoundingClientRect();
      return {x: r.x, y: r.y, width: r.width, height: r.height, bottom: r.bottom, right: r.right};
    };
    const note = document.getElementById('touch-note');
    return {
      canvas: box(document.getElementById('screen')),
      bar: box(document.getElementById('bar')),
      buttons: [...document.querySelectorAll('#bar button')]
          .filter((b) => getComputedStyle(b).display !== 'none').map(box),
      note: note ? {...box(note), shown: note.getClientRects().length > 0, text: note.textContent}
                 : {shown: false},
    };
  }));
}

const overlaps = (a, b) =>
  a.x < b.right && b.x < a.right && a.y < b.bottom && b.y < a.bottom;
// Within a CSS pixel.
const near = (actual, expected, what) =>
  assert.ok(Math.abs(actual - expected) <= 1, `${what}: ${actual}, expected ${expected}`);

// Each screen: where the canvas must be (the 4:3 picture within it), and
// whether the note shows.
const kScreens = [
  {name: 'a phone in portrait', viewport: kPortrait, touch: true,
   // The picture across the width; the bar right below it.
   canvas: (v) => ({width: v.width, height: (v.width * 3) / 4}), list: 'below the bar'},
  {name: 'a phone in landscape', viewport: kLandscape, touch: true,
   canvas: (v, bar) => ({width: v.width, height: v.height - bar.height}), list: 'above the bar'},
  {name: 'the desktop', viewport: kDesktop, touch: false,
   canvas: (v, bar) => ({width: v.width, height: v.height - bar.height}), list: 'above the bar'},
];

for (const screen of kScreens) {
  test(`on ${screen.name} the picture and the buttons are placed for it`, async () => {
    const page = await openGame(browser, server.url,
                                {query: `?time=${kNoon}&hold=500`, viewport: screen.viewport});
    try {
      await waitForPage(page, (p) => p.held === 500);
      const {canvas, bar, buttons, note} = await layout(page);
      const view = screen.viewport;
      const expected = screen.canvas(view, bar);
      near(canvas.x, 0, 'the canvas\'s left');
      near(canvas.y, 0, 'the canvas\'s top');
      near(canvas.width, expected.width, 'the canvas\'s width');
      near(canvas.height, expected.height, 'the canvas\'s height');
      near(bar.y, canvas.bottom, 'the bar\'s top, right below the picture');
      assert.ok(bar.bottom <= view.height + 0.5, 'the bar is on the screen');
      assert.ok(buttons.length >= 2, 'the buttons shown');
      for (const button of buttons) {
        assert.ok(button.y >= canvas.bottom - 0.5 && button.bottom <= view.height + 0.5,
                  'each button below the picture, on the screen');
      }
      assert.equal(note.shown, screen.touch, 'the touch note on a touch screen alone');
      if (screen.touch) {
        assert.equal(note.text, kTouchNote);
        assert.equal(await page.evaluate(
            () => document.body.innerText.split(', svep för att styra').length - 1), 1,
                     'said once');
        assert.ok(!overlaps(note, canvas), 'the note is beside the picture, not on it');
        assert.ok(note.x >= 0 && note.right <= view.width + 0.5 && note.bottom <= view.height,
                  'the note is on the screen');
        for (const button of buttons) assert.ok(!overlaps(note, button), 'nor on a button');
      }
      // The list of kept games opens by the bar, on the screen.
      await page.click('#replays-button');
      const list = await page.$eval('#replays', (e) => {
        const r = e.getBoundingClientRect();
        return {y: r.y, bottom: r.bottom, height: r.height};
      });
      assert.ok(list.height > 0 && list.bottom <= view.height + 0.5, 'the list is on the screen');
      if (screen.list === 'below the bar') near(list.y, bar.bottom, 'the list\'s top');
      else assert.ok(Math.abs(list.bottom - bar.y) <= 3, `the list's bottom at ${list.bottom}`);
      // The canvas in whole device pixels, as the game scales its picture
      // to them.
      const ratio = view.deviceScaleFactor || 1;
      const size = await page.$eval('#screen', (c) => ({width: c.width, height: c.height}));
      near(size.width, Math.round(canvas.width * ratio), 'the canvas\'s device pixels across');
      near(size.height, Math.round(canvas.height * ratio), 'the canvas\'s device pixels down');
    } finally {
      await page.close();
    }
  });
}

// The main menu fades in up to frame 500 or so: at 474 its colours are half
// way. The game stands there while the test touches the page.
const kInFade = 474;

async function canvasCentre(page) {
  return page.$eval('#screen', (c) => {
    const r = c.getBoundingClientRect();
    return {x: r.x + r.width / 2, y: r.y + r.height / 2};
  });
}

const takeEvents = (page) => page.evaluate(() => window.ormenPage.events.splice(0));

test('a swipe steers once the finger has moved 24 CSS pixels, before it is lifted', async () => {
  const page = await openGame(browser, server.url,
                              {query: `?time=${kNoon}&hold=${kInFade}`, viewport: kPortrait});
  try {
    await waitForPage(page, (p, f) => p.held === f, 60, kInFade);
    const {x, y} = await canvasCentre(page);
    await takeEvents(page);  // the canvas's size
    const key = (code) => `k\t${code}\t${code}\t`;
    // Each row: the finger's moves from where it went down, and the keys the
    // game has after each move; then what it has once the finger is lifted.
    const rows = [
      {moves: [[0, -23]], keys: [[]], lifted: [key('Enter')]},
      {moves: [[0, -12], [0, -24]], keys: [[], [key('ArrowUp')]], lifted: []},
      {moves: [[30, 5]], keys: [[key('ArrowRight')]], lifted: []},
      {moves: [[-25, -10]], keys: [[key('ArrowLeft')]], lifted: []},
      {moves: [[4, 40]], keys: [[key('ArrowDown')]], lifted: []},
      // On the same way: one key; turning: the new way, from where it steered.
      {moves: [[0, -30], [0, -90], [30, -90]],
       keys: [[key('ArrowUp')], [], [key('ArrowRight')]], lifted: []},
    ];
    for (const row of rows) {
      const name = JSON.stringify(row.moves);
      await page.touchscreen.touchStart(x, y);
      for (let i = 0; i < row.moves.length; i++) {
        const [dx, dy] = row.moves[i];
        await page.touchscreen.touchMove(x + dx, y + dy);
        assert.deepEqual(await takeEvents(page), row.keys[i], `${name}, move ${i + 1}`);
      }
      await page.touchscreen.touchEnd();
      assert.deepEqual(await takeEvents(page), row.lifted, `${name}, lifted`);
    }
    // A touch whose end never came, and the next one, which steers.
    const steered = await page.evaluate(({x, y}) => {
      const canvas = document.getElementById('screen');
      const touch = (id, dy) => new Touch({identifier: id, target: canvas, clientX: x,
                                           clientY: y + dy});
      const send = (type, id, dy, down) => canvas.dispatchEvent(new TouchEvent(type, {
        cancelable: true, bubbles: true, touches: down ? [touch(id, dy)] : [],
        changedTouches: [touch(id, dy)]}));
      send('touchstart', 7, 0, true);
      send('touchstart', 8, 0, true);
      send('touchmove', 8, -30, true);
      return window.ormenPage.events.splice(0);
    }, {x, y});
    assert.deepEqual(steered, [key('ArrowUp')], 'after a touch that never ended');
  } finally {
    await page.close();
  }
});

test('a tap in a fade is kept for the game as a key pressed there is', async () => {
  // The desktop's game with Enter from the frame after the fade's: the menu
  // takes it once it stands, and the first stage begins.
  const kShown = 600;
  const native = scratch();
  let expected, untouched;
  try {
    const keys = join(native.dir, 'keys.txt');
    const shot = join(native.dir, 'enter.png');
    const still = join(native.dir, 'still', 'still.png');
    mkdirSync(join(native.dir, 'still'));
    writeFileSync(keys, `${kInFade + 1} enter\n`);
    let run = runHeadless(native.dir, kNoon, ['--keys', keys, '--frames', String(kShown + 1),
                                              '--screenshot-at', `${kShown}:${shot}`]);
    assert.equal(run.status, 0, run.stderr);
    run = runHeadless(join(native.dir, 'still'), kNoon,
                      ['--frames', String(kShown + 1), '--screenshot-at', `${kShown}:${still}`]);
    assert.equal(run.status, 0, run.stderr);
    expected = readPng(shot);
    untouched = readPng(still);
  } finally {
    native.cleanup();
  }
  assert.notEqual(firstDifference(expected, untouched), '', 'Enter changes the picture');

  for (const how of ['a key', 'a tap']) {
    const page = await openGame(browser, server.url, {
      query: `?time=${kNoon}&scale=1&hold=${kInFade}`,
      viewport: {width: 800, height: 700, hasTouch: true, isMobile: true},
    });
    try {
      await waitForPage(page, (p, f) => p.held === f, 60, kInFade);
      if (how === 'a key') {
        await press(page, 'Enter');
      } else {
        const {x, y} = await canvasCentre(page);
        await page.touchscreen.tap(x, y);
      }
      const picture = await pictureAt(page, kShown);
      assert.equal(firstDifference(expected, picture), '', `${how} in the fade`);
    } finally {
      await page.close();
    }
  }
});
