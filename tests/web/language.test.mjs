// The page's language: ?lang=en in the address, the button in the bar that
// switches it, both kept in the page's preferences for the next visit, the
// page's own words in that language alone, and the game played in it.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {launchBrowser} from './support/browser.mjs';
import {openGame, pageFile, retried, testAddress, waitForFrame, waitForPage} from './support/game_page.mjs';
import {scratch, verifyReplay} from './support/native.mjs';
import {servePage} from './support/page_server.mjs';

let browser, work;

before(async () => {
  work = scratch();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  work?.cleanup();
});

const readText = async (page, path) => (await pageFile(page, path))?.toString('utf8') ?? null;

// The page's words as they show: the bar, the list's panel, the language.
const shownWords = (page) => retried(() => page.evaluate(() => {
  const text = (id) => document.getElementById(id).textContent;
  return {
    lang: document.documentElement.lang,
    page: window.ormenPage.language,
    bar: ['fullscreen', 'keyboard', 'replays-button', 'language', 'touch-note'].map(text),
    panel: ['replays-heading', 'open-replay-label', 'replays-close'].map(text),
  };
}));

const kSwedish = {
  lang: 'sv', page: 'sv',
  bar: ['Helskärm', 'Tangentbord', 'Repriser', 'English', 'Tryck för att börja, svep för att styra'],
  panel: ['Repriser', 'Öppna en repris…', 'Stäng'],
};
const kEnglish = {
  lang: 'en', page: 'en',
  bar: ['Fullscreen', 'Keyboard', 'Replays', 'Svenska', 'Tap to start, swipe to steer'],
  panel: ['Kept games', 'Watch a replay file…', 'Close'],
};

// The page's tab opened on `query` again, on the same server (the same
// storage), once its game runs.
async function visit(page, url, query) {
  await retried(() => page.goto(testAddress(url, query), {waitUntil: 'load'}));
  await waitForPage(page, (p) => p.running === 'game' && p.frames > 5, 60);
}

const replayTexts = (page) => retried(() => page.evaluate(() =>
  window.ormenPage.replayNames().map(
      (name) => window.ormenPage.readFile('/ormen/play/replays/' + name))));

test('?lang=en and the button choose the language, kept after a reload', async () => {
  const server = await servePage();
  const page = await openGame(browser, server.url, {query: '?scale=1'});
  try {
    await waitForPage(page, (p) => p.running === 'game' && p.frames > 5, 60);
    assert.deepEqual(await shownWords(page), kSwedish, 'Swedish by default');
    assert.doesNotMatch(String(await readText(page, '/ormen/preferences')), /language/,
                        'a Swedish page names no language');

    // The address asks for English: the page and its game are in English,
    // and the next visit without it too.
    await visit(page, server.url, '?time=43200&scale=1&lang=en');
    assert.deepEqual(await shownWords(page), kEnglish, '?lang=en');
    await waitForPage(page, () => /\nlanguage en\n/.test(
        window.Module.FS.readFile('/ormen/preferences', {encoding: 'utf8'})), 30);
    await visit(page, server.url, '?time=43200&scale=1');
    assert.deepEqual(await shownWords(page), kEnglish, 'kept after a reload');

    // A game begun (Enter takes the menu's first choice, Space the stage
    // banner's key) and ended by the button for Swedish: it is kept in
    // English and verifies, and the page and its game go on in Swedish.
    await retried(() => page.evaluate(() => {
      window.ormenPage.keyAt(720, 'Enter', 'Enter');
      window.ormenPage.keyAt(800, 'Space', ' ');
    }));
    await waitForFrame(page, 900);
    await retried(() => page.click('#language'));
    assert.deepEqual(await shownWords(page), kSwedish, 'the button, at once');
    await waitForPage(page, (p) => p.lastRun !== null && p.running === 'game', 60);
    const kept = await replayTexts(page);
    assert.equal(kept.length, 1, 'the game ended by the switch is kept');
    assert.match(kept[0], /\ndifficulty \d\nlanguage en\n/);
    const verified = verifyReplay(work.dir, kept[0]);
    assert.equal(verified.status, 0, verified.output);
    await waitForPage(page, () => /\nlanguage sv\n/.test(
        window.Module.FS.readFile('/ormen/preferences', {encoding: 'utf8'})), 30);
    await visit(page, server.url, '?scale=1');
    assert.deepEqual(await shownWords(page), kSwedish, 'the button\'s choice kept');
    assert.equal(await page.$eval('#notice', (n) => n.hidden), true, 'no notice');
  } finally {
    await page.close();
    await server.close();
  }
});
