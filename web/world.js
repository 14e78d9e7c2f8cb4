// The world table, present only where the page is served by an
// ormen-server (it answers /api/): the panel of the best games of each
// Difficulty, each to watch; the offer to send a game the game has just
// kept (or a replay file, a desktop game's); the server's answers; and
// ?watch=ID, the page opened on an entry. Every text is put in as text.
import {game, page} from './bridge.js';
import {canvas} from './canvas.js';
import {search} from './params.js';
import {replayNames} from './replays.js';
import {enqueue, mine, onAnswer, release, startSending} from './send_queue.js';
import {fs, holding, kReplayDir} from './storage.js';
import {words} from './words.js';

const kTables = ['latt', 'mellan', 'svar', 'extrem']; // the game's order
const kRows = 10;
const kWatchFile = '/tmp/world.txt';
const kNameKey = 'ormen-world-name';
const kAutoKey = 'ormen-world-auto';
const kNameBytes = 64; // a name by the game's rules: 16 letters, 2 bytes at most each

const $ = (id) => document.getElementById(id);
const panel = $('world');
const offer = $('send');
const nameField = $('send-name');
const answer = $('send-answer');

let present = false;
let table = 0;
let offset = 0;
let known = null; // the kept replays' names seen so far
let offered = null; // the text of the kept game offered now
// The kept game that waits for the name the game asks for: its text to
// offer, or its key in the queue (sent without asking).
let naming = null;
let lastAnswer = null; // draws the answer shown again (another language)
let watchReplay = () => {};

// The name as the game's own name entry takes it (the wasm's rules, the
// server's too), or '' when the entry would not take it.
function nameByRules(name) {
  // The export itself, not ccall: the game is inside a run, at its wait,
  // where ccall would hand back a promise.
  const size = game.lengthBytesUTF8(name) + 1;
  const given = game._malloc(size);
  const out = game._malloc(kNameBytes);
  try {
    game.stringToUTF8(name, given, size);
    return game._ormen_web_table_name(given, out, kNameBytes) > 0 ? game.UTF8ToString(out) : '';
  } finally {
    game._free(out);
    game._free(given);
  }
}

const watchLink = (id) => location.origin + location.pathname + '?watch=' + encodeURIComponent(id);

function element(tag, text, className) {
  const made = document.createElement(tag);
  if (text !== undefined) made.textContent = text;
  if (className) made.className = className;
  return made;
}

function tableName(code) {
  return words().difficulties[Math.max(0, kTables.indexOf(code))];
}

// The server's words for a game it refused.
function reasons(status, body) {
  if (body && Array.isArray(body.reasons)) return body.reasons.join('; ');
  if (body && body.error) return String(body.error);
  return 'HTTP ' + status;
}

function showAnswer(render) {
  lastAnswer = render;
  answer.textContent = '';
  render();
  offer.hidden = false;
}

function answered(game, result) {
  showAnswer(() => {
    const w = words();
    if (result.later) {
      answer.append(w.sentLater);
      return;
    }
    const body = result.body;
    if (result.status === 200 || result.status === 201) {
      answer.append(w.rank(body.rank, tableName(body.table)) + ' ');
      const link = element('a', w.link);
      link.href = watchLink(body.id);
      answer.append(link);
    } else {
      answer.append(w.refused + reasons(result.status, body));
    }
  });
  if (result.body && kTables.includes(result.body.table)) {
    table = kTables.indexOf(result.body.table); // the panel opens on the table of the game sent
    offset = 0;
  }
  if (!result.later && !panel.hidden) showTable();
}

// The name games are sent with from now on, the panel's field too. Throws
// when the storage cannot keep it.
function rememberName(name) {
  localStorage.setItem(kNameKey, name);
  $('world-name').value = name;
}

// Queues a game to send with `name`, held to the game's rules (held back
// for its name, with `held`): its key, or null with the reason shown.
function queueGame(text, name, held = false) {
  const kept = nameByRules(name);
  if (!kept) {
    showAnswer(() => answer.append(words().badName));
    return null;
  }
  try {
    rememberName(kept);
    return enqueue(text, kept, held);
  } catch (error) {
    // The browser's storage full or refused: nothing is sent that is not kept.
    showAnswer(() => answer.append(String(error)));
    return null;
  }
}

function showOffer(text, name) {
  offered = text;
  nameField.value = name;
  answer.textContent = '';
  lastAnswer = null;
  $('send-form').hidden = false;
  offer.hidden = false;
}

// A game the game has just kept: offered, or sent at once when the player
// asked for that and has a name. A game that entered the local table waits
// for the name the game asks for next (nameEntered); sent without asking,
// it waits in the queue, so that a tab closed meanwhile loses nothing.
function kept(name) {
  let text;
  try {
    text = fs.readFile(kReplayDir + '/' + name, {encoding: 'utf8'});
  } catch (error) {
    return;
  }
  if (/^cut yes$/m.test(text)) return; // a game ended in its middle: no table takes it
  const asksName = /^table yes$/m.test(text);
  const remembered = localStorage.getItem(kNameKey) || '';
  naming = null;
  const rememberedByRules = nameByRules(remembered);
  if (localStorage.getItem(kAutoKey) === '1' && rememberedByRules) {
    const key = queueGame(text, rememberedByRules, asksName);
    if (asksName && key) naming = {key, name: rememberedByRules};
    return;
  }
  if (asksName) naming = {text};
  else showOffer(text, remembered);
}

// The name the game's highscore entry took: the game just kept is offered
// or sent under it.
function nameEntered(name) {
  look(); // the game kept before its name entry: seen now if not yet
  const waiting = naming;
  naming = null;
  if (!waiting) return;
  const entered = nameByRules(name);
  if (waiting.text) {
    showOffer(waiting.text, entered || localStorage.getItem(kNameKey) || '');
    return;
  }
  try {
    if (entered) rememberName(entered);
    release(waiting.key, entered || waiting.name);
  } catch (error) {
    showAnswer(() => answer.append(String(error)));
  }
}

// The play directory's replays looked at each second: a new one is a game
// just kept.
function look() {
  if (!fs || !holding) return;
  const names = replayNames();
  if (known && page.running === 'game') for (const name of names) if (!known.has(name)) kept(name);
  known = new Set(names);
}

let reads = 0; // the table reads begun: only the last one's answer is shown

async function showTable() {
  const read = ++reads;
  const rows = $('world-rows');
  const status = $('world-status');
  const tabs = $('world-tabs').children;
  for (let i = 0; i < tabs.length; i++) tabs[i].className = i === table ? 'chosen' : '';
  let entries, copy;
  try {
    // Asked again each time (a 304 when it is the same): a game just sent
    // is in it at once.
    const response = await fetch(
      '/api/tables/' + kTables[table] + '?limit=' + kRows + '&offset=' + offset,
      {cache: 'no-cache'},
    );
    if (!response.ok) throw new Error('HTTP ' + response.status);
    // The service worker's last copy, the network cut: shown as such.
    copy = response.headers.get('X-Ormen-Offline') === '1';
    entries = (await response.json()).entries;
  } catch (error) {
    if (read === reads) status.textContent = words().noAnswer;
    return;
  }
  if (read !== reads) return; // another table or page asked for since
  const own = mine();
  rows.textContent = '';
  entries.forEach((entry, i) => {
    const row = element('tr', undefined, own.includes(entry.id) ? 'mine' : '');
    // The rank is the entry's link (?watch=ID).
    const rank = element('td');
    const link = element('a', String(offset + i + 1));
    link.href = watchLink(entry.id);
    link.title = row.className ? words().mine : words().link;
    rank.append(link);
    const watch = element('button', words().watch);
    watch.type = 'button';
    watch.addEventListener('click', () =>
      watchEntry(entry.id).then(
        (path) => {
          panel.hidden = true;
          watchReplay(path);
        },
        () => {},
      ),
    );
    const actions = element('td');
    actions.append(watch);
    row.append(
      rank,
      element('td', entry.name, 'name'),
      element('td', String(entry.score)),
      element('td', String(entry.stage)),
      element('td', String(entry.date).slice(0, 10)),
      actions,
    );
    rows.appendChild(row);
  });
  status.textContent = [copy ? words().offlineCopy : '', entries.length ? '' : words().noGames]
    .join(' ')
    .trim();
  $('world-back').disabled = offset === 0;
  $('world-next').disabled = entries.length < kRows;
}

// Fetches an entry's replay into the page's memory: the path to watch.
async function watchEntry(id) {
  const response = await fetch('/api/games/' + encodeURIComponent(id));
  if (!response.ok) {
    $('world-status').textContent = words().noAnswer;
    throw new Error('HTTP ' + response.status);
  }
  fs.writeFile(kWatchFile, new Uint8Array(await response.arrayBuffer()));
  return kWatchFile;
}

// The panel's and the offer's words in the page's language now.
export function showWorldWords() {
  const w = words();
  const put = (id, text) => {
    $(id).textContent = text;
  };
  put('world-button', w.world);
  $('world-button').title = w.worldTitle;
  put('world-heading', w.worldHeading);
  put('world-auto-label', w.auto);
  put('world-file-label', w.sendFile);
  put('world-name-label', w.name);
  put('world-close', w.close);
  put('world-back', w.earlier);
  put('world-next', w.later);
  put('send-text', w.send);
  put('send-button', w.sendButton);
  put('send-close', w.close);
  const heads = $('world-head').children;
  w.columns.forEach((text, i) => {
    heads[i].textContent = text;
  });
  const tabs = $('world-tabs').children;
  for (let i = 0; i < tabs.length; i++) tabs[i].textContent = w.difficulties[i];
  if (lastAnswer) showAnswer(lastAnswer);
  if (present && !panel.hidden) showTable();
}

// Finds whether the page is served by a world table and, when it is, puts
// the panel in and starts the sending; `watch(path)` watches a replay.
// Resolves to the path of the entry ?watch=ID names, fetched, or null.
export async function startWorld(watch) {
  watchReplay = watch;
  try {
    const response = await fetch('/api/');
    const about = response.ok && (await response.json());
    present = about && about.service === 'ormen-server';
  } catch (error) {
    present = false;
  }
  if (!present) return null;
  kTables.forEach((code, i) => {
    const tab = element('button');
    tab.type = 'button';
    tab.addEventListener('click', () => {
      table = i;
      offset = 0;
      showTable();
    });
    $('world-tabs').appendChild(tab);
  });
  showWorldWords();
  $('world-button').hidden = false;
  $('world-button').addEventListener('click', () => {
    $('replays').hidden = true;
    panel.hidden = !panel.hidden;
    if (!panel.hidden) showTable();
  });
  $('world-close').addEventListener('click', () => {
    panel.hidden = true;
    canvas.focus();
  });
  $('world-back').addEventListener('click', () => {
    offset = Math.max(0, offset - kRows);
    showTable();
  });
  $('world-next').addEventListener('click', () => {
    offset += kRows;
    showTable();
  });
  const auto = $('world-auto');
  auto.checked = localStorage.getItem(kAutoKey) === '1';
  auto.addEventListener('change', () => localStorage.setItem(kAutoKey, auto.checked ? '1' : '0'));
  const panelName = $('world-name');
  panelName.value = localStorage.getItem(kNameKey) || '';
  // The name the games are sent with, by the setting too.
  panelName.addEventListener('change', () => {
    const kept = nameByRules(panelName.value);
    if (kept) localStorage.setItem(kNameKey, kept);
  });
  $('world-file').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (!file) return;
    if (file.size > game._ormen_web_largest_replay()) {
      showAnswer(() =>
        answer.append(words().tooLarge(file.size, game._ormen_web_largest_replay())),
      );
      return;
    }
    $('send-form').hidden = true;
    queueGame(await file.text(), panelName.value);
  });
  $('send-button').addEventListener('click', () => {
    if (offered && queueGame(offered, nameField.value)) {
      offered = null;
      $('send-form').hidden = true;
    }
    canvas.focus();
  });
  $('send-close').addEventListener('click', () => {
    offered = null;
    offer.hidden = true;
    canvas.focus();
  });
  onAnswer(answered);
  // Told from inside the game's frame: taken once the game waits again.
  page.nameEntered = (name) => setTimeout(() => nameEntered(name), 0);
  look();
  setInterval(look, 1000);
  startSending();
  return search.has('watch') ? watchEntry(search.get('watch')).catch(() => null) : null;
}
