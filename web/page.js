// The page around the game: the canvas the game's frames are shown on, the
// keys, touches and focus it hands over, the sounds it plays, the storage
// the play directory lives in, the lock that keeps a second tab off it, the
// list of kept games and the page's language. The game itself (ormen.js,
// ormen.wasm) draws, paces and decides; it reaches this page through
// Module.ormenPage (platform/web/web_backend.js).
'use strict';

(function () {
  const kStorageRoot = '/ormen';            // the browser's storage (IndexedDB)
  const kPlayDir = kStorageRoot + '/play';  // the game's play directory in it
  const kReplayDir = kPlayDir + '/replays';
  const kWatchFile = '/tmp/watch.txt';      // a replay opened to be watched
  const kLockName = 'ormen-play-directory';
  const kTitle = document.title;
  const kReplayTitle = 'Ormen - replay';
  const kFrameTimesKept = 4096;
  const kSwipePixels = 24;                  // CSS pixels a touch moves to be a swipe
  const kLargestCanvas = 8192;              // device pixels a side (platform/web/page_events.cpp)

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const terminal = document.getElementById('terminal');
  const notice = document.getElementById('notice');
  const typing = document.getElementById('typing');
  const replayPanel = document.getElementById('replays');
  const replayList = document.getElementById('replay-list');

  // A fixed scale (?scale=2: 1280x960 device pixels), as the desktop's
  // --scale; without it the canvas fills the page.
  const search = new URLSearchParams(location.search);
  const fixedScale = Number(search.get('scale')) || 0;
  // For tests and scripts: ?time=SECONDS starts the clock at that time of
  // day and runs it by the game's frames, as ormen-headless --time does, so
  // that keys given at frames (keyAt) play the very game the desktop would.
  const fixedTime = search.has('time') ? Number(search.get('time')) : -1;

  // The page's own words (the game's texts are the game's own): Swedish in
  // the code, as T('page', swedish) marks them for po/ormen.pot, and every
  // other built-in language's from its po/CODE.po, put in below when the
  // page is built (tools/catalogues.py). The languages are Swedish, the
  // default, then the catalogues in the order of their codes, as the game
  // has them.
  const kCatalogues = /* catalogues */ {};
  const kLanguages = ['sv'].concat(Object.keys(kCatalogues).sort());
  // The page's word `swedish` (of `context`) in `code`: the Swedish itself
  // when the language lacks it.
  function T(context, swedish, code = language) {
    const catalogue = kCatalogues[code];
    return (catalogue && catalogue[context + '\u0004' + swedish]) || swedish;
  }
  // The page's words in the page's language; `other` names the next
  // language, which the language button switches to, in that language.
  function words() {
    const next = kLanguages[(kLanguages.indexOf(language) + 1) % kLanguages.length];
    return {
      fullscreen: T('page', 'Helskärm'), fullscreenTitle: T('page', 'Helskärm (Alt+Enter)'),
      keyboard: T('page', 'Tangentbord'),
      keyboardTitle: T('page', 'Telefonens tangentbord, för ett namn'),
      replays: T('page', 'Repriser'),
      replaysTitle: T('page', 'Sparade spel: ladda ner ett, titta på ett'),
      touch: T('page', 'Tryck för att börja, svep för att styra'),
      replaysHeading: T('page heading', 'Repriser'), openReplay: T('page', 'Öppna en repris…'),
      close: T('page', 'Stäng'), download: T('page', 'Ladda ner'), watch: T('page', 'Visa'),
      // TRANSLATORS: the language's own name, in itself (on the button of the page in
      // another language).
      other: T('page', 'Svenska', next),
      // TRANSLATORS: the language button's title, in the language it switches to.
      otherTitle: T('page', 'Spela på svenska', next), otherLanguage: next,
      otherTab: T('page',
                  'Ormen är redan öppet i en annan flik. Det börjar här när den fliken stängs.'),
      ended: T('page', 'Ormen har avslutats.'), stopped: T('page', 'Spelet stannade.'),
      playAgain: T('page', 'Spela igen'),
      tooLarge: (size, largest) =>
        // TRANSLATORS: {size} and {largest} are numbers of bytes.
        T('page', 'Filen är för stor för en repris: {size} byte, högst {largest}.')
          .replace('{size}', size).replace('{largest}', largest),
      cannotStart: T('page', 'Ormen kunde inte starta: '), aborted: T('page', 'Ormen stannade: '),
    };
  }
  // ?lang=en (or any built-in code) in the address, for links, or the button
  // since: the player's choice, which wins for this page and is kept.
  // Without one the page's preferences say, once the storage is read
  // (Swedish until then). Never the browser's locale.
  let chosenLanguage = kLanguages.includes(search.get('lang')) ? search.get('lang') : '';
  let language = chosenLanguage || 'sv';
  let restartNext = false;  // the game to start again, in another language, once it has ended
  let noticeShown = null;   // draws the notice shown now again, in the page's language

  // What the game and the tests see of the page.
  const page = {
    events: [],          // for the game, one a line (platform/web/page_events.h)
    frames: 0,           // the game's frames counted so far
    frameTimes: [],      // performance.now() of the last frames
    frameWork: [],       // the game's milliseconds of work in each of them
    mode: 0,             // the game's screen: 0 text, 1 640x480, 2 320x200
    firstShownAt: 0,     // performance.now() of the first frame drawn
    drawn: 0,            // animation frames that drew
    running: '',         // 'game', 'watch' or '' between runs
    lastEnd: null,       // how the run ended, as the game tells it: {status, message}
    lastRun: null,       // the last run: {kind, status, message}
    terminalLines: [],
    soundsPlayed: 0,
    mostSoundsAtOnce: 0, // the most sounds that played together
    // Tests: the game stands at the end of this frame until it changes
    // (?hold=FRAME gives the first, before the game starts).
    holdAt: search.has('hold') ? Number(search.get('hold')) : -1,
    held: -1,            // the frame the game stands at now
    language: 'sv',      // the page's language now
  };
  window.ormenPage = page;

  let pending = null;  // {pixels, width, height, x0, y0, x1, y1} to draw
  let animationAsked = false;
  let audio = null;
  let watchNext = null;  // a replay to watch once the game has ended
  let fs = null;
  let holding = false;   // this tab holds the storage, read in after the lock

  function queue(line) {
    page.events.push(line);
  }
  // Events that must reach the game now, not at its next frame (the page
  // may not run again): its frame wait ends at once.
  function wakeGame() {
    if (Module.ormenWake) Module.ormenWake();
  }

  // --- The picture

  page.show = function (pixels, width, height, x, y, w, h) {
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
      requestAnimationFrame(draw);
    }
  };

  // The newest frame, at the display's own pace.
  function draw() {
    animationAsked = false;
    const shown = pending;
    pending = null;
    if (!shown) return;
    if (canvas.width !== shown.width || canvas.height !== shown.height) {
      canvas.width = shown.width;
      canvas.height = shown.height;
      shown.x0 = 0;
      shown.y0 = 0;
      shown.x1 = shown.width;
      shown.y1 = shown.height;
    }
    // The memory as it is now: grown since the show, the old one is gone.
    const memory = Module.HEAPU8.buffer;
    const bytes = new Uint8ClampedArray(memory, shown.pixels, shown.width * shown.height * 4);
    const image = new ImageData(bytes, shown.width, shown.height);
    context.putImageData(image, 0, 0, shown.x0, shown.y0, shown.x1 - shown.x0, shown.y1 - shown.y0);
    if (page.drawn++ === 0) page.firstShownAt = performance.now();
  }

  // Keys for a given frame (tests, scripts): handed over in the frame wait
  // that ends frame - 1, so that the game sees them from `frame` on, as
  // ormen-headless's key files give them.
  const scheduled = [];
  page.keyAt = function (frame, code, key, flags = '') {
    scheduled.push({frame, line: 'k\t' + code + '\t' + key + '\t' + flags});
    scheduled.sort((a, b) => a.frame - b.frame);
  };
  page.textAt = function (frame, text) {
    scheduled.push({frame, line: 't\t' + text});
    scheduled.sort((a, b) => a.frame - b.frame);
  };
  page.hold = function (frame) {
    const holding = page.holdAt === frame;
    page.held = holding ? frame : -1;
    return holding;
  };

  page.frame = function (frame, mode, work) {
    page.frames = frame;
    while (scheduled.length > 0 && scheduled[0].frame <= frame + 1) queue(scheduled.shift().line);
    if (mode !== page.mode) {
      page.mode = mode;
      terminal.hidden = mode !== 0 || page.terminalLines.length === 0;
    }
    page.frameTimes.push(performance.now());
    page.frameWork.push(work);
    if (page.frameTimes.length > kFrameTimesKept) {
      page.frameTimes.splice(0, kFrameTimesKept / 2);
      page.frameWork.splice(0, kFrameTimesKept / 2);
    }
  };

  page.terminal = function (line) {
    page.terminalLines.push(line);
    terminal.textContent += line + '\n';
    if (page.mode === 0) terminal.hidden = false;
  };

  // The canvas in whole device pixels: the game scales its picture to them
  // itself, sharp at any size, so the browser never resamples it.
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
  function placeCanvas() {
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
  new ResizeObserver(placeCanvas).observe(stage);
  window.addEventListener('resize', placeCanvas);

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

  // --- Keys, touches, focus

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
    return event.ctrlKey && !event.altKey || event.metaKey ||
        event.code === 'F5' || event.code === 'F11' || event.code === 'F12';
  }

  // Browsers let a page make sound once the player has pressed a key or
  // tapped; the audio is made only when a sound is to play, and rests when
  // none plays (a running audio context costs the browser a core's percent).
  let activated = false;
  function startSound() {
    activated = true;
  }

  // Keys a phone's keyboard sends without a code of the physical key.
  const kNamedKeys = new Set(['Enter', 'Backspace', 'Tab', 'Escape', 'ArrowUp', 'ArrowDown',
                              'ArrowLeft', 'ArrowRight']);

  function onKeyDown(event) {
    startSound();
    if (browsersKey(event)) return;
    event.preventDefault();
    if (event.key === 'Unidentified' || event.key === 'Process') return;  // a phone's, see input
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
  document.getElementById('keyboard').addEventListener('click', () => {
    startSound();
    typing.focus();
  });

  // The name entry waits for typed letters: on a touch screen the phone's
  // keyboard comes up, at once where the browser allows it and else with
  // the next tap (which then types nothing itself).
  let touchSeen = false;
  page.typingWanted = false;
  page.typing = function (waiting) {
    page.typingWanted = waiting;
    document.getElementById('keyboard').classList.toggle('wanted', waiting);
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
  let touchStart = null;  // {id, x, y, steered: the arrow this touch last sent}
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
    return Math.abs(dx) > Math.abs(dy) ? (dx > 0 ? 'ArrowRight' : 'ArrowLeft')
                                       : (dy > 0 ? 'ArrowDown' : 'ArrowUp');
  }
  function steer(touch) {
    const code = swipeCode(touch);
    if (!code) return;
    touchStart.x = touch.clientX;
    touchStart.y = touch.clientY;
    if (code === touchStart.steered) return;  // the same way on: one key
    touchStart.steered = code;
    queue('k\t' + code + '\t' + code + '\t');
  }
  canvas.addEventListener('touchstart', (event) => {
    event.preventDefault();
    startSound();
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
  }, {passive: false});
  canvas.addEventListener('touchmove', (event) => {
    event.preventDefault();
    const touch = touchOf(event);
    if (touch) steer(touch);
  }, {passive: false});
  canvas.addEventListener('touchend', (event) => {
    event.preventDefault();
    const touch = touchOf(event);
    if (!touch) return;
    steer(touch);  // a flick whose moves came with its end
    if (!touchStart.steered) queue('k\tEnter\tEnter\t');
    touchStart = null;
  }, {passive: false});
  canvas.addEventListener('touchcancel', (event) => {
    if (touchOf(event)) touchStart = null;
  });
  canvas.addEventListener('mousedown', () => {
    startSound();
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

  // --- Sound

  // Each sound plays on the voice the game gives it, ending what that voice
  // played: the game's voices never add up beyond full scale.
  let playing = 0;
  const voices = [];
  const sounding = new Set();  // started, neither ended nor stopped
  page.audioState = () => (audio ? audio.state : 'none');
  page.sound = function (samples, rate, voice) {
    if (!activated || !window.AudioContext) return;
    if (!audio) audio = new AudioContext();
    if (audio.state === 'suspended') audio.resume();
    const buffer = audio.createBuffer(1, samples.length, rate);
    const channel = buffer.getChannelData(0);
    for (let i = 0; i < samples.length; i++) channel[i] = samples[i] / 32768;
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    if (voices[voice]) {
      voices[voice].stop();
      sounding.delete(voices[voice]);
    }
    voices[voice] = source;
    playing++;
    sounding.add(source);
    page.mostSoundsAtOnce = Math.max(page.mostSoundsAtOnce, sounding.size);
    source.onended = () => {
      if (voices[voice] === source) voices[voice] = null;
      sounding.delete(source);
      if (--playing === 0) audio.suspend();
    };
    source.start();
    page.soundsPlayed++;
  };

  // --- Storage

  function syncStorage(populate) {
    return new Promise((resolve, reject) =>
      fs.syncfs(populate, (error) => error ? reject(error) : resolve()));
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
      const hold = () => new Promise(() => {});  // held until the page goes
      navigator.locks.request(kLockName, {ifAvailable: true}, (lock) => {
        if (lock) {
          resolve();
          return hold();
        }
        sayOtherTab();
        navigator.locks.request(kLockName, () => {
          notice.hidden = true;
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
      let state = 'claiming';  // then 'waiting' or 'holding'
      let timer = 0;
      let waited = false;
      const claim = () => {
        clearTimeout(timer);
        state = 'claiming';
        channel.postMessage({claim: me});
        timer = setTimeout(() => {
          state = 'holding';
          if (waited) notice.hidden = true;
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
          if (message.held || message.claim && before(message.claim, me)) {
            wait();
          } else if (message.claim) {
            channel.postMessage({claim: me});  // the other tab, opened later, waits
          }
        } else if (message.gone) {
          claim();
        }
      };
      claim();
    });
  }

  // Shows a notice as `render` draws it, and draws it again in the other
  // language when the player switches.
  function tell(render) {
    noticeShown = render;
    render();
  }

  function say(html, button, action) {
    notice.innerHTML = html;
    if (button) {
      const element = document.createElement('button');
      element.type = 'button';
      element.textContent = button;
      element.addEventListener('click', () => {
        notice.hidden = true;
        action();
      });
      notice.appendChild(document.createElement('br'));
      notice.appendChild(element);
    }
    notice.hidden = false;
  }

  // --- Runs of the game

  page.ended = function (status, message) {
    page.lastEnd = {status, message};
  };

  // `pastTitle`: the game starts at its main menu, without the title show
  // (back from a kept game watched).
  async function run(kind, path, pastTitle = false) {
    page.running = kind;
    document.title = kind === 'watch' ? kReplayTitle : kTitle;
    page.lastEnd = null;
    terminal.textContent = '';
    page.terminalLines = [];
    // What came between runs is no run's; the canvas's size is this run's.
    page.events.length = 0;
    lastSize = '';
    placeCanvas();
    canvas.focus();
    const status = kind === 'watch'
        ? await Module.ccall('ormen_web_watch', 'number', ['string', 'string'], [path, language],
                             {async: true})
        : await Module.ccall('ormen_web_play', 'number', ['number', 'number', 'string'],
                             [fixedTime, pastTitle ? 0 : 1, language], {async: true});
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
    tell(() => say(text + (end.status === 0 ? words().ended : words().stopped),
                   words().playAgain, () => run('game')));
  }

  function escapeHtml(text) {
    return text.replace(/[&<>"]/g, (c) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;'})[c]);
  }

  // Watches a replay: the game in play ends first, as a closed window ends
  // it (its settings kept, a game in play kept as a cut replay).
  function watch(path) {
    // A tab waiting for another to close runs nothing: a run writes the
    // play directory, which the other tab owns.
    if (!holding) return;
    replayPanel.hidden = true;
    if (page.running) {
      watchNext = path;
      queue('q');
      wakeGame();
    } else {
      notice.hidden = true;
      run('watch', path);
    }
  }
  page.watch = watch;
  // Ends the game as a closed window does (tests, scripts).
  page.end = function () {
    queue('q');
    wakeGame();
  };

  // --- The kept games

  function replayNames() {
    try {
      return fs.readdir(kReplayDir).filter((name) => /^[^.].*\.txt$/.test(name)).sort().reverse();
    } catch (error) {
      return [];
    }
  }
  page.replayNames = replayNames;
  page.readFile = (path) => fs.readFile(path, {encoding: 'utf8'});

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

  function listReplays() {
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
      show.addEventListener('click', () => watch(kReplayDir + '/' + name));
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
    const largest = Module._ormen_web_largest_replay();
    if (file.size > largest) {
      tell(() => say(words().tooLarge(file.size, largest), words().close, () => canvas.focus()));
      return;
    }
    fs.writeFile(kWatchFile, new Uint8Array(await file.arrayBuffer()));
    watch(kWatchFile);
  });

  // --- The language

  function showWords() {
    const w = words();
    page.language = language;
    document.documentElement.lang = language;
    const put = (id, text, title) => {
      const element = document.getElementById(id);
      element.textContent = text;
      if (title) element.title = title;
    };
    put('fullscreen', w.fullscreen, w.fullscreenTitle);
    put('keyboard', w.keyboard, w.keyboardTitle);
    put('replays-button', w.replays, w.replaysTitle);
    put('touch-note', w.touch);
    put('replays-heading', w.replaysHeading);
    put('open-replay-label', w.openReplay);
    put('replays-close', w.close);
    put('language', w.other, w.otherTitle);
    document.getElementById('language').lang = w.otherLanguage;
    listReplays();
    if (!notice.hidden && noticeShown) noticeShown();
  }

  // The other language: the page's words at once, and the game in play (or
  // the replay watched) ended as a closed window ends it and started again
  // in it, at its main menu. That run keeps the choice in the page's
  // preferences, and it wins over the address from now on.
  document.getElementById('language').addEventListener('click', () => {
    language = words().otherLanguage;
    chosenLanguage = language;
    if (search.has('lang')) {
      search.delete('lang');
      const rest = search.toString();
      history.replaceState(null, '', location.pathname + (rest ? '?' + rest : '') + location.hash);
    }
    showWords();
    canvas.focus();
    if (holding && page.running) {
      restartNext = true;
      queue('q');
      wakeGame();
    }
  });
  showWords();

  // --- Start

  async function start() {
    fs = Module.FS;
    fs.mkdir(kStorageRoot);
    fs.mount(fs.filesystems.IDBFS, {}, kStorageRoot);
    await takeLock();
    // Read after the lock: a tab closed just now has written its last.
    await syncStorage(true);
    holding = true;
    if (!chosenLanguage) {
      const preferred = Module.ccall('ormen_web_preferred_language', 'string', [], []);
      language = kLanguages.includes(preferred) ? preferred : 'sv';
      showWords();
    }
    placeCanvas();
    run('game');
  }

  window.Module = {
    ormenPage: page,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onRuntimeInitialized: () => {
      start().catch((error) =>
        tell(() => say(words().cannotStart + escapeHtml(String(error)))));
    },
    onAbort: (reason) => {
      page.running = '';
      page.aborted = String(reason);
      tell(() => say(words().aborted + escapeHtml(String(reason))));
    },
  };
})();
