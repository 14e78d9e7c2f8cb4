// The games to send to the world table. Each is written to the browser's
// storage (localStorage: written at once, before the send begins, and kept
// when the tab is killed) and leaves it only when the server has kept it
// (200, 201: the same game sent twice is one entry) or refused it for good
// (a 4xx other than 429). Anything else (no network, 429, a 5xx) sends it
// again later: after 2 s, doubling to 5 min, a fifth more at random, or
// after the server's Retry-After; at the page's next start; at once when the
// browser is online again. Only the tab holding the play directory's lock
// (storage.js) starts sending, so one tab sends at a time.
//
// A game that waits for its name (the game asks for one as it enters the
// local table) is queued at once, held by this page's run, and released
// with the name when the game has it; held by a run of the page that has
// ended, it is sent with the name it was queued with.

const kQueueKey = 'ormen-world-queue';
const kMineKey = 'ormen-world-mine'; // the ids of the player's own entries
const kFirstWait = 2000;
const kLongestWait = 300000;

let answered = () => {};
let wait = kFirstWait;
let timer = 0;
let sending = false;
let started = false;
const run = Date.now() + '-' + Math.random().toString(36).slice(2); // this page's run

function read(key) {
  try {
    return JSON.parse(localStorage.getItem(key)) || [];
  } catch (error) {
    return [];
  }
}

function write(key, list) {
  localStorage.setItem(key, JSON.stringify(list));
}

export function mine() {
  return read(kMineKey);
}

// `callback(game, answer)` for each answer: {later: true} when the game
// waits to be sent again, else {status, body} (the server's JSON, or null).
export function onAnswer(callback) {
  answered = callback;
}

// Queues a game (its replay's text, the name to send with it), then sends,
// unless `held`: then it waits for release(). Returns the game's key.
// Throws when the storage cannot keep it.
export function enqueue(text, name, held = false) {
  const games = read(kQueueKey);
  const key = Date.now() + '-' + Math.random().toString(36).slice(2);
  games.push(held ? {key, text, name, held: run} : {key, text, name});
  write(kQueueKey, games);
  if (started) sendNext();
  return key;
}

// The held game `key` to be sent, with `name`. Throws when the storage
// cannot keep it.
export function release(key, name) {
  write(
    kQueueKey,
    read(kQueueKey).map((game) => (game.key === key ? {key, text: game.text, name} : game)),
  );
  if (started) sendNext();
}

export function startSending() {
  started = true;
  window.addEventListener('online', () => {
    wait = kFirstWait;
    sendNext();
  });
  sendNext();
}

async function sendNext() {
  const game = read(kQueueKey).find((waiting) => waiting.held !== run);
  if (sending || !game) return;
  clearTimeout(timer);
  sending = true;
  let status = 0;
  let body = null;
  let retryAfter = 0;
  try {
    const response = await fetch('/api/games?name=' + encodeURIComponent(game.name), {
      method: 'POST',
      headers: {'Content-Type': 'text/plain'},
      body: game.text,
    });
    status = response.status;
    retryAfter = Number(response.headers.get('Retry-After')) || 0;
    body = await response.json().catch(() => null);
  } catch (error) {
    status = 0; // no answer: offline, or the server gone
  }
  sending = false;
  const kept = status === 200 || status === 201;
  if (!kept && !(status >= 400 && status < 500 && status !== 429)) {
    const ms = retryAfter > 0 ? retryAfter * 1000 : wait * (1 + Math.random() / 5);
    wait = Math.min(wait * 2, kLongestWait);
    timer = setTimeout(sendNext, ms);
    answered(game, {later: true});
    return;
  }
  wait = kFirstWait;
  if (kept && body && body.id) {
    const ids = mine();
    if (!ids.includes(body.id)) write(kMineKey, ids.concat(body.id));
  }
  write(
    kQueueKey,
    read(kQueueKey).filter((other) => other.key !== game.key),
  );
  answered(game, {status, body});
  sendNext();
}
