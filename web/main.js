// The page around the game: starts it. The game itself (ormen.js,
// ormen.wasm, made here by its factory createOrmen) draws, paces and
// decides; it reaches the page through Module.ormenPage (bridge.js,
// platform/web/web_backend.js). Each of the page's modules has one job:
//   params.js     the address's parameters
//   bridge.js     the page object the game calls, the events queued for it
//   words.js      the page's words in every language, T()
//   language.js   the words put on the page, the language button
//   notice.js     the layer of messages over the game
//   canvas.js     the picture, the canvas's size, fullscreen
//   input.js      keys, touches, focus, typing
//   sound.js      the game's sounds
//   storage.js    the browser's storage, the one-tab lock
//   replays.js    the kept games panel: download, watch, open a file
//   world.js      the world table panel, the offer to send, ?watch=ID
//   send_queue.js the games to send, kept until the server answers
//   app_worker.js the service worker's registration (sw.js: the page offline)
//   test_hooks.js what tests and scripts reach (loaded only for them)
// and this one: the game's factory called, the runs of the game.
import createOrmen from './ormen.js';
import {game, page, queue, setGame, wakeGame} from './bridge.js';
import {canvas, clearTerminal, placeCanvas} from './canvas.js';
import './input.js';
import {onSwitch, showWords, takePreferred} from './language.js';
import {escapeHtml, hideNotice, say, tell} from './notice.js';
import {fixedTime, search, testing} from './params.js';
import {hideReplays, listReplays, onWatch} from './replays.js';
import {registerWorker} from './app_worker.js';
import {holding, openStorage} from './storage.js';
import {language, words} from './words.js';
import {startWorld} from './world.js';

const kTitle = document.title;
const kReplayTitle = 'Ormen - replay';

let restartNext = false; // the game to start again, in another language, once it has ended
let watchNext = null; // a replay to watch once the game has ended

page.ended = function (status, message) {
  page.lastEnd = {status, message};
};

// `pastTitle`: the game starts at its main menu, without the title show
// (back from a kept game watched).
async function run(kind, path, pastTitle = false) {
  page.running = kind;
  document.title = kind === 'watch' ? kReplayTitle : kTitle;
  page.lastEnd = null;
  clearTerminal();
  // What came between runs is no run's; the canvas's size is this run's.
  page.events.length = 0;
  placeCanvas(true);
  canvas.focus();
  const status =
    kind === 'watch'
      ? await game.ccall('ormen_web_watch', 'number', ['string', 'string'], [path, language], {
          async: true,
        })
      : await game.ccall(
          'ormen_web_play',
          'number',
          ['number', 'number', 'string'],
          [fixedTime, pastTitle ? 0 : 1, language],
          {async: true},
        );
  page.running = '';
  const end = page.lastEnd || {status, message: ''};
  page.lastRun = {kind, status: end.status, message: end.message};
  listReplays();
  if (watchNext) {
    const next = watchNext;
    watchNext = null;
    return run('watch', next);
  }
  // A watch ended (its end, or the watcher's Esc) goes back to the game,
  // and so does a game ended for another language, at its main menu.
  if (kind === 'watch' || restartNext) {
    restartNext = false;
    return run('game', null, true);
  }
  const text = end.message ? escapeHtml(end.message) + '<br>' : '';
  tell(() =>
    say(text + (end.status === 0 ? words().ended : words().stopped), words().playAgain, () =>
      run('game'),
    ),
  );
}

// Watches a replay: the game in play ends first, as a closed window ends
// it (its settings kept, a game in play kept as a cut replay).
function watch(path) {
  // A tab waiting for another to close runs nothing: a run writes the
  // play directory, which the other tab owns.
  if (!holding) return;
  hideReplays();
  if (page.running) {
    watchNext = path;
    queue('q');
    wakeGame();
  } else {
    hideNotice();
    run('watch', path);
  }
}
onWatch(watch);

// The other language: the game in play (or the replay watched) ended as a
// closed window ends it and started again in it, at its main menu. That run
// keeps the choice in the game's preferences, and it wins over the address
// from now on.
onSwitch(() => {
  if (holding && page.running) {
    restartNext = true;
    queue('q');
    wakeGame();
  }
});
showWords();

// --- Start

async function start() {
  await openStorage(game.FS);
  takePreferred(game.ccall('ormen_web_preferred_language', 'string', [], []));
  placeCanvas();
  // The page's later modules start here, the storage held, each one
  // of its own: world.js (the world table panel, which starts send_queue.js's
  // sending) and app_worker.js (the service worker's registration). An
  // entry named by ?watch=ID is watched first, then the game starts; else
  // the game starts at once, the world table coming when the server answers.
  const world = startWorld(watch);
  registerWorker();
  const first = search.has('watch') ? await world : null;
  if (first) run('watch', first);
  else run('game');
}

const module = {
  ormenPage: page,
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onAbort: (reason) => {
    page.running = '';
    page.aborted = String(reason);
    tell(() => say(words().aborted + escapeHtml(String(reason))));
  },
};
setGame(module);
// The test hooks, when asked for, are in place before the game starts.
const hooks = testing
  ? import('./test_hooks.js').then((hooks) => hooks.install(module, watch))
  : Promise.resolve();
// The factory's promise fails only when the game aborts, which onAbort tells.
hooks
  .then(() => createOrmen(module))
  .then(
    () =>
      start().catch((error) => tell(() => say(words().cannotStart + escapeHtml(String(error))))),
    () => {},
  );
