// The browser's side of the web backend (platform/web/web_display.cpp): what
// the game's C++ calls in the page. The page's own modules (web/*.js) keep
// the canvas, the keys and the storage and talks to these through
// Module.ormenPage; nothing here draws or reads a key by itself.
mergeInto(LibraryManager.library, {
  // Sleeps until `milliseconds` have passed (0) or the page wakes the game
  // early (1: a hidden tab, a close): the game's frame wait, which gives the
  // browser its turn. Asyncify unwinds the game's calls here and rewinds
  // them after.
  ormen_web_sleep: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      var woken = false;
      var timer = 0;
      var wake = function (early) {
        if (woken) return;
        woken = true;
        clearTimeout(timer);
        Module.ormenWake = null;
        wakeUp(early ? 1 : 0);
      };
      Module.ormenWake = function () {
        wake(true);
      };
      timer = setTimeout(
        function () {
          wake(false);
        },
        Math.max(0, milliseconds),
      );
    });
  },

  // The page's events since the last call, one a line (see web/input.js), as a
  // UTF-8 string the caller frees; 0 when there are none.
  ormen_web_take_events: function () {
    var page = Module.ormenPage;
    if (!page || page.events.length === 0) return 0;
    var text = page.events.join('\n');
    page.events.length = 0;
    var size = lengthBytesUTF8(text) + 1;
    var pointer = _malloc(size);
    stringToUTF8(text, pointer, size);
    return pointer;
  },

  // The canvas pixels (RGBA bytes, width x height at `pixels`) have changed
  // inside the rectangle: the page draws them now, as the frame ends.
  ormen_web_show: function (pixels, width, height, x, y, w, h) {
    if (Module.ormenPage) Module.ormenPage.show(pixels, width, height, x, y, w, h);
  },

  // A frame of the game ends at this moment; `work` is the milliseconds the
  // game worked between its last two waits.
  ormen_web_frame: function (frame, mode, work) {
    if (Module.ormenPage) Module.ormenPage.frame(frame, mode, work);
  },

  // The state of the gamepads, read once a frame into five ints at `out`:
  // connected, the buttons held (bit 0 A, 1 B, 2 X, 3 Start, 4 up, 5 down,
  // 6 left, 7 right) and the first stick's x and y (-32767 to 32767).
  ormen_web_gamepads: function (out) {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var connected = 0,
      buttons = 0,
      x = 0,
      y = 0;
    var held = function (pad, i) {
      return pad.buttons[i] && pad.buttons[i].pressed;
    };
    var bits = [
      [0, 0],
      [1, 1],
      [2, 2],
      [9, 3],
      [12, 4],
      [13, 5],
      [14, 6],
      [15, 7],
    ];
    for (var p = 0; p < pads.length; p++) {
      var pad = pads[p];
      if (!pad || !pad.connected) continue;
      for (var b = 0; b < bits.length; b++) if (held(pad, bits[b][0])) buttons |= 1 << bits[b][1];
      if (!connected && pad.axes.length >= 2) {
        x = Math.round(pad.axes[0] * 32767);
        y = Math.round(pad.axes[1] * 32767);
      }
      connected = 1;
    }
    HEAP32[out >> 2] = connected;
    HEAP32[(out >> 2) + 1] = buttons;
    HEAP32[(out >> 2) + 2] = x;
    HEAP32[(out >> 2) + 3] = y;
  },

  // 16-bit mono samples at `rate` to play now, on `voice` (what it plays stops).
  ormen_web_sound: function (samples, count, rate, voice) {
    if (Module.ormenPage)
      Module.ormenPage.sound(HEAP16.subarray(samples >> 1, (samples >> 1) + count), rate, voice);
  },

  // Whether the browser has a way to play sound (Web Audio): 1 or 0.
  ormen_web_can_play_sound: function () {
    return typeof AudioContext !== 'undefined' ? 1 : 0;
  },

  // What the window does beside the picture: fullscreen on and off.
  ormen_web_fullscreen: function () {
    if (Module.ormenPage) Module.ormenPage.toggleFullscreen();
  },

  // The program has ended with `status`; `message` (UTF-8) is the fatal
  // stop's or the start's error, "" after an ordinary end.
  ormen_web_ended: function (status, message) {
    if (Module.ormenPage) Module.ormenPage.ended(status, UTF8ToString(message));
  },

  // Whether the page holds the game at the end of `frame` (its tests do, to
  // read the canvas at a known frame).
  ormen_web_hold: function (frame) {
    return Module.ormenPage && Module.ormenPage.hold(frame) ? 1 : 0;
  },

  // Whether the game waits for typed characters (the name entry): the page
  // offers a phone's keyboard while it does.
  ormen_web_typing: function (waiting) {
    if (Module.ormenPage) Module.ormenPage.typing(waiting !== 0);
  },

  // The name a new highscore's entry took (UTF-8), as Enter ends it: the
  // page offers the game just kept under it.
  ormen_web_name_entered: function (name) {
    if (Module.ormenPage) Module.ormenPage.nameEntered(UTF8ToString(name));
  },

  // A line of the text screen (UTF-8), shown in the page's terminal.
  ormen_web_terminal: function (line) {
    if (Module.ormenPage) Module.ormenPage.terminal(UTF8ToString(line));
  },
});
