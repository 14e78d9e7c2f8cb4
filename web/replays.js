// The kept games panel: the replays in the play directory, each to download
// or watch, and a replay file opened from the player's disk to watch.
import {game} from './bridge.js';
import {canvas} from './canvas.js';
import {say, tell} from './notice.js';
import {fs, holding, kReplayDir} from './storage.js';
import {words} from './words.js';

const kWatchFile = '/tmp/watch.txt'; // a replay opened to be watched

const replayPanel = document.getElementById('replays');
const replayList = document.getElementById('replay-list');

// Watches the replay at a path (main.js gives it: a run of the game).
let watchReplay = () => {};
export function onWatch(watch) {
  watchReplay = watch;
}

export function hideReplays() {
  replayPanel.hidden = true;
}

export function replayNames() {
  try {
    return fs
      .readdir(kReplayDir)
      .filter((name) => /^[^.].*\.txt$/.test(name))
      .sort()
      .reverse();
  } catch (error) {
    return [];
  }
}

function download(name) {
  const bytes = fs.readFile(kReplayDir + '/' + name);
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

export function listReplays() {
  if (!fs) return;
  replayList.textContent = '';
  for (const name of replayNames()) {
    const item = document.createElement('li');
    const label = document.createElement('span');
    label.textContent = name;
    const save = document.createElement('button');
    save.type = 'button';
    save.textContent = words().download;
    save.addEventListener('click', () => download(name));
    const show = document.createElement('button');
    show.type = 'button';
    show.textContent = words().watch;
    show.addEventListener('click', () => watchReplay(kReplayDir + '/' + name));
    item.append(label, save, show);
    replayList.appendChild(item);
  }
}

document.getElementById('replays-button').addEventListener('click', () => {
  listReplays();
  replayPanel.hidden = !replayPanel.hidden;
});
document.getElementById('replays-close').addEventListener('click', () => {
  replayPanel.hidden = true;
  canvas.focus();
});
document.getElementById('open-replay').addEventListener('change', async (event) => {
  const file = event.target.files[0];
  event.target.value = '';
  if (!file || !holding) return;
  // A file larger than the game reads as a replay is refused by its size,
  // before a byte of it comes into the page's memory.
  const largest = game._ormen_web_largest_replay();
  if (file.size > largest) {
    tell(() => say(words().tooLarge(file.size, largest), words().close, () => canvas.focus()));
    return;
  }
  fs.writeFile(kWatchFile, new Uint8Array(await file.arrayBuffer()));
  watchReplay(kWatchFile);
});
