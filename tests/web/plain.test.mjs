// The page opened plainly, as a player opens it (no test parameter): it
// makes no global of its own (no window.ormenPage, no window.Module, no
// factory), and the game still starts and answers the keys.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {launchBrowser} from './support/browser.mjs';
import {canvasPixels, press, retried} from './support/game_page.mjs';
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

// The names of `page`'s window's own properties, but for the bindings
// puppeteer itself puts in.
const kPuppeteers = /^(puppeteer_|__ariaQuerySelector)/;
const windowNames = async (page) =>
  (await retried(() => page.evaluate(() => Object.getOwnPropertyNames(window)))).filter(
    (name) => !kPuppeteers.test(name));

test('the page opened plainly makes no global, and the game plays', async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    // What a page of the same origin has without any script: the browser's
    // own (an empty page, answered in the browser).
    await page.setRequestInterception(true);
    const blank = (request) =>
      request.url().endsWith('/blank.html')
        ? request.respond({status: 200, contentType: 'text/html', body: '<!doctype html><p>'})
        : request.continue();
    page.on('request', blank);
    await retried(() => page.goto(server.url + 'blank.html', {waitUntil: 'load'}));
    page.off('request', blank);
    await page.setRequestInterception(false);
    const browsers = new Set(await windowNames(page));
    assert.ok(browsers.has('document') && browsers.size > 100, 'the browser\'s names are read');

    await retried(() => page.goto(server.url + '?scale=1', {waitUntil: 'load'}));
    // The game has drawn its first picture: the canvas has the game's size.
    await retried(() => page.waitForFunction(() => {
      const canvas = document.getElementById('screen');
      return canvas.width === 640 && canvas.height === 480;
    }, {timeout: 60000, polling: 50}));
    const own = (await windowNames(page)).filter((name) => !browsers.has(name));
    assert.deepEqual(own, [], 'the page\'s own globals');
    for (const name of ['ormenPage', 'Module', 'createOrmen']) {
      assert.equal(await page.evaluate((n) => n in window, name), false, name);
    }

    // The game answers: Enter leaves the title show for the main menu
    // (640x480 after the show's 320x200 picture scaled), and the picture
    // changes with the keys.
    const first = await canvasPixels(page);
    for (let i = 0; i < 3; i++) {
      await press(page, 'Enter');
      await new Promise((r) => setTimeout(r, 700));
    }
    const later = await canvasPixels(page);
    assert.ok(!first.data.equals(later.data), 'the picture changed with the keys');
    assert.ok(later.data.some((byte, i) => i % 4 !== 3 && byte !== 0), 'something is drawn');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
