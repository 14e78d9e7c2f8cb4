// The world table in the page, against a real ormen-server of the native
// build (its table in SQLite in a folder of its own): a game played by keys
// sent, ranked and shown in the panel, its link watching it to the same
// picture as ormen-headless's; sent without asking, held in the queue for
// the name the game takes, a tab closed meanwhile losing nothing; a changed replay file refused with the
// verifier's words; a game played offline kept in the queue, "sent later",
// and sent once, when the network is back; a tab closed while the server
// was held losing nothing and making one entry; a 503 sent again after its
// Retry-After; names put in as text; paging; on a plain static server no
// world table at all; and the page started offline from its service worker
// showing the table's saved copy as one, its game queued and sent once.
import assert from 'node:assert/strict';
import {readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {launchBrowser} from './support/browser.mjs';
import {openGame, pageFile, pictureAt, retried, testAddress, waitForFrame, waitForPage}
  from './support/game_page.mjs';
import {fixtureDir, runHeadless, scratch} from './support/native.mjs';
import {servePage} from './support/page_server.mjs';
import {firstDifference, readPng} from './support/png.mjs';
import {cuttable, startWorldServer} from './support/world_server.mjs';

// The game of game.test.mjs: at this time of day the snake, going straight
// on at Mellan, eats its first food and meets the wall, 5 points; its name
// entered at the highscore table.
const kTime = 9021;
const kKeys = [
  [720, 'KeyS', 's'], [800, 'Space', ' '], [1900, 'KeyW', 'W'], [1900, 'KeyE', 'e'],
  [1900, 'KeyB', 'b'], [1960, 'Enter', 'Enter'], [2100, 'KeyN', 'n'],
];
// Another time of day, another game: Spela, the banner's key, and the snake
// left going until it dies.
const kOtherTime = 30000;
const kOtherKeys = [[720, 'KeyS', 's'], [800, 'Space', ' ']];
// A third, played by kOtherKeys offline.
const kOfflineTime = 50000;

let server, browser, work;

before(async () => {
  work = scratch();
  server = await startWorldServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  work?.cleanup();
});

async function api(path, init) {
  const response = await fetch(server.url + path.replace(/^\//, ''), init);
  return {status: response.status, body: await response.json().catch(() => null)};
}

const table = async (name) => (await api(`/api/tables/${name}?limit=100`)).body.entries;

function sendFile(text, name) {
  return api(`/api/games?name=${encodeURIComponent(name)}`,
             {method: 'POST', headers: {'Content-Type': 'text/plain'}, body: text});
}

// The page, once it has found the world table.
async function openWorld(query = '', options = {}) {
  const page = await openGame(browser, server.url, {query, ...options});
  await retried(() => page.waitForSelector('#world-button:not([hidden])', {timeout: 30000}));
  return page;
}

const answerText = (page) => retried(() => page.$eval('#send-answer', (e) => e.textContent));

function waitForAnswer(page, pattern, seconds = 60) {
  return retried(() => page.waitForFunction(
      (source) => new RegExp(source).test(document.getElementById('send-answer').textContent),
      {timeout: seconds * 1000, polling: 50}, pattern.source));
}

// Puts a text in a field as a player does: the field's value, then its change.
function setField(page, selector, value) {
  return retried(() => page.$eval(selector, (field, text) => {
    field.value = text;
    field.dispatchEvent(new Event('change'));
  }, value));
}

const queued = (page) => retried(() => page.evaluate(
    () => JSON.parse(localStorage.getItem('ormen-world-queue') || '[]').length));

async function playKeys(page, keys) {
  await retried(() => page.evaluate((list) => {
    for (const [frame, code, key] of list) window.ormenPage.keyAt(frame, code, key);
  }, keys));
}

test('a game played by keys is sent, ranked in the panel, and its link watches it', async () => {
  const page = await openWorld(`?time=${kTime}&scale=1`);
  try {
    await playKeys(page, kKeys);
    // Offered once the game has its name ("web", typed at the game's own
    // name entry, its first letter made a capital), the game going on to
    // its menu with the keys its own.
    await retried(() => page.waitForSelector('#send-form:not([hidden])', {timeout: 120000}));
    assert.ok(await page.evaluate(() => window.ormenPage.frames) >= 1960, 'offered after the name');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen',
                 'the game keeps the keys');
    assert.equal(await page.$eval('#send-name', (field) => field.value), 'Web');
    await waitForFrame(page, 2200, 120);
    const names = await retried(() => page.evaluate(() => window.ormenPage.replayNames()));
    assert.equal(names.length, 1);
    const kept = (await pageFile(page, '/ormen/play/replays/' + names[0])).toString('utf8');
    assert.match(kept, /^score 5$/m);
    await retried(() => page.click('#send-button'));
    await waitForAnswer(page, /Plats 1 i Mellan\./);
    const link = await retried(() => page.$eval('#send-answer a', (a) => a.href));
    const id = link.match(/\?watch=(\d+)$/)[1];

    const entries = await table('mellan');
    assert.equal(entries.length, 1);
    assert.equal(String(entries[0].id), id);
    assert.equal(entries[0].score, 5);
    assert.equal(entries[0].name, 'Web');
    // The server keeps the replay as sent.
    const stored = await (await fetch(`${server.url}api/games/${id}`)).text();
    assert.equal(stored, kept);

    // The panel opens on the game's table, its row marked as the player's.
    await retried(() => page.click('#world-button'));
    await retried(() => page.waitForSelector('#world-rows tr'));
    const rows = await retried(() => page.$$eval('#world-rows tr', (all) => all.map((row) => ({
      mine: row.className, cells: [...row.cells].slice(0, 4).map((cell) => cell.textContent),
      link: row.querySelector('a').href,
    }))));
    assert.deepEqual(rows, [{mine: 'mine', cells: ['1', entries[0].name, '5', '1'], link}]);

    // The link: the page straight into watching the game, as
    // ormen-headless --replay shows it at the game's end.
    const frames = Number(kept.match(/^frames (\d+)$/m)[1]);
    const shotFrame = frames + 120;
    const shot = join(work.dir, 'end.png');
    writeFileSync(join(work.dir, 'kept.txt'), kept);
    const run = runHeadless(work.dir, kTime, ['--replay', join(work.dir, 'kept.txt'),
                                              '--screenshot-at', `${shotFrame}:${shot}`]);
    assert.equal(run.status, 0, run.stderr);
    await retried(() => page.goto(`${link}&test&scale=1&hold=${shotFrame}`));
    await waitForPage(page, (p) => p.running === 'watch', 30);
    // "Game Over" and the score, the same; the page's "Repris" card in the
    // upper left corner (6 to 61, 6 to 29) left out: the desktop has none.
    const cornerless = (picture) => {
      for (let y = 0; y < 32; y++) picture.data.fill(0, y * 640 * 4, (y * 640 + 64) * 4);
      return picture;
    };
    assert.equal(firstDifference(cornerless(readPng(shot)),
                                 cornerless(await pictureAt(page, shotFrame))), '');
    await retried(() => page.evaluate(() => { window.ormenPage.holdAt = -1; }));
    await waitForPage(page, (p) => p.lastRun?.kind === 'watch' && p.running === 'game', 120);
    assert.equal((await page.evaluate(() => window.ormenPage.lastRun)).status, 0);
  } finally {
    await page.close();
  }
});

test('sent without asking, a game in the table waits for the game\'s name; a tab closed ' +
     'in the name entry loses nothing', async () => {
  const queue = (page) => retried(() => page.evaluate(
      () => JSON.parse(localStorage.getItem('ormen-world-queue') || '[]')));
  // The names the page sends games under, from its first script on.
  const beforePage = () => {
    const fetched = window.fetch;
    window.namesSent = [];
    window.fetch = (url, init) => {
      if (init && init.method === 'POST')
        window.namesSent.push(new URL(url, location.href).searchParams.get('name'));
      return fetched(url, init);
    };
  };
  const names = (page) => retried(() => page.evaluate(() => window.namesSent));
  const before = (await table('mellan')).length;
  // The keys of the first test (another game: played against the local
  // table that one left), held in the name entry: "web" typed, Enter not yet.
  const page = await openWorld(`?time=${kTime}&scale=1&hold=1950`, {beforePage});
  let id;
  try {
    await retried(() => page.click('#world-button'));
    await setField(page, '#world-name', 'Annat Namn');
    await retried(() => page.$eval('#world-auto', (box) => box.checked || box.click()));
    await retried(() => page.click('#world-close'));
    await playKeys(page, kKeys);
    await waitForPage(page, (p) => p.held === 1950, 120);
    await retried(() => page.waitForFunction(
        () => JSON.parse(localStorage.getItem('ormen-world-queue') || '[]').length === 1,
        {timeout: 10000}));
    const [waiting] = await queue(page);
    assert.equal(waiting.name, 'Annat Namn');
    assert.ok(waiting.held, 'held for its name');
    await new Promise((r) => setTimeout(r, 1500));
    assert.deepEqual(await names(page), [], 'nothing sent before the name');
    await retried(() => page.evaluate(() => { window.ormenPage.holdAt = -1; }));
    await waitForAnswer(page, /Plats \d+ i Mellan\./);
    assert.deepEqual(await names(page), ['Web'], 'sent once, under the name the game took');
    assert.equal(await queued(page), 0);
    id = (await retried(() => page.$eval('#send-answer a', (a) => a.href))).split('=')[1];
  } finally {
    await page.close();
  }
  let entries = await table('mellan');
  assert.equal(entries.length, before + 1);
  assert.equal(entries.find((e) => String(e.id) === id).name, 'Web');

  // The same keys again (another game again), the tab closed in the name entry: the next start
  // sends it under the name it was queued with, once.
  const closed = await openWorld(`?time=${kTime}&scale=1&hold=1950`);
  try {
    // The setting's name again (the game's name entry took "Web" for it).
    await retried(() => closed.click('#world-button'));
    assert.equal(await closed.$eval('#world-name', (field) => field.value), 'Web');
    await setField(closed, '#world-name', 'Annat Namn');
    await retried(() => closed.click('#world-close'));
    await playKeys(closed, kKeys);
    await waitForPage(closed, (p) => p.held === 1950, 120);
    await retried(() => closed.waitForFunction(
        () => JSON.parse(localStorage.getItem('ormen-world-queue') || '[]').length === 1,
        {timeout: 10000}));
  } finally {
    await closed.close();
  }
  const again = await openWorld('', {beforePage});
  try {
    await waitForAnswer(again, /Plats \d+ i Mellan\./, 60);
    assert.deepEqual(await names(again), ['Annat Namn']);
    assert.equal(await queued(again), 0);
    const other = (await retried(() => again.$eval('#send-answer a', (a) => a.href))).split('=')[1];
    entries = await table('mellan');
    assert.equal(entries.length, before + 2);
    assert.deepEqual(entries.filter((e) => String(e.id) === other).map((e) => e.name),
                     ['Annat Namn']);
    await retried(() => again.$eval('#world-auto', (box) => box.checked && box.click()));
  } finally {
    await again.close();
  }
});

test('a changed replay file sent from the panel shows the server\'s reason', async () => {
  const changed = readFileSync(join(fixtureDir, 'svar-stages-1-to-3-alt-f4.txt'), 'utf8')
      .replace(/^score 61$/m, 'score 161');
  const path = join(work.dir, 'changed.txt');
  writeFileSync(path, changed);
  const page = await openWorld();
  try {
    await retried(() => page.click('#world-button'));
    await setField(page, '#world-name', 'Ab Cd');
    await (await page.$('#world-file')).uploadFile(path);
    await waitForAnswer(page, /tog inte spelet/);
    assert.equal(await answerText(page),
                 'Världstabellen tog inte spelet: score 61, the replay says 161');
    assert.equal(await queued(page), 0, 'a refusal is final');
    assert.deepEqual(await table('svar'), []);
  } finally {
    await page.close();
  }
});

test('a game played offline is sent later, once, when the network is back', async () => {
  const page = await openWorld(`?time=${kOtherTime}&scale=1`);
  try {
    // "Send my games", with a name: sent without asking.
    await retried(() => page.click('#world-button'));
    await setField(page, '#world-name', 'Ut Ur Nät');
    await retried(() => page.$eval('#world-auto', (box) => box.checked || box.click()));
    await retried(() => page.click('#world-close'));
    await page.setOfflineMode(true);
    await playKeys(page, kOtherKeys);
    await waitForAnswer(page, /^Skickas senare\.$/, 120);
    assert.equal(await queued(page), 1);
    const before = (await table('mellan')).length;
    await page.setOfflineMode(false);
    await waitForAnswer(page, /Plats \d+ i Mellan\./, 60);
    assert.equal(await queued(page), 0);
    const id = (await retried(() => page.$eval('#send-answer a', (a) => a.href))).split('=')[1];
    const entries = await table('mellan');
    assert.equal(entries.length, before + 1);
    assert.equal(entries.filter((e) => String(e.id) === id).length, 1);
    assert.equal(entries.find((e) => String(e.id) === id).name, 'Ut Ur Nät');
  } finally {
    await page.close();
  }
});

test('a tab closed while the server is held loses nothing and makes one entry', async () => {
  const fixture = join(fixtureDir, 'extrem-esc.txt');
  const page = await openWorld();
  try {
    await retried(() => page.click('#world-button'));
    await setField(page, '#world-name', 'Kvar');
    server.pause();
    await (await page.$('#world-file')).uploadFile(fixture);
    await retried(() => page.waitForFunction(
        () => JSON.parse(localStorage.getItem('ormen-world-queue') || '[]').length === 1));
    // Given time to reach the held server, the send is cut by the tab's end.
    await new Promise((r) => setTimeout(r, 500));
  } finally {
    await page.close();
    server.resume();
  }
  const again = await openWorld();
  try {
    await waitForAnswer(again, /Plats 1 i Extrem\./, 60);
    assert.equal(await queued(again), 0);
    const entries = await table('extrem');
    assert.equal(entries.length, 1);
    assert.equal(entries[0].score, 70);
  } finally {
    await again.close();
  }
});

test('a 503 keeps the game, sent again after the server\'s Retry-After', async () => {
  const page = await openWorld();
  try {
    // The first send answered as a server with a full queue answers it.
    let posts = 0;
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (request.method() !== 'POST') return request.continue();
      posts += 1;
      if (posts > 1) return request.continue();
      return request.respond({status: 503, headers: {'Retry-After': '1'},
                              contentType: 'application/json', body: '{"error":"busy"}'});
    });
    await retried(() => page.click('#world-button'));
    await setField(page, '#world-name', 'Igen');
    await (await page.$('#world-file')).uploadFile(join(fixtureDir, 'mellan-pause-focus-self.txt'));
    await waitForAnswer(page, /^Skickas senare\.$/);
    assert.equal(await queued(page), 1);
    await waitForAnswer(page, /Plats \d+ i Mellan\./);
    assert.equal(posts, 2);
    assert.equal(await queued(page), 0);
    const entries = await table('mellan');
    assert.equal(entries.filter((e) => e.name === 'Igen' && e.score === 115).length, 1);
  } finally {
    await page.close();
  }
});

test('names are put in the panel as text, markup refused by the name rules; Visa watches', async () => {
  for (const name of ['<b>Ab</b>', 'A&B', 'Ab"Cd', 'Abcdefghijklmnopq']) {
    const sent = await sendFile(readFileSync(join(fixtureDir, 'latt-sigcont-focus-frame.txt')),
                                name);
    assert.equal(sent.status, 400, name);
  }
  const kept = await sendFile(readFileSync(join(fixtureDir, 'latt-sigcont-focus-frame.txt')),
                              'Ab Cd');
  assert.equal(kept.status, 201);
  const page = await openWorld();
  try {
    // The server's name as it is, and a table answer holding markup (which
    // no server of the game gives: the page answered here by the test), both
    // only text in the rows.
    const markup = '<img src=x onerror="window.pwned=1">&amp;';
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (!request.url().includes('/api/tables/svar')) return request.continue();
      return request.respond({status: 200, contentType: 'application/json', body: JSON.stringify({
        entries: [{id: 7, name: markup, score: 1, stage: 1, frames: 9, date: '2027-01-02',
                   table: 'svar', language: 'sv'}],
      })});
    });
    await retried(() => page.click('#world-button'));
    await retried(() => page.waitForSelector('#world-rows tr'));
    const cells = () => page.$$eval('#world-rows td.name', (all) =>
      all.map((cell) => [cell.textContent, cell.childElementCount]));
    assert.deepEqual(await cells(), [['Ab Cd', 0]]);
    await retried(() => page.click('#world-tabs button:nth-child(3)'));
    await retried(() => page.waitForFunction(
        () => document.querySelector('#world-rows td.name')?.textContent !== 'Ab Cd'));
    assert.deepEqual(await cells(), [[markup, 0]]);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#world img').length), 0);
    assert.equal(await page.evaluate(() => window.pwned), undefined);
    // Back at Lätt, the row's "Visa" watches the entry in the page's viewer.
    await retried(() => page.click('#world-tabs button:nth-child(1)'));
    await retried(() => page.waitForFunction(
        () => document.querySelector('#world-rows td.name')?.textContent === 'Ab Cd'));
    await retried(() => page.click('#world-rows button'));
    await waitForPage(page, (p) => p.running === 'watch', 30);
    assert.equal(await page.evaluate(() => document.getElementById('world').hidden), true);
    await waitForPage(page, (p) => p.lastRun?.kind === 'watch', 120);
    assert.equal((await page.evaluate(() => window.ormenPage.lastRun)).status, 0);
  } finally {
    await page.close();
  }
});

test('the panel pages through a table ten at a time, by the API\'s limit and offset', async () => {
  const page = await openWorld();
  try {
    // A table of 13 (made up here: the test answers the page's reads).
    const asked = [];
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      const url = new URL(request.url());
      if (!url.pathname.startsWith('/api/tables/')) return request.continue();
      asked.push(url.pathname + url.search);
      const offset = Number(url.searchParams.get('offset'));
      const count = Math.max(0, Math.min(Number(url.searchParams.get('limit')), 13 - offset));
      const entries = Array.from({length: count}, (_, i) => ({
        id: 100 + offset + i, name: 'Namn', score: 500 - offset - i, stage: 1, frames: 9,
        date: '2027-01-02T10:00:00Z', table: 'mellan', language: 'sv'}));
      return request.respond({status: 200, contentType: 'application/json',
                              body: JSON.stringify({entries})});
    });
    const ranks = () => retried(() => page.$$eval('#world-rows tr td:first-child',
                                                  (all) => all.map((cell) => cell.textContent)));
    await retried(() => page.click('#world-button'));
    await retried(() => page.waitForFunction(
        () => document.querySelectorAll('#world-rows tr').length === 10));
    await retried(() => page.click('#world-tabs button:nth-child(2)'));
    await retried(() => page.waitForFunction(
        () => document.querySelector('#world-tabs button:nth-child(2)').className === 'chosen'));
    await retried(() => page.waitForFunction(
        () => document.querySelectorAll('#world-rows tr').length === 10));
    assert.deepEqual(await ranks(), ['1', '2', '3', '4', '5', '6', '7', '8', '9', '10']);
    await retried(() => page.click('#world-next'));
    await retried(() => page.waitForFunction(
        () => document.querySelectorAll('#world-rows tr').length === 3));
    assert.deepEqual(await ranks(), ['11', '12', '13']);
    assert.equal(await page.$eval('#world-next', (b) => b.disabled), true);
    assert.equal(await page.$eval('#world-rows tr td:nth-child(5)', (c) => c.textContent),
                 '2027-01-02');
    await retried(() => page.click('#world-back'));
    await retried(() => page.waitForFunction(
        () => document.querySelectorAll('#world-rows tr').length === 10));
    assert.deepEqual(asked.slice(-3), [
      '/api/tables/mellan?limit=10&offset=0', '/api/tables/mellan?limit=10&offset=10',
      '/api/tables/mellan?limit=10&offset=0']);
  } finally {
    await page.close();
  }
});

test('on a plain static server there is no world table and the game plays', async () => {
  const plain = await servePage();
  const page = await openGame(browser, plain.url, {query: '?scale=1'});
  try {
    await waitForPage(page, (p) => p.frames > 120);
    const shown = await page.evaluate(() => ['world-button', 'world', 'send'].map(
        (id) => document.getElementById(id).hidden));
    assert.deepEqual(shown, [true, true, true]);
    assert.equal(await page.evaluate(() => window.ormenPage.running), 'game');
  } finally {
    await page.close();
    await plain.close();
  }
});

test('a page started offline from its worker shows saved tables, queues a game, sends it once',
     async () => {
  const sent = await sendFile(readFileSync(join(fixtureDir, 'latt-stages-1-to-4-wall.txt')),
                              'Vid Nät');
  assert.ok([200, 201].includes(sent.status), JSON.stringify(sent));
  // The page's network, to be cut: a front before the server (node's own
  // questions to the API go to the server itself).
  const front = await cuttable(server.url);
  const query = `?sw&time=${kOfflineTime}&scale=1`;
  const page = await openGame(browser, front.url, {query});
  const rows = () => retried(() => page.$$eval('#world-rows td.name', (all) =>
    all.map((cell) => cell.textContent)));
  const status = () => retried(() => page.$eval('#world-status', (e) => e.textContent));
  try {
    // The first visit: the worker keeps the page and controls it; the
    // table read through it, "send my games" set with a name.
    await retried(() => page.waitForSelector('#world-button:not([hidden])', {timeout: 30000}));
    await retried(() => page.waitForFunction(() => navigator.serviceWorker.controller,
                                             {timeout: 60000, polling: 100}));
    await retried(() => page.click('#world-button'));
    await retried(() => page.waitForFunction(async () =>
      (await (await caches.open('ormen-tables')).keys()).some((r) => r.url.includes('/latt?')),
    {timeout: 30000, polling: 100}));
    await retried(() => page.waitForSelector('#world-rows tr'));
    const online = await rows();
    assert.ok(online.includes('Vid Nät'), JSON.stringify(online));
    assert.equal(await status(), '');
    await setField(page, '#world-name', 'Bortom Nät');
    await retried(() => page.click('#world-auto'));

    front.cut(true);
    await page.setOfflineMode(true);
    const answers = [];
    page.on('response', (r) => answers.push(r));
    await retried(() => page.goto(testAddress(front.url, query), {waitUntil: 'load'}));
    await retried(() => page.waitForSelector('#world-button:not([hidden])', {timeout: 30000}));
    assert.ok(answers.length >= 10 && answers.every((r) => r.fromServiceWorker()),
              'the page came from its worker');
    await retried(() => page.click('#world-button'));
    await retried(() => page.waitForFunction(
        () => document.getElementById('world-status').textContent !== '', {timeout: 30000}));
    assert.equal(await status(), 'Sparad kopia – ingen förbindelse.');
    assert.deepEqual(await rows(), online);
    await retried(() => page.click('#world-close'));

    await playKeys(page, kOtherKeys);
    await waitForAnswer(page, /^Skickas senare\.$/, 120);
    assert.equal(await queued(page), 1);
    const mellan = () => table('mellan').then((all) => all.filter((e) => e.name === 'Bortom Nät'));
    assert.deepEqual(await mellan(), []);

    front.cut(false);
    await page.setOfflineMode(false);
    await waitForAnswer(page, /Plats \d+ i Mellan\./, 60);
    assert.equal(await queued(page), 0);
    const id = (await retried(() => page.$eval('#send-answer a', (a) => a.href))).split('=')[1];
    const entries = await mellan();
    assert.equal(entries.length, 1);
    assert.equal(String(entries[0].id), id);
  } finally {
    await page.close();
    await front.close();
  }
});
