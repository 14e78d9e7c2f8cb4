// The picture: the canvas the game's frames are shown on, drawn as each
// frame ends, its size in whole device pixels (told to the game), the text
// screen's terminal and fullscreen.
import {game, page, queue} from './bridge.js';
import {fixedScale} from './params.js';

const kLargestCanvas = 8192; // device pixels a side (platform/web/page_events.cpp)

const stage = document.getElementById('stage');
export const canvas = document.getElementById('screen');
const terminal = document.getElementById('terminal');

// The canvas handed to an OffscreenCanvas of the page's own thread: what is
// put on it goes to the screen as the task ends, so the game's frame is
// drawn as it ends, with no animation frame asked for. Where the browser has
// none, the canvas itself, drawn at the next animation frame. Either may be
// smaller than the canvas on the page: the game draws it 1/k of its size
// where the picture made k times larger is the same (WholeShrink in
// platform/window/window_picture.h), and the browser scales it up
// (image-rendering: pixelated).
const offscreen = canvas.transferControlToOffscreen ? canvas.transferControlToOffscreen() : null;
const surface = offscreen || canvas;
const context = surface.getContext('2d', {alpha: false});

let pending = null; // {pixels, width, height, x0, y0, x1, y1} to draw
let image = null; // the game's canvas pixels as an ImageData
let animationAsked = false;

page.show = function (pixels, width, height, x, y, w, h) {
  if (offscreen) {
    put({pixels, width, height, x0: x, y0: y, x1: x + w, y1: y + h});
    return;
  }
  if (pending && pending.width === width && pending.height === height) {
    pending.x0 = Math.min(pending.x0, x);
    pending.y0 = Math.min(pending.y0, y);
    pending.x1 = Math.max(pending.x1, x + w);
    pending.y1 = Math.max(pending.y1, y + h);
  } else {
    pending = {x0: x, y0: y, x1: x + w, y1: y + h, width, height};
  }
  pending.pixels = pixels;
  // Nothing to show asks for no animation frame.
  if (!animationAsked) {
    animationAsked = true;
    requestAnimationFrame(drawPending);
  }
};

// The newest frame, at the display's own pace (without an OffscreenCanvas).
function drawPending() {
  animationAsked = false;
  const shown = pending;
  pending = null;
  if (shown) put(shown);
}

function put(shown) {
  if (surface.width !== shown.width || surface.height !== shown.height) {
    surface.width = shown.width;
    surface.height = shown.height;
    shown.x0 = 0;
    shown.y0 = 0;
    shown.x1 = shown.width;
    shown.y1 = shown.height;
  }
  // The game's canvas in its memory as it is now (grown since the image was
  // made, the old one is gone), made an image once for all its frames.
  const memory = game.HEAPU8.buffer;
  if (
    !image ||
    image.data.buffer !== memory ||
    image.data.byteOffset !== shown.pixels ||
    image.width !== shown.width ||
    image.height !== shown.height
  ) {
    const bytes = new Uint8ClampedArray(memory, shown.pixels, shown.width * shown.height * 4);
    image = new ImageData(bytes, shown.width, shown.height);
  }
  context.putImageData(image, 0, 0, shown.x0, shown.y0, shown.x1 - shown.x0, shown.y1 - shown.y0);
  if (page.drawn++ === 0) page.firstShownAt = performance.now();
}

page.frame = function (frame, mode) {
  page.frames = frame;
  if (mode !== page.mode) {
    page.mode = mode;
    terminal.hidden = mode !== 0 || page.terminalLines.length === 0;
  }
};

page.terminal = function (line) {
  page.terminalLines.push(line);
  terminal.textContent += line + '\n';
  if (page.mode === 0) terminal.hidden = false;
};

export function clearTerminal() {
  terminal.textContent = '';
  page.terminalLines = [];
}

// The canvas in whole device pixels: the game scales its picture to them
// itself, sharp at any size, so the browser never resamples it (but for
// making the picture k times larger at a whole scale, which changes none).
function deviceSize() {
  const ratio = window.devicePixelRatio || 1;
  if (fixedScale > 0) return [Math.round(640 * fixedScale), Math.round(480 * fixedScale)];
  const box = stage.getBoundingClientRect();
  // At most 8192 a side, as the game keeps the canvas's pixels (beyond it
  // the browser scales the canvas up).
  const side = (css) => Math.min(kLargestCanvas, Math.max(1, Math.round(css * ratio)));
  return [side(box.width), side(box.height)];
}

let lastSize = '';

// Sizes the canvas to the page and tells the game a new size; `anew` tells
// it even when unchanged (a run's start: the size is that run's).
export function placeCanvas(anew = false) {
  if (anew) lastSize = '';
  const ratio = window.devicePixelRatio || 1;
  const [width, height] = deviceSize();
  canvas.style.width = width / ratio + 'px';
  canvas.style.height = height / ratio + 'px';
  const size = width + '\t' + height;
  if (size !== lastSize) {
    lastSize = size;
    queue('s\t' + size);
  }
}
new ResizeObserver(() => placeCanvas()).observe(stage);
window.addEventListener('resize', () => placeCanvas());

page.toggleFullscreen = function () {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (stage.requestFullscreen) {
    stage.requestFullscreen().catch(() => {});
  }
};
document.getElementById('fullscreen').addEventListener('click', () => {
  page.toggleFullscreen();
  canvas.focus();
});
