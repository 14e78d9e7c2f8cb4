// Keys, touches, focus and typing: what the player does, queued for the
// game as events (platform/web/page_events.h).
import {page, queue, wakeGame} from './bridge.js';
import {canvas} from './canvas.js';
import {allowSound} from './sound.js';

const kSwipePixels = 24; // CSS pixels a touch moves to be a swipe

const typing = document.getElementById('typing');
const keyboard = document.getElementById('keyboard');

function flags(event) {
  let text = '';
  if (event.altKey) text += 'a';
  if (event.ctrlKey) text += 'c';
  if (event.metaKey) text += 'm';
  if (event.getModifierState && event.getModifierState('NumLock')) text += 'n';
  if (event.repeat) text += 'r';
  return text;
}

// The browser keeps its own shortcuts (Ctrl or Meta held, reload, its
// fullscreen, its tools); every other key is the game's, so the arrows and
// Space never scroll and Tab never moves the focus.
function browsersKey(event) {
  return (
    (event.ctrlKey && !event.altKey) ||
    event.metaKey ||
    event.code === 'F5' ||
    event.code === 'F11' ||
    event.code === 'F12'
  );
}

// Keys a phone's keyboard sends without a code of the physical key.
const kNamedKeys = new Set([
  'Enter',
  'Backspace',
  'Tab',
  'Escape',
  'ArrowUp',
  'ArrowDown',
  'ArrowLeft',
  'ArrowRight',
]);

function onKeyDown(event) {
  allowSound();
  if (browsersKey(event)) return;
  event.preventDefault();
  if (event.key === 'Unidentified' || event.key === 'Process') return; // a phone's, see input
  const code = event.code || (kNamedKeys.has(event.key) ? event.key : '');
  queue('k\t' + code + '\t' + event.key + '\t' + flags(event));
}
canvas.addEventListener('keydown', onKeyDown);
typing.addEventListener('keydown', onKeyDown);
// What a phone's keyboard types comes as input, not as keys.
typing.addEventListener('input', (event) => {
  if (event.inputType === 'deleteContentBackward') {
    queue('k\tBackspace\tBackspace\t');
  } else if (event.data) {
    queue('t\t' + event.data.replace(/[\t\n]/g, ''));
  }
  typing.value = '';
});
keyboard.addEventListener('click', () => {
  allowSound();
  typing.focus();
});

// The name entry waits for typed letters: on a touch screen the phone's
// keyboard comes up, at once where the browser allows it and else with
// the next tap (which then types nothing itself).
let touchSeen = false;
page.typingWanted = false;
page.typing = function (waiting) {
  page.typingWanted = waiting;
  keyboard.classList.toggle('wanted', waiting);
  if (!touchSeen) return;
  if (waiting) {
    typing.focus();
  } else if (document.activeElement === typing) {
    canvas.focus();
  }
};

// A touch on the canvas: a swipe steers as soon as the finger has moved
// kSwipePixels from where it went down, while it moves, not once it is
// lifted; a finger that goes on and turns steers again, measured from
// where it steered last. A touch lifted before it has steered is a tap:
// Enter, whenever it comes (in a fade the game keeps it queued, as a key).
let touchStart = null; // {id, x, y, steered: the arrow this touch last sent}
function touchOf(event) {
  if (!touchStart) return null;
  for (const touch of event.changedTouches) {
    if (touch.identifier === touchStart.id) return touch;
  }
  return null;
}
function swipeCode(touch) {
  const dx = touch.clientX - touchStart.x;
  const dy = touch.clientY - touchStart.y;
  if (Math.max(Math.abs(dx), Math.abs(dy)) < kSwipePixels) return '';
  if (Math.abs(dx) > Math.abs(dy)) return dx > 0 ? 'ArrowRight' : 'ArrowLeft';
  return dy > 0 ? 'ArrowDown' : 'ArrowUp';
}
function steer(touch) {
  const code = swipeCode(touch);
  if (!code) return;
  touchStart.x = touch.clientX;
  touchStart.y = touch.clientY;
  if (code === touchStart.steered) return; // the same way on: one key
  touchStart.steered = code;
  queue('k\t' + code + '\t' + code + '\t');
}
canvas.addEventListener(
  'touchstart',
  (event) => {
    event.preventDefault();
    allowSound();
    touchSeen = true;
    if (page.typingWanted) {
      typing.focus();
      touchStart = null;
      return;
    }
    canvas.focus();
    // A second finger: the first one steers. One whose end never came (the
    // browser took the touch) is gone from the touches.
    const down = (id) => [...event.touches].some((touch) => touch.identifier === id);
    if (touchStart && down(touchStart.id)) return;
    const touch = event.changedTouches[0];
    touchStart = {id: touch.identifier, x: touch.clientX, y: touch.clientY, steered: ''};
  },
  {passive: false},
);
canvas.addEventListener(
  'touchmove',
  (event) => {
    event.preventDefault();
    const touch = touchOf(event);
    if (touch) steer(touch);
  },
  {passive: false},
);
canvas.addEventListener(
  'touchend',
  (event) => {
    event.preventDefault();
    const touch = touchOf(event);
    if (!touch) return;
    steer(touch); // a flick whose moves came with its end
    if (!touchStart.steered) queue('k\tEnter\tEnter\t');
    touchStart = null;
  },
  {passive: false},
);
canvas.addEventListener('touchcancel', (event) => {
  if (touchOf(event)) touchStart = null;
});
canvas.addEventListener('mousedown', () => {
  allowSound();
  canvas.focus();
});

// A hidden tab pauses play as a lost focus does and keeps the settings
// (and a result waiting for its name): hiding is the last a closing tab is
// sure to run. A tab closed or reloaded is hidden too, but the browser does
// not wait for the storage write begun then; so the game has saved its
// settings already, as they changed (WebDisplay's EndsWithoutNotice).
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') {
    queue('h');
    wakeGame();
  } else {
    queue('v');
  }
});
window.addEventListener('blur', () => queue('b'));
