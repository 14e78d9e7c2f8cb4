// The page's own words in the built page: every built-in catalogue
// (po/CODE.po) is in the page's words.js, with every word the page marks
// (po/ormen.pot's msgctxt "page..." entries) translated; and a page built
// with a throwaway third catalogue takes it with no other change, its
// language button going to each language in turn.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {mkdirSync, readdirSync, readFileSync, symlinkSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {launchBrowser} from './support/browser.mjs';
import {openGame, retried, testAddress, waitForPage} from './support/game_page.mjs';
import {scratch} from './support/native.mjs';
import {builtName, pageDir, servePage} from './support/page_server.mjs';

let browser, work;

before(async () => {
  work = scratch();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  work?.cleanup();
});

const kRepo = fileURLToPath(new URL('../..', import.meta.url));

// The page words' keys of a .po or .pot file: msgctxt, U+0004, msgid.
function pageKeys(path) {
  const keys = [];
  let context = null, id = null, field = null;
  const finish = () => {
    if (context !== null && id !== null && context.startsWith('page')) keys.push(context + '\u0004' + id);
    context = id = field = null;
  };
  for (const line of readFileSync(path, 'utf8').split('\n')) {
    const start = /^(msgctxt|msgid|msgstr) (".*")$/.exec(line);
    if (start) {
      if (start[1] === 'msgctxt' || (start[1] === 'msgid' && id !== null)) finish();
      field = start[1];
      const value = JSON.parse(start[2]);
      if (field === 'msgctxt') context = value;
      if (field === 'msgid') id = value;
    } else if (/^".*"$/.test(line) && field === 'msgid') {
      id += JSON.parse(line);
    } else if (line === '') {
      finish();
    }
  }
  finish();
  return keys.sort();
}

// The catalogues of the built page's words.js, as the module exports them.
async function builtCatalogues() {
  const script = readFileSync(join(pageDir(), builtName('words.js')), 'utf8');
  const words = await import('data:text/javascript,' + encodeURIComponent(script));
  return words.kCatalogues;
}

test('the built page has every language\'s words for every word it marks', async () => {
  const catalogues = await builtCatalogues();
  const codes = readdirSync(join(kRepo, 'po')).filter((name) => name.endsWith('.po'))
                    .map((name) => name.slice(0, -3)).sort();
  assert.deepEqual(Object.keys(catalogues).sort(), codes);
  const marked = pageKeys(join(kRepo, 'po', 'ormen.pot'));
  assert.ok(marked.length > 0, 'the template has the page\'s words');
  for (const code of codes) {
    assert.deepEqual(Object.keys(catalogues[code]).sort(), marked, code);
    for (const key of marked) assert.notEqual(catalogues[code][key], '', `${code}: ${key}`);
  }
  // The language button names each language in itself.
  assert.equal(catalogues.en?.['page\u0004Svenska'], 'English');
});

// The built page again in `dir`, its words.js made with po/*.po and xx.po: a
// copy of en.po whose language is named "Xx".
function pageWithThirdLanguage(dir) {
  const english = readFileSync(join(kRepo, 'po', 'en.po'), 'utf8');
  const xx = english.replace('msgid "Svenska"\nmsgstr "English"', 'msgid "Svenska"\nmsgstr "Xx"');
  assert.notEqual(xx, english, 'en.po names English as the page does');
  writeFileSync(join(dir, 'xx.po'), xx);
  const page = join(dir, 'page');
  mkdirSync(page);
  // In place of the built words.js, under its name (the modules import it so).
  const words = builtName('words.js');
  for (const name of readdirSync(pageDir()))
    if (!name.startsWith(words)) symlinkSync(join(pageDir(), name), join(page, name));
  const catalogues = readdirSync(join(kRepo, 'po')).filter((name) => name.endsWith('.po'))
                         .map((name) => join(kRepo, 'po', name));
  const made = spawnSync('python3', [
    join(kRepo, 'tools', 'catalogues.py'), '--page', join(kRepo, 'web', 'words.js'),
    join(page, words), join(kRepo, 'po', 'ormen.pot'), ...catalogues, join(dir, 'xx.po'),
  ], {encoding: 'utf8'});
  assert.equal(made.status, 0, made.stderr);
  return page;
}

test('a third catalogue is a third language of the page, the button going round', async () => {
  const server = await servePage(pageWithThirdLanguage(work.dir));
  const page = await openGame(browser, server.url, {query: '?scale=1'});
  try {
    const shown = () => retried(() => page.evaluate(() => ({
      page: window.ormenPage.language,
      button: document.getElementById('language').textContent,
      close: document.getElementById('replays-close').textContent,
    })));
    await waitForPage(page, (p) => p.running === 'game', 60);
    const round = [];
    for (let i = 0; i < 4; i++) {
      round.push(await shown());
      await retried(() => page.click('#language'));
    }
    assert.deepEqual(round, [
      {page: 'sv', button: 'English', close: 'Stäng'},
      {page: 'en', button: 'Xx', close: 'Close'},
      {page: 'xx', button: 'Svenska', close: 'Close'},
      {page: 'sv', button: 'English', close: 'Stäng'},
    ]);
    await retried(() => page.goto(testAddress(server.url, '?scale=1&lang=xx'), {waitUntil: 'load'}));
    await waitForPage(page, (p) => p.running === 'game', 60);
    assert.equal((await shown()).page, 'xx', '?lang=xx');
  } finally {
    await page.close();
    await server.close();
  }
});
