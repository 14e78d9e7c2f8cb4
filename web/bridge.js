// What the game's backend (platform/web/web_backend.js) reaches as
// Module.ormenPage: the page's events queued for the game, and the calls the
// game makes into the page, each put in by the module whose job it is
// (canvas.js: show, frame, terminal, toggleFullscreen; input.js: typing;
// sound.js: sound; main.js: ended; world.js: nameEntered). The game's
// Emscripten module itself is `game` once the page has made it.

export const page = {
  events: [], // for the game, one a line (platform/web/page_events.h)
  frames: 0, // the game's frames counted so far
  mode: 0, // the game's screen: 0 text, 1 640x480, 2 320x200
  firstShownAt: 0, // performance.now() of the first frame drawn
  drawn: 0, // pictures put on the canvas
  running: '', // 'game', 'watch' or '' between runs
  lastEnd: null, // how the run ended, as the game tells it: {status, message}
  lastRun: null, // the last run: {kind, status, message}
  terminalLines: [],
  soundsPlayed: 0,
  mostSoundsAtOnce: 0, // the most sounds that played together
  held: -1, // the frame the game stands at now (test_hooks.js holds it)
  language: 'sv', // the page's language now
  syncsHeld: false, // the game's flushes held until the first picture (storage.js)
  syncHeld: false, // a flush came while they were held
  // Whether the game stands at the end of `frame`: never, but for tests.
  hold: () => false,
  // The name a new highscore's entry took (world.js offers the game under it).
  nameEntered: () => {},
};

export let game = null;

export function setGame(module) {
  game = module;
}

export function queue(line) {
  page.events.push(line);
}

// Events that must reach the game now, not at its next frame (the page
// may not run again): its frame wait ends at once.
export function wakeGame() {
  if (game && game.ormenWake) game.ormenWake();
}
