// The page's picture is the desktop's: the title show and the main menu, held
// at known frames with the clock running by frames, equal ormen-headless's
// screenshots of the same frames, pixel for pixel after the scale; the
// window's small cards over it (the hint of F1, what F2 did) stand where the
// window draws them.
import assert from 'node:assert/strict';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {launchBrowser} from './support/browser.mjs';
import {openGame, pageFile, pictureAt, press, retried, waitForPage} from './support/game_page.mjs';
import {runHeadless, scratch} from './support/native.mjs';
import {servePage} from './support/page_server.mjs';
import {firstDifference, readPng, scaleUp} from './support/png.mjs';

const kNoon = 43200;
// The title show's first frame (still black), one in its colour show, and
// the main menu once it stands.
const kTitleFrames = [1, 200, 330];
const kMenuFrame = 700;

// The small cards' places in the 640x480 picture (platform/window/overlay_card.h):
// a line of 8-pixel glyphs with 4 pixels of padding a side, 6 pixels from
// the picture's edges. The hint "F1 Hjälp" (8 glyphs) lower right, "Ljud
// på" and "Ljud av" (7 each) upper right.
const cardWidth = (glyphs) => glyphs * 8 + 2 * 4;
const kHintCard = {x: 640 - 6 - cardWidth(8), y: 480 - 6 - 24, width: cardWidth(8), height: 24};
const kSoundCardLeft = 640 - 6 - cardWidth(7);
// The sound card's pixels (RGBA, rows 6 to 29) of a picture at scale 1.
const soundCard = (canvas) => {
  const rows = [];
  for (let y = 6; y < 30; ++y)
    rows.push(...canvas.data.subarray((y * 640 + kSoundCardLeft) * 4, (y * 640 + 634) * 4));
  return rows;
};
const kFrameYellow = [255, 204, 0];

let server, browser, native;
const shots = {};

before(async () => {
  native = scratch();
  const frames = [...kTitleFrames, kMenuFrame];
  const run = runHeadless(native.dir, kNoon, [
    '--frames', String(kMenuFrame + 1),
    ...frames.flatMap((f) => ['--screenshot-at', `${f}:${join(native.dir, `${f}.png`)}`]),
  ]);
  assert.equal(run.status, 0, run.stderr);
  for (const f of frames) shots[f] = readPng(join(native.dir, `${f}.png`));
  server = await servePage();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  native?.cleanup();
});

// The colour of the canvas's pixel (x, y) of the picture at scale `scale`.
function rgbAt(canvas, x, y, scale = 1) {
  const at = (y * scale * canvas.width + x * scale) * 4;
  return [...canvas.data.subarray(at, at + 3)];
}

// `image` with the rectangle (in 640x480 picture pixels) blacked out.
function without(image, rect) {
  const copy = {width: image.width, height: image.height, data: Buffer.from(image.data)};
  const sx = image.width / 640;
  const sy = image.height / 480;
  for (let y = Math.floor(rect.y * sy); y < Math.ceil((rect.y + rect.height) * sy); y++)
    for (let x = Math.floor(rect.x * sx); x < Math.ceil((rect.x + rect.width) * sx); x++)
      copy.data.fill(0, (y * image.width + x) * 4, (y * image.width + x) * 4 + 3);
  return copy;
}

// The canvas pixel wholly inside each source pixel (the scale is at least 2
// on each axis here), which the sharp scaler gives the source pixel's colour
// unblended: the picture seen through the scale.
function sampled(canvas, width, height) {
  const data = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    const cy = Math.ceil((y * canvas.height) / height);
    for (let x = 0; x < width; x++) {
      const cx = Math.ceil((x * canvas.width) / width);
      const from = (cy * canvas.width + cx) * 4;
      canvas.data.copy(data, (y * width + x) * 4, from, from + 4);
    }
  }
  return {width, height, data};
}

for (const scale of [1, 2]) {
  test(`the title and the menu at ${scale}x are ormen-headless's frames`, async () => {
    const page = await openGame(browser, server.url,
                                {query: `?time=${kNoon}&scale=${scale}&hold=${kTitleFrames[0]}`});
    try {
      // A new page's first run: the hint of F1 stands over the title show.
      for (const frame of kTitleFrames) {
        const canvas = await pictureAt(page, frame);
        assert.equal(canvas.width, 640 * scale);
        assert.equal(canvas.height, 480 * scale);
        const shot = shots[frame];
        assert.equal(shot.width, 320, 'the title is the 320x200 mode');
        assert.deepEqual(rgbAt(canvas, kHintCard.x, kHintCard.y, scale), kFrameYellow,
                         `the hint at frame ${frame}`);
        assert.equal(firstDifference(without(shot, kHintCard),
                                     without(sampled(canvas, 320, 200), kHintCard)), '',
                     `title frame ${frame}`);
      }
      const canvas = await pictureAt(page, kMenuFrame);
      assert.equal(firstDifference(scaleUp(shots[kMenuFrame], scale), canvas), '',
                   `menu frame ${kMenuFrame}`);
    } finally {
      await page.close();
    }
  });
}

// At a whole scale the game draws a canvas 1/k the size and the browser's
// compositor makes it k times larger: on the screen the same picture. So
// where the browser has no OffscreenCanvas, and the page draws the canvas
// itself at animation frames.
for (const offscreen of [true, false]) {
  test(`at 2x a 640x480 canvas is shown as the 1280x960 picture${
    offscreen ? '' : ', without an OffscreenCanvas'}`, async () => {
    const page = await openGame(browser, server.url, {
      query: `?time=${kNoon}&scale=2&hold=${kMenuFrame}`,
      viewport: {width: 1400, height: 1100, deviceScaleFactor: 1},
      beforePage: offscreen ? undefined :
        () => { delete HTMLCanvasElement.prototype.transferControlToOffscreen; },
    });
    try {
      await pictureAt(page, kMenuFrame);
      const canvas = await page.$eval('#screen', (c) => {
        const r = c.getBoundingClientRect();
        let handedOver = false;
        try {
          c.getContext('2d');
        } catch {
          handedOver = true;
        }
        return {width: c.width, height: c.height, handedOver,
                rect: {x: r.x, y: r.y, width: r.width, height: r.height}};
      });
      assert.equal(canvas.handedOver, offscreen, 'the canvas handed to an OffscreenCanvas');
      assert.deepEqual([canvas.width, canvas.height], [640, 480], 'the canvas drawn at half');
      assert.deepEqual([canvas.rect.width, canvas.rect.height], [1280, 960]);
      const shotPath = join(native.dir, `page-2x-${offscreen}.png`);
      await page.screenshot({path: shotPath, clip: canvas.rect});
      assert.equal(firstDifference(scaleUp(shots[kMenuFrame], 2), readPng(shotPath)), '',
                   'the page as the browser shows it');
    } finally {
      await page.close();
    }
  });
}

test('the picture fills any canvas sharply, between bars of colour 0', async () => {
  // 1000x700 CSS pixels at a device pixel ratio of 1.5: a canvas of
  // 1500x(700 less the bar) device pixels and a picture at a scale of
  // 2.19 or so, not a whole one.
  const page = await openGame(browser, server.url, {
    query: `?time=${kNoon}&hold=${kMenuFrame}`,
    viewport: {width: 1000, height: 700, deviceScaleFactor: 1.5},
  });
  try {
    const canvas = await pictureAt(page, kMenuFrame);
    const box = await page.evaluate(() => {
      const r = document.getElementById('stage').getBoundingClientRect();
      return {width: r.width, height: r.height, ratio: devicePixelRatio};
    });
    assert.equal(canvas.width, Math.round(box.width * box.ratio));
    assert.equal(canvas.height, Math.round(box.height * box.ratio));
    // The 4:3 picture, centred, as the window fits it.
    const height = canvas.height;
    const width = Math.floor((height * 4) / 3);
    const left = Math.floor((canvas.width - width) / 2);
    const picture = {width, height, data: Buffer.alloc(width * height * 4)};
    for (let y = 0; y < height; y++)
      canvas.data.copy(picture.data, y * width * 4, (y * canvas.width + left) * 4,
                       (y * canvas.width + left + width) * 4);
    assert.equal(firstDifference(shots[kMenuFrame], sampled(picture, 640, 480)), '');
    // And the browser shows the canvas as it is, device pixel for device
    // pixel: a screenshot of the page is the canvas.
    const shotPath = join(native.dir, 'page-1.5.png');
    const rect = await page.$eval('#screen', (c) => {
      const r = c.getBoundingClientRect();
      return {x: r.x, y: r.y, width: r.width, height: r.height};
    });
    await page.screenshot({path: shotPath, clip: rect});
    // The clip is taken in whole device pixels, one more where the canvas's
    // CSS size has a fraction of one.
    const shown = readPng(shotPath);
    const cropped = {width: canvas.width, height: canvas.height,
                     data: Buffer.alloc(canvas.width * canvas.height * 4)};
    for (let y = 0; y < canvas.height; y++)
      shown.data.copy(cropped.data, y * canvas.width * 4, y * shown.width * 4,
                      (y * shown.width + canvas.width) * 4);
    assert.equal(firstDifference(canvas, cropped), '', 'the page as the browser shows it');
    // The bars show colour 0 (black in the menu).
    for (const x of [0, left - 1, left + width, canvas.width - 1]) {
      const at = (Math.floor(height / 2) * canvas.width + x) * 4;
      assert.deepEqual([...canvas.data.subarray(at, at + 3)], [0, 0, 0], `bar pixel at x ${x}`);
    }
  } finally {
    await page.close();
  }
});

// The hint of F1 stands over a player's first title show only: the page's
// preferences remember it, and the next run's title show has none.
test('the hint of F1 is shown once, over the first title show', async () => {
  const page = await openGame(browser, server.url, {query: `?time=${kNoon}&scale=1&hold=200`});
  try {
    assert.deepEqual(rgbAt(await pictureAt(page, 200), kHintCard.x, kHintCard.y), kFrameYellow);
    assert.notDeepEqual(rgbAt(await pictureAt(page, kMenuFrame), kHintCard.x, kHintCard.y),
                        kFrameYellow, 'gone with the title show');
    await retried(() => page.evaluate(() => {
      window.ormenPage.holdAt = 200;  // in the next run
      window.ormenPage.end();
    }));
    await waitForPage(page, (p) => p.running === '' && p.lastRun !== null);
    assert.match(String(await pageFile(page, '/ormen/preferences')), /\nf1_hint_shown yes\n/);
    await retried(() => page.click('#notice button'));
    await waitForPage(page, (p) => p.running === 'game' && p.held === 200);
    const again = await pictureAt(page, 200);
    assert.equal(firstDifference(shots[200], sampled(again, 320, 200)), '', 'the show alone');
  } finally {
    await page.close();
  }
});

// F2 says for about a second what it did, in the upper right corner.
test('F2 shows sound on, then off, for about a second each', async () => {
  const page = await openGame(browser, server.url, {query: `?time=${kNoon}&scale=1`});
  try {
    await waitForPage(page, (p) => p.frames > 20);
    const cardAfterF2 = async () => {
      await retried(() => page.evaluate(() => { window.ormenPage.holdAt = -1; }));
      await press(page, 'F2');
      const frame = await retried(() => page.evaluate(() => window.ormenPage.frames));
      return pictureAt(page, frame + 20);
    };
    const on = await cardAfterF2();
    assert.deepEqual(rgbAt(on, kSoundCardLeft, 6), kFrameYellow, 'Ljud på');
    const off = await cardAfterF2();
    assert.deepEqual(rgbAt(off, kSoundCardLeft, 6), kFrameYellow, 'Ljud av');
    assert.notDeepEqual(soundCard(on), soundCard(off), 'the words differ');
    const frame = await retried(() => page.evaluate(() => window.ormenPage.frames));
    await retried(() => page.evaluate(() => { window.ormenPage.holdAt = -1; }));
    const later = await pictureAt(page, frame + 80);
    assert.notDeepEqual(rgbAt(later, kSoundCardLeft, 6), kFrameYellow, 'gone after its second');
  } finally {
    await page.close();
  }
});
