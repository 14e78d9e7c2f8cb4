// What tests and scripts reach of the page, loaded only with the page's
// test parameters (params.js): the page object as window.ormenPage with
// keys given at frames, the game held at a frame, the frames' times, the
// kept games and files, and the game's module as window.Module.
import {page, queue, wakeGame} from './bridge.js';
import {search} from './params.js';
import {replayNames} from './replays.js';
import {audioState} from './sound.js';
import {fs} from './storage.js';

const kFrameTimesKept = 4096;

// `game`: the game's module; `watch(path)` watches a replay.
export function install(game, watch) {
  page.frameTimes = []; // performance.now() of the last frames
  page.frameWork = []; // the game's milliseconds of work in each of them
  // The game stands at the end of this frame until it changes (?hold=FRAME
  // gives the first, before the game starts).
  page.holdAt = search.has('hold') ? Number(search.get('hold')) : -1;
  page.hold = function (frame) {
    const holding = page.holdAt === frame;
    page.held = holding ? frame : -1;
    return holding;
  };

  // Keys for a given frame: handed over in the frame wait that ends
  // frame - 1, so that the game sees them from `frame` on, as
  // ormen-headless's key files give them.
  const scheduled = [];
  const schedule = (frame, line) => {
    scheduled.push({frame, line});
    scheduled.sort((a, b) => a.frame - b.frame);
  };
  page.keyAt = (frame, code, key, flags = '') =>
    schedule(frame, 'k\t' + code + '\t' + key + '\t' + flags);
  page.textAt = (frame, text) => schedule(frame, 't\t' + text);

  const frameEnds = page.frame;
  page.frame = function (frame, mode, work) {
    while (scheduled.length > 0 && scheduled[0].frame <= frame + 1) queue(scheduled.shift().line);
    frameEnds(frame, mode, work);
    page.frameTimes.push(performance.now());
    page.frameWork.push(work);
    if (page.frameTimes.length > kFrameTimesKept) {
      page.frameTimes.splice(0, kFrameTimesKept / 2);
      page.frameWork.splice(0, kFrameTimesKept / 2);
    }
  };

  page.audioState = audioState;
  page.replayNames = replayNames;
  page.readFile = (path) => fs.readFile(path, {encoding: 'utf8'});
  page.watch = watch;
  // Ends the game as a closed window does.
  page.end = function () {
    queue('q');
    wakeGame();
  };

  window.ormenPage = page;
  window.Module = game;
}
