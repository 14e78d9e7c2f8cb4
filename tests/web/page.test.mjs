// The page as the player's session: a hidden tab pauses play and keeps the
// settings, a second tab waits for the first, the storage outlives a killed
// browser, a save the storage refuses or never answers stops the game as a
// failed fsync does, and a damaged file in it shows the game's own message.
import assert from 'node:assert/strict';
import {mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {launchBrowser} from './support/browser.mjs';
import {openGame, pageFile, pictureAt, press, retried, waitForFrame, waitForPage} from './support/game_page.mjs';
import {fixtureDir, runHeadless, scratch, verifyReplay} from './support/native.mjs';
import {servePage} from './support/page_server.mjs';
import {firstDifference, readPng} from './support/png.mjs';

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

// The page's game started and ended as a closed window ends it, so that
// the storage is the test's to change.
async function endedGame(page) {
  await waitForFrame(page, 5);
  await page.evaluate(() => window.ormenPage.end());
  await waitForPage(page, (p) => p.running === '' && p.lastRun !== null, 30);
}

const visibility = (page) => page.evaluate(() => document.visibilityState);

test('a hidden tab pauses play and keeps the settings; back, no frames come in a burst',
     async () => {
  const server = await servePage();
  const page = await openGame(browser, server.url, {query: '?time=43200&scale=1'});
  let other = null;
  try {
    await page.evaluate(() => {
      window.ormenPage.keyAt(720, 'KeyS', 's');
      window.ormenPage.keyAt(800, 'Space', ' ');
    });
    await waitForFrame(page, 830);
    // The game makes its files empty at the start; the settings come at the end.
    assert.equal(await readText(page, '/ormen/play/namn.dat'), '', 'no settings saved yet');
    // Another tab in front hides this one.
    other = await browser.newPage();
    await other.bringToFront();
    await waitForPage(page, () => document.visibilityState === 'hidden', 10);
    await waitForPage(
        page, () => window.Module.FS.readFile('/ormen/play/namn.dat', {encoding: 'utf8'}) !== '', 10);
    await new Promise((r) => setTimeout(r, 1500));
    await page.bringToFront();
    assert.equal(await visibility(page), 'visible');
    const back = await page.evaluate(() => performance.now());
    // Paused: the game goes on with a key, as after a lost focus.
    await page.evaluate(() => {
      window.ormenPage.keyAt(window.ormenPage.frames + 30, 'Space', ' ');
    });
    await waitForPage(page, (p, since) => p.frameTimes.filter((t) => t > since).length >= 30, 10,
                      back);
    const times = await page.evaluate(() => window.ormenPage.frameTimes);
    const after = times.filter((t) => t > back).slice(0, 30);
    const periods = after.slice(1).map((t, i) => t - after[i]);
    // At 60 frames a second each of the first 30 frames back comes about
    // 16.7 ms after the last: none run back to back to catch up, and the 30
    // take no less than 34 would in half a second.
    const span = after[29] - after[0];
    assert.ok(span >= 29 * 500 / 34, `the first 30 frames back in ${span.toFixed(1)} ms`);
    assert.ok(periods.filter((p) => p < 8).length <= 1, `periods ${periods.join(' ')}`);
    // The snake goes straight on into the wall; the replay keeps the focus
    // loss and verifies on the desktop.
    await waitForPage(page, (p) => p.replayNames().length === 1, 60);
    const name = (await page.evaluate(() => window.ormenPage.replayNames()))[0];
    const replay = await readText(page, '/ormen/play/replays/' + name);
    assert.match(replay, /^focus \d+$/m);
    const verified = verifyReplay(work.dir, replay);
    assert.equal(verified.status, 0, verified.output);
  } finally {
    await other?.close();
    await page.close();
    await server.close();
  }
});

const kWaitingReplay = 'extrem-stages-1-to-8-frame.txt';

test('a second tab of the page waits until the first is closed', async () => {
  const server = await servePage();
  const first = await openGame(browser, server.url, {query: '?scale=1'});
  const second = await openGame(browser, server.url, {query: '?scale=1'});
  try {
    await waitForFrame(first, 60);
    await waitForPage(second, () => !document.getElementById('notice').hidden, 10);
    assert.match(await second.$eval('#notice', (n) => n.textContent), /en annan flik/);
    assert.equal(await second.evaluate(() => window.ormenPage.running), '');
    // A replay opened in the waiting tab is not watched there: a run would
    // write the play directory the first tab owns.
    await second.click('#replays-button');
    await (await second.$('#open-replay')).uploadFile(join(fixtureDir, kWaitingReplay));
    await first.bringToFront();  // its frames at their pace, the measure of the wait
    const at = await first.evaluate(() => window.ormenPage.frames);
    await waitForFrame(first, at + 60);
    assert.deepEqual(await second.evaluate(() => [window.ormenPage.running, window.ormenPage.frames]),
                     ['', 0]);
    await first.close();
    await waitForPage(second, (p) => p.running === 'game' && p.frames > 10, 30);
    assert.equal(await second.$eval('#notice', (n) => n.hidden), true);
  } finally {
    if (!first.isClosed()) await first.close();
    await second.close();
    await server.close();
  }
});

test('over plain http, without Web Locks, a second tab waits for a closed or killed first', async () => {
  // A name other than 127.0.0.1 and localhost, which the browser takes as
  // secure: the page over plain http there has no Web Locks.
  const own = await launchBrowser(['--host-resolver-rules=MAP ormen.test 127.0.0.1']);
  const server = await servePage();
  const url = server.url.replace('127.0.0.1', 'ormen.test');
  try {
    const first = await openGame(own, url, {query: '?time=43200&scale=1'});
    assert.deepEqual(await first.evaluate(() => [window.isSecureContext, 'locks' in navigator]),
                     [false, false]);
    await waitForPage(first, (p) => p.running === 'game');
    const second = await openGame(own, url, {query: '?scale=1'});
    await waitForPage(second, () => !document.getElementById('notice').hidden, 30);
    assert.match(await second.$eval('#notice', (n) => n.textContent), /en annan flik/);
    // The first plays a game of no points to its replay while the second waits.
    await first.bringToFront();
    await first.evaluate(() => {
      window.ormenPage.keyAt(720, 'KeyS', 's');
      window.ormenPage.keyAt(800, 'Space', ' ');
    });
    await waitForPage(first, (p) => p.replayNames().length === 1, 120);
    const name = (await first.evaluate(() => window.ormenPage.replayNames()))[0];
    const replay = await readText(first, '/ormen/play/replays/' + name);
    assert.deepEqual(await second.evaluate(() => [window.ormenPage.running, window.ormenPage.frames]),
                     ['', 0]);
    // Gone, the first lets the second start, on the storage as the first left it.
    await first.close();
    await waitForPage(second, (p) => p.running === 'game' && p.frames > 10, 30);
    assert.equal(await second.$eval('#notice', (n) => n.hidden), true);
    assert.deepEqual(await second.evaluate(() => window.ormenPage.replayNames()), [name]);
    assert.equal(await readText(second, '/ormen/play/replays/' + name), replay);
    // A tab killed (its renderer crashed: it says nothing as it goes) lets
    // the next start too.
    const third = await openGame(own, url, {query: '?scale=1'});
    await waitForPage(third, () => !document.getElementById('notice').hidden, 30);
    const crashed = new Promise((resolve) => second.once('error', resolve));
    // No answer comes from a crashed page: the crash itself is waited for.
    (await second.target().createCDPSession()).send('Page.crash').catch(() => {});
    await crashed;
    await waitForPage(third, (p) => p.running === 'game' && p.frames > 10, 30);
    assert.equal(await readText(third, '/ormen/play/replays/' + name), replay);
  } finally {
    await own.close();
    await server.close();
  }
});

// A game in a browser of its own profile: `play` gives it its keys and
// waits for what it saves. Once the game has gone on 30 frames from there
// (it goes on only once a save is in storage: its fsync waits for the
// browser's database) the browser is killed at once, as a crash or a power
// cut ends it, and `check` looks at the page opened again on the profile.
async function killedAndReopened(query, play, check) {
  const server = await servePage();
  const profile = mkdtempSync(join(tmpdir(), 'ormen-profile-'));
  try {
    const own = await launchBrowser([], {profile});
    const page = await openGame(own, server.url, {query});
    const saved = await play(page);
    const at = await page.evaluate(() => window.ormenPage.frames);
    await waitForFrame(page, at + 30);
    own.process().kill('SIGKILL');
    await new Promise((r) => own.process().once('exit', r));
    const again = await launchBrowser([], {profile});
    try {
      const reopened = await openGame(again, server.url, {query: '?scale=1'});
      await waitForFrame(reopened, 5);
      await check(reopened, saved);
    } finally {
      await again.close();
    }
  } finally {
    rmSync(profile, {recursive: true, force: true});
    await server.close();
  }
}

test('a highscore is in storage once saved: it outlives a killed browser', async () => {
  // The table the desktop saves for the same game (its names are stored
  // scrambled, so the file is compared whole).
  const native = join(work.dir, 'killed');
  mkdirSync(native);
  writeFileSync(join(native, 'keys.txt'), '720 s\n800 space\n1900 K\n1960 enter\n');
  const run = runHeadless(native, 9021, ['--keys', join(native, 'keys.txt'), '--frames', '2000']);
  assert.equal(run.status, 0, run.stderr);
  const expected = [...readFileSync(join(native, 'play/hi2.dat'))];
  const table = async (page) => [...((await pageFile(page, '/ormen/play/hi2.dat')) ?? [])];

  await killedAndReopened('?time=9021&scale=1', async (page) => {
    await page.evaluate(() => {
      const p = window.ormenPage;
      p.keyAt(720, 'KeyS', 's');
      p.keyAt(800, 'Space', ' ');
      p.keyAt(1900, 'KeyK', 'K');
      p.keyAt(1960, 'Enter', 'Enter');
    });
    for (let i = 0; i < 900 && (await table(page)).join() !== expected.join(); i++)
      await new Promise((r) => setTimeout(r, 100));
  }, async (page) => {
    assert.deepEqual(await table(page), expected, 'the table as saved');
  });
});

// The table the desktop saves for the game of '?time=9021' (Mellan, points
// by frame 1900) with `name` typed at the name prompt from frame 1900 and
// Enter: its names are stored scrambled, so tables are compared whole.
function tableEnteredAs(name) {
  const native = mkdtempSync(join(work.dir, 'entered-'));
  const typed = [...name].map((c, i) => `${1900 + 5 * i} ${c}\n`).join('');
  writeFileSync(join(native, 'keys.txt'), '720 s\n800 space\n' + typed + '1960 enter\n');
  const run = runHeadless(native, 9021, ['--keys', join(native, 'keys.txt'), '--frames', '2000']);
  assert.equal(run.status, 0, run.stderr);
  return [...readFileSync(join(native, 'play/hi2.dat'))];
}

const tableOf = async (page) => [...((await pageFile(page, '/ormen/play/hi2.dat')) ?? [])];

// The game of '?time=9021' at its name prompt with `name` typed from frame
// 1900, standing there (no key comes) from frame 1950 on.
async function atTheNamePrompt(page, name) {
  await page.evaluate((letters) => {
    const p = window.ormenPage;
    p.keyAt(720, 'KeyS', 's');
    p.keyAt(800, 'Space', ' ');
    [...letters].forEach((c, i) => p.keyAt(1900 + 5 * i, 'Key' + c.toUpperCase(), c));
  }, name);
  await waitForFrame(page, 1950, 90);
}

// The settings of a first run that entered `name` last (Mellan).
const settingsWith = (name) => '""\r\n'.repeat(4) + `"${name}"\r\n2\r\n`;

// Hides `page` behind a new tab of its browser, and waits until the save
// point has kept the settings; the tab in front.
async function hiddenUntilSaved(page) {
  const other = await page.browser().newPage();
  await other.bringToFront();
  await waitForPage(page, () => document.visibilityState === 'hidden', 10);
  await waitForPage(
      page, () => window.Module.FS.readFile('/ormen/play/namn.dat', {encoding: 'utf8'}) !== '', 30);
  return other;
}

test('a tab hidden at the name prompt keeps the result: it outlives a killed browser',
     async () => {
  const expected = tableEnteredAs('Ka');
  await killedAndReopened('?time=9021&scale=1', async (page) => {
    await atTheNamePrompt(page, 'Ka');
    // As a closing tab is hidden first, the last it is sure to run.
    await hiddenUntilSaved(page);
  }, async (page) => {
    assert.deepEqual(await tableOf(page), expected, 'the table as Enter saves it');
    assert.equal(await readText(page, '/ormen/play/namn.dat'), settingsWith('Ka'));
  });
});

test('hidden at the name prompt, back and Enter: one row, with the name entered', async () => {
  const kept = tableEnteredAs('Ka');
  const entered = tableEnteredAs('Kal');
  const server = await servePage();
  const page = await openGame(browser, server.url, {query: '?time=9021&scale=1'});
  let other = null;
  try {
    await atTheNamePrompt(page, 'Ka');
    other = await hiddenUntilSaved(page);
    assert.deepEqual(await tableOf(page), kept, 'the name so far is in the table');
    assert.equal(await readText(page, '/ormen/play/namn.dat'), settingsWith('Ka'));
    await page.bringToFront();
    await page.evaluate(() => {
      const p = window.ormenPage;
      p.keyAt(p.frames + 10, 'KeyL', 'l');
      p.keyAt(p.frames + 20, 'Enter', 'Enter');
    });
    for (let i = 0; i < 300 && (await tableOf(page)).join() !== entered.join(); i++)
      await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual(await tableOf(page), entered, 'the row of the name so far took the name');
    // The settings kept at the next save point have the name entered alone.
    await other.bringToFront();
    await waitForPage(page, () => document.visibilityState === 'hidden', 10);
    await waitForPage(page, (p, text) => window.Module.FS.readFile(
        '/ormen/play/namn.dat', {encoding: 'utf8'}) === text, 30, settingsWith('Kal'));
  } finally {
    await other?.close();
    await page.close();
    await server.close();
  }
});

// The game of '?time=9021' with "Ka" entered at its name prompt (Enter at
// frame 1960), "n" to the question, and Lätt chosen in the Level menu at
// frame 2200: each key at its frame, its code, its key, and its word in
// ormen-headless's key file.
const kChoices = [
  [720, 'KeyS', 's', 's'], [800, 'Space', ' ', 'space'], [1900, 'KeyK', 'K', 'K'],
  [1905, 'KeyA', 'a', 'a'], [1960, 'Enter', 'Enter', 'enter'], [2000, 'KeyN', 'n', 'n'],
  [2100, 'KeyL', 'l', 'l'], [2200, 'KeyL', 'l', 'l'],
];
const kLastChoice = 2200;
const kMenuFrame = 700;  // the main menu of the next start, standing

// The ways a page ends with no end of the game's own, each from the tab of
// `own`, a browser on `profile`; each gives the browser the page is opened
// in again (on the same storage).
const kLeavings = [
  {what: 'the page reloaded', leave: async (own, page) => {
    await retried(() => page.reload());
    return own;
  }},
  {what: 'its tab closed', leave: async (own, page) => {
    await page.close();
    return own;
  }},
  {what: 'its browser closed', leave: async (own, page, profile) => {
    await own.close();
    return launchBrowser([], {profile});
  }},
  {what: 'its browser killed', leave: async (own, page, profile) => {
    own.process().kill('SIGKILL');
    await new Promise((r) => own.process().once('exit', r));
    return launchBrowser([], {profile});
  }},
];

test('a Difficulty chosen and a name entered are kept however the page ends',
     {concurrency: kLeavings.length}, async (t) => {
  // The desktop's run of the same keys, its settings saved as they change,
  // then its next start's main menu at frame 700.
  const native = mkdtempSync(join(work.dir, 'chosen-'));
  writeFileSync(join(native, 'keys.txt'), kChoices.map(([f, , , word]) => `${f} ${word}\n`).join(''));
  const first = runHeadless(native, 9021, ['--settings-at-every-change', '--keys',
                                          join(native, 'keys.txt'), '--frames', '2300']);
  assert.equal(first.status, 0, first.stderr);
  const settings = readFileSync(join(native, 'play/namn.dat'), 'latin1');
  assert.equal(settings, '""\r\n'.repeat(4) + '"Ka"\r\n1\r\n', 'Lätt, and Ka the newest name');
  const menuShot = join(native, 'menu.png');
  const next = runHeadless(native, 9021, ['--frames', String(kMenuFrame + 1),
                                         '--screenshot-at', `${kMenuFrame}:${menuShot}`]);
  assert.equal(next.status, 0, next.stderr);
  const menu = readPng(menuShot);

  await Promise.all(kLeavings.map((leaving) => t.test(leaving.what, async () => {
    const server = await servePage();
    const profile = mkdtempSync(join(tmpdir(), 'ormen-profile-'));
    let own = null;
    try {
      own = await launchBrowser([], {profile});
      const page = await openGame(own, server.url, {query: '?time=9021&scale=1'});
      await page.evaluate((choices) => {
        for (const [frame, code, key] of choices) window.ormenPage.keyAt(frame, code, key);
      }, kChoices);
      // A few frames after the choice: the menu fades out, and the page is
      // left at once.
      await waitForFrame(page, kLastChoice + 10, 120);
      own = await leaving.leave(own, page, profile);
      const again = leaving.what === 'the page reloaded'
          ? page : await openGame(own, server.url, {query: '?time=9021&scale=1'});
      await waitForFrame(again, 5);
      assert.equal(await readText(again, '/ormen/play/namn.dat'), settings);
      // The next start reads them: its menu shows Lätt's table, as the
      // desktop's does.
      const shown = await pictureAt(again, kMenuFrame);
      assert.equal(firstDifference(menu, shown), '', 'the main menu of the next start');
    } finally {
      await own?.close();
      rmSync(profile, {recursive: true, force: true});
      await server.close();
    }
  })));
});

test('a replay is in storage once kept: it outlives a killed browser', async () => {
  // A game of no points: the replay is the last the game saves.
  await killedAndReopened('?time=43200&scale=1', async (page) => {
    await page.evaluate(() => {
      window.ormenPage.keyAt(720, 'KeyS', 's');
      window.ormenPage.keyAt(800, 'Space', ' ');
    });
    await waitForPage(page, (p) => p.replayNames().length === 1, 90);
    const name = (await page.evaluate(() => window.ormenPage.replayNames()))[0];
    return {name, text: await readText(page, '/ormen/play/replays/' + name)};
  }, async (page, {name, text}) => {
    assert.deepEqual(await page.evaluate(() => window.ormenPage.replayNames()), [name]);
    assert.equal(await readText(page, '/ormen/play/replays/' + name), text);
  });
});

// Every entry of the page's database as it is stored (the game's files and
// directories under /ormen), read in the page by a connection of its own.
function storedEntries(page) {
  return retried(() => page.evaluate(() => new Promise((resolve, reject) => {
    const opening = indexedDB.open('/ormen');
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const db = opening.result;
      const entries = {};
      const cursor = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').openCursor();
      cursor.onerror = () => reject(cursor.error);
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at) {
          db.close();
          resolve(entries);
          return;
        }
        const {mode, timestamp, contents} = at.value;
        entries[at.key] = {mode, timestamp: timestamp.getTime(), contents: contents ? Array.from(contents) : null};
        at.continue();
      };
    };
  })));
}

// Storage that will not take a save, and how it takes saves again.
const kRefusingStorage = [
  {
    what: 'the site\'s storage full (a quota of a byte)',
    refuse: ({cdp, origin}) => cdp.send('Storage.overrideQuotaForOrigin', {origin, quotaSize: 1}),
    allow: ({cdp, origin}) => cdp.send('Storage.overrideQuotaForOrigin', {origin}),
  },
  {
    // Another connection's transaction over the same files, kept going
    // with one read after another: the save's transaction never starts,
    // and the game's time limit for a flush ends it.
    what: 'the storage not answering (held by a transaction that does not end)',
    refuse: ({page}) => page.evaluate(() => new Promise((resolve, reject) => {
      const opening = indexedDB.open('/ormen');
      opening.onerror = () => reject(opening.error);
      opening.onsuccess = () => {
        const store = opening.result.transaction(['FILE_DATA'], 'readwrite').objectStore('FILE_DATA');
        window.holdStorage = true;
        const again = () => {
          if (window.holdStorage) store.get('/ormen/play').onsuccess = again;
        };
        again();
        resolve();
      };
    })),
    allow: ({page}) => page.evaluate(() => { window.holdStorage = false; }),
  },
];

for (const storage of kRefusingStorage) {
  test(`a save fails with "Device I/O error", the storage as it was: ${storage.what}`, async () => {
    const server = await servePage();
    const page = await openGame(browser, server.url, {query: '?time=9021&scale=1&hold=1950'});
    // What the game tells on its standard error (the page's console).
    const stopped = new Promise((resolve, reject) => {
      page.on('console', (m) => m.text().includes('Device I/O error') && resolve(m.text()));
      setTimeout(() => reject(new Error('the game told no "Device I/O error"')), 120000).unref();
    });
    stopped.catch(() => {});
    const cdp = await page.target().createCDPSession();
    const context = {page, cdp, origin: new URL(server.url).origin};
    try {
      // A highscore (as in the killed browser's test), its name typed; the
      // game stands before the Enter that saves it while the storage is
      // made to refuse.
      await page.evaluate(() => {
        const p = window.ormenPage;
        p.keyAt(720, 'KeyS', 's');
        p.keyAt(800, 'Space', ' ');
        p.keyAt(1900, 'KeyK', 'K');
        p.keyAt(1960, 'Enter', 'Enter');
      });
      await waitForPage(page, (p) => p.held === 1950, 90);
      const before = await storedEntries(page);
      assert.ok('/ormen/play/hi2.dat' in before, 'the table is in storage');
      await storage.refuse(context);
      await page.evaluate(() => { window.ormenPage.holdAt = -1; });
      // The game stops on the save as on a failed fsync: the message on its
      // screen until a key, then the page says it.
      assert.equal(await stopped, 'ormen: Device I/O error (hi2.dat)');
      await press(page, 'Enter');
      await waitForPage(page, (p) => p.running === '' && p.lastRun !== null, 60);
      const run = await page.evaluate(() => window.ormenPage.lastRun);
      assert.notEqual(run.status, 0);
      assert.equal(run.message, 'Device I/O error (hi2.dat)');
      assert.match(await page.$eval('#notice', (n) => n.textContent), /Device I\/O error \(hi2\.dat\)/);
      // Nothing of the failed save is stored.
      await storage.allow(context);
      assert.deepEqual(await storedEntries(page), before);
    } finally {
      await cdp.detach();
      await page.close();
      await server.close();
    }
  });
}

test('what a save cut short left in storage is gone at the next start', async () => {
  const server = await servePage();
  const page = await openGame(browser, server.url, {query: '?scale=1'});
  try {
    await endedGame(page);
    // As a tab killed in the middle of saves leaves them (every page has
    // the process id 42).
    const leftovers = ['/ormen/play/.hi2.dat.tmp-42', '/ormen/play/.namn.dat.tmp-42'];
    await page.evaluate((paths) => new Promise((resolve, reject) => {
      for (const path of paths) window.Module.FS.writeFile(path, 'half a save');
      window.Module.FS.syncfs(false, (error) => error ? reject(error) : resolve());
    }), leftovers);
    await retried(() => page.reload());
    await waitForFrame(page, 5);
    for (const path of leftovers)
      assert.equal(await page.evaluate((p) => window.Module.FS.analyzePath(p).exists, path), false,
                   path);
  } finally {
    await page.close();
    await server.close();
  }
});

test('Avsluta ends the program through its end; the page offers a new game', async () => {
  const server = await servePage();
  const page = await openGame(browser, server.url, {query: '?time=43200&scale=1'});
  try {
    await page.evaluate(() => window.ormenPage.keyAt(730, 'KeyA', 'a'));
    await waitForPage(page, (p) => p.running === '' && p.lastRun !== null, 60);
    assert.deepEqual(await page.evaluate(() => window.ormenPage.lastRun),
                     {kind: 'game', status: 0, message: ''});
    assert.notEqual(await readText(page, '/ormen/play/namn.dat'), '', 'the settings are saved');
    assert.match(await page.$eval('#notice', (n) => n.textContent), /Spela igen/);
    await page.click('#notice button');
    await waitForPage(page, (p) => p.running === 'game' && p.frames > 10, 30);
  } finally {
    await page.close();
    await server.close();
  }
});

test('a damaged settings file in storage shows the game\'s own message', async () => {
  // What the desktop says of the same file.
  const native = join(work.dir, 'damaged');
  mkdirSync(join(native, 'play'), {recursive: true});
  const damaged = '"Anna",3\r\n';
  writeFileSync(join(native, 'play/namn.dat'), damaged);
  const run = runHeadless(native, 43200, ['--frames', '100']);
  assert.notEqual(run.status, 0);
  const told = run.stderr.trim().replace(/^ormen: /, '');
  assert.ok(told.length > 0, 'the desktop tells a message');

  const server = await servePage();
  const page = await openGame(browser, server.url, {query: '?scale=1'});
  try {
    await endedGame(page);
    await page.evaluate((text) => new Promise((resolve, reject) => {
      window.Module.FS.writeFile('/ormen/play/namn.dat', text);
      window.Module.FS.syncfs(false, (error) => error ? reject(error) : resolve());
    }), damaged);
    await retried(() => page.reload());
    await waitForPage(page, (p) => p.lastRun !== null && p.lastRun.status !== 0, 30);
    const notice = await page.$eval('#notice', (n) => (n.hidden ? '' : n.textContent));
    assert.ok(notice.includes(told), `the page says "${notice}", the desktop "${told}"`);
  } finally {
    await page.close();
    await server.close();
  }
});
