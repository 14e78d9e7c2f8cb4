// The browser's storage the play directory lives in (IndexedDB, through the
// game's IDBFS), and the lock that keeps a second tab off it.
import {page} from './bridge.js';
import {hideNotice, say, tell} from './notice.js';
import {words} from './words.js';

export const kStorageRoot = '/ormen'; // the browser's storage (IndexedDB)
export const kPlayDir = kStorageRoot + '/play'; // the game's play directory in it
export const kReplayDir = kPlayDir + '/replays';
const kLockName = 'ormen-play-directory';

export let fs = null; // the game's file system, once the storage is opened
export let holding = false; // this tab holds the storage, read in after the lock

// Mounts the storage in the game's file system `files`, waits for the lock
// and reads the storage in: a tab closed just now has written its last.
export async function openStorage(files) {
  fs = files;
  fs.mkdir(kStorageRoot);
  fs.mount(fs.filesystems.IDBFS, {}, kStorageRoot);
  await takeLock();
  await syncStorage(true);
  holding = true;
  holdSyncsUntilPicture();
}

// A first visit copies the game's asset files into the storage as the
// game starts, each flushed on its own: a wait for the browser's database
// before the first picture. Those flushes (and any other before the
// picture) are held (platform/web/web_storage.js's fd_sync) and stored in
// one sync once the picture is up, all or nothing; a save later flushes
// the same way, so nothing saved can be stored without the copy.
function holdSyncsUntilPicture() {
  page.syncsHeld = true;
  const look = () => {
    // The picture up, or the game past its first frames without one (a
    // text screen), or its run ended or aborted.
    if (page.drawn === 0 && page.frames < 3 && !page.lastRun && !page.aborted) {
      requestAnimationFrame(look);
      return;
    }
    page.syncsHeld = false;
    if (!page.syncHeld) return;
    page.syncHeld = false;
    syncStorage(false).catch((error) => console.warn(String(error)));
  };
  requestAnimationFrame(look);
}

function syncStorage(populate) {
  return new Promise((resolve, reject) =>
    fs.syncfs(populate, (error) => (error ? reject(error) : resolve())),
  );
}

// One tab at a time plays in the storage: a second waits until the first
// is closed, and says so.
function takeLock() {
  if (navigator.locks) return takeWebLock();
  if (window.BroadcastChannel) return takeChannelLock();
  return Promise.resolve();
}

function sayOtherTab() {
  tell(() => say(words().otherTab));
}

function takeWebLock() {
  return new Promise((resolve) => {
    const hold = () => new Promise(() => {}); // held until the page goes
    navigator.locks.request(kLockName, {ifAvailable: true}, (lock) => {
      if (lock) {
        resolve();
        return hold();
      }
      sayOtherTab();
      navigator.locks.request(kLockName, () => {
        hideNotice();
        resolve();
        return hold();
      });
      return null;
    });
  });
}

// Without Web Locks (a page served over plain http is no secure context)
// the tabs settle it among themselves on a BroadcastChannel. A tab that
// would start claims the storage and waits a second for an answer: the
// tab that holds it answers every claim, and of two tabs claiming at once
// the one opened first answers the other. A tab closed or killed answers
// no more, so a waiting tab, claiming again each second (and at once when
// the holder says it goes), starts within two seconds of its end.
const kClaimMilliseconds = 1000;
function takeChannelLock() {
  return new Promise((resolve) => {
    const channel = new BroadcastChannel(kLockName);
    const me = {at: Date.now(), id: Math.random()};
    const before = (a, b) => a.at < b.at || (a.at === b.at && a.id < b.id);
    let state = 'claiming'; // then 'waiting' or 'holding'
    let timer = 0;
    let waited = false;
    const claim = () => {
      clearTimeout(timer);
      state = 'claiming';
      channel.postMessage({claim: me});
      timer = setTimeout(() => {
        state = 'holding';
        if (waited) hideNotice();
        // Told when the page goes, so that a waiting tab starts at once.
        window.addEventListener('pagehide', () => channel.postMessage({gone: true}));
        resolve();
      }, kClaimMilliseconds);
    };
    const wait = () => {
      clearTimeout(timer);
      state = 'waiting';
      if (!waited) sayOtherTab();
      waited = true;
      timer = setTimeout(claim, kClaimMilliseconds);
    };
    channel.onmessage = (event) => {
      const message = event.data;
      if (state === 'holding') {
        if (message.claim) channel.postMessage({held: true});
      } else if (state === 'claiming') {
        if (message.held || (message.claim && before(message.claim, me))) {
          wait();
        } else if (message.claim) {
          channel.postMessage({claim: me}); // the other tab, opened later, waits
        }
      } else if (message.gone) {
        claim();
      }
    };
    claim();
  });
}
