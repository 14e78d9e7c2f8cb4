// The page's address parameters, read once as the page starts.

export const search = new URLSearchParams(location.search);

// A fixed scale (?scale=2: 1280x960 device pixels), as the desktop's
// --scale; without it the canvas fills the page.
export const fixedScale = Number(search.get('scale')) || 0;

// For tests and scripts: ?time=SECONDS starts the clock at that time of
// day and runs it by the game's frames, as ormen-headless --time does, so
// that keys given at frames (keyAt) play the very game the desktop would.
export const fixedTime = search.has('time') ? Number(search.get('time')) : -1;

// The page's test parameters: ?test, or ?time or ?hold, which only tests and
// scripts give. With one the page loads test_hooks.js and shows its state as
// window.ormenPage and the game as window.Module; without, the page makes no
// global of its own.
export const testing = search.has('test') || search.has('time') || search.has('hold');
