// The game's page in a browser tab, as the tests and the measurement drive
// it: opened on the served page, its frames waited for, its canvas read.
// Puppeteer now and then reports a frame as detached while a page is being
// made; each step that talks to the page is tried again a few times on that
// error alone, on a fresh page where the page itself was lost.

import {decodePng, scaleUp} from './png.mjs';

const kDetached = /detached Frame|Execution context was destroyed|Target closed/i;
const kTries = 4;

export async function retried(step) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await step();
    } catch (error) {
      if (attempt >= kTries || !kDetached.test(String(error?.message))) throw error;
      await new Promise((r) => setTimeout(r, 100 * attempt));
    }
  }
}

// The page's address: the server's `url` with `query` (empty or "?...") and
// the page's test parameter, which has the page load its test hooks
// (web/test_hooks.js: window.ormenPage, window.Module).
export function testAddress(url, query = '') {
  return url + (query ? query + '&test' : '?test');
}

// A new tab on `url` (the server's, with `query`, as testAddress), the
// viewport `viewport`, once the game runs. Messages of the page go to `log`
// when given; `beforePage` runs in the tab before the page's own scripts.
export async function openGame(browser, url, {query = '', viewport, log, beforePage} = {}) {
  return retried(async () => {
    const page = await browser.newPage();
    if (beforePage) await page.evaluateOnNewDocument(beforePage);
    if (log) {
      page.on('console', (m) => log(`console: ${m.text()}`));
      page.on('pageerror', (e) => log(`pageerror: ${e.message}`));
    }
    if (viewport) await page.setViewport(viewport);
    await page.goto(testAddress(url, query), {waitUntil: 'load'});
    await page.waitForFunction(() => window.ormenPage && window.ormenPage.running !== undefined);
    return page;
  });
}

// Waits until the page's test hooks are in (web/test_hooks.js, loaded by
// the page once it runs, after its load event): window.ormenPage and
// window.Module, which a test reaches once a page is opened or reloaded.
export function hooks(page, seconds = 60) {
  return retried(() => page.waitForFunction(() => window.ormenPage && window.Module,
                                            {timeout: seconds * 1000, polling: 10}));
}

// Waits until the game has counted `frame` frames (at most `seconds`).
export function waitForFrame(page, frame, seconds = 60) {
  return retried(() => page.waitForFunction(
      (n) => window.ormenPage && window.ormenPage.frames >= n,
      {timeout: seconds * 1000, polling: 5}, frame));
}

// Waits until the page's `condition` (a function of ormenPage) holds.
export function waitForPage(page, condition, seconds = 60, ...args) {
  return retried(() => page.waitForFunction(
      `window.ormenPage && (${condition})(window.ormenPage, ...${JSON.stringify(args)})`,
      {timeout: seconds * 1000, polling: 10}));
}

// The canvas's picture as the page shows it: {width, height, data}, RGBA
// bytes of the canvas's device pixels on the page. The game draws the
// canvas 1/k of that size where its picture made k times larger is the
// same (platform/window/window_picture.h: WholeShrink), and the browser makes
// each of its pixels k x k (image-rendering: pixelated): so here too.
export async function canvasPixels(page) {
  const {shown, url} = await retried(() => page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const shown = {width: Math.round(box.width * devicePixelRatio),
                   height: Math.round(box.height * devicePixelRatio)};
    // The canvas is handed to an OffscreenCanvas: its own picture is read
    // as an image, not through a context.
    return {shown, url: canvas.toDataURL('image/png')};
  }));
  const picture = decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
  const factor = shown.width / picture.width;
  if (factor > 1 && Number.isInteger(factor) && shown.height === picture.height * factor)
    return scaleUp(picture, factor);
  return picture;
}

// Holds the page's game at the end of `frame` and reads the picture once
// that frame is drawn (two animation frames on); the game stands until
// holdAt changes.
export async function pictureAt(page, frame) {
  await hooks(page);
  await retried(() => page.evaluate((f) => { window.ormenPage.holdAt = f; }, frame));
  await waitForPage(page, (p, f) => p.held === f, 60, frame);
  await retried(() => page.evaluate(
      () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))));
  return canvasPixels(page);
}

// A file of the page's file system as a Buffer; null when there is none.
export async function pageFile(page, path) {
  await hooks(page);
  const bytes = await retried(() => page.evaluate((p) => {
    const fs = window.Module.FS;
    return fs.analyzePath(p).exists ? Array.from(fs.readFile(p)) : null;
  }, path));
  return bytes && Buffer.from(bytes);
}

// Presses a key in the canvas (puppeteer's names: 'Enter', 'ArrowUp', 's').
export async function press(page, key) {
  await retried(() => page.focus('#screen'));
  await retried(() => page.keyboard.press(key));
}
