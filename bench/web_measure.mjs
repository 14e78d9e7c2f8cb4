#!/usr/bin/env node
// The game's web page measured in headless Chromium, beside a floor page:
// an empty page that asks for animation frames forever and draws nothing,
// which is what any page that animates costs the browser at the least. Each
// is measured in a browser of its own (one after the other, their order
// swapped from run to run), so that every renderer process belongs to the
// one page measured. For each phase it reports the CPU of the browser's
// processes (the renderer, the GPU process, the browser's main process and
// the rest: zygotes, the network and storage services), the periods of the
// game's frames, the animation frames that drew, and once a run the time
// from navigation to the first frame drawn; once, the sizes of ormen.wasm,
// ormen.js and the page's modules.
//
//   node bench/web_measure.mjs [--runs N] [--play-seconds N] [--replay FILE] [--scale S]
//                              [--silent] [--json]
//
// The phases of the game's page:
//   title  the first 5 s of the title show (320x200 at 70 frames/s), from the
//          first frame drawn in it, with what the browser still does after
//          the page's load;
//   menu   10 s of the main menu in 640x480 once its fade-in has ended
//          (nothing changes on it). Before it the canvas is clicked, which
//          starts the page's sound as a player's first key does: its audio
//          runs from then on, in the menu, play and the pause alike
//          (--silent leaves the click out);
//   play   N s (--play-seconds, default 30) of a kept game watched at real
//          speed: the replay file is written into the page's file system and
//          played through ormenPage.watch, the drawing work of play itself.
//          The first second of it is skipped; a replay shorter than the phase
//          is watched again, the time between two watches left out;
//   pause  10 s after Enter has paused the watched game (the pause card
//          drawn, then nothing changes).
// The floor page is measured over the same lengths, one after the other.
//
// Beside them, three probe pages (bench/web_probes/probe.html) for play's
// length each: what any page pays to change a few cells of its picture 60
// times a second in this browser's software compositing, drawn three ways:
//   P1  a 64x48 OffscreenCanvas (transferControlToOffscreen) drawn from a
//       timer, at its own size;
//   P2  a 640x480 one drawn from a timer and scaled by the compositor to the
//       game's canvas size (image-rendering: pixelated);
//   P3  a canvas of the game's size in device pixels, putImageData in
//       animation frames, as the game's page draws where the browser has no
//       OffscreenCanvas.
// The lowest of them is the best probe: a second floor, which play is held
// to within kPlayAboveBestProbe. Every page has a browser of its own, the
// order of the five turned by one from run to run.
//
// CPU is read from /proc/PID/stat (utime + stime) of the browser's process
// and all its descendants, told apart by --type= in /proc/PID/cmdline, and
// given in % of one core over the phase's wall time. The measuring samples
// the processes and asks the page for its counters once a second, on both
// pages alike. Frame periods are the differences of ormenPage.frameTimes
// (performance.now() at each game frame's boundary) within the phase, set
// against the exact 1000/70 or 1000/60 ms; "late" counts periods longer than
// 1.5 exact ones. drawn/s is the pictures put on the canvas (ormenPage.drawn:
// as the game's frames end, or at animation frames without an OffscreenCanvas),
// rAF/s the floor page's animation frames.
// Navigation to the first frame drawn is ormenPage.firstShownAt, which
// counts from the navigation's start (performance.timeOrigin).
//
// With more than one run it prints each run, then the median of each figure
// and its spread (largest less smallest). The targets are printed beside the
// figures and never fail the run. Puppeteer comes from tests/web/node_modules
// (cd tests/web && npm ci); the page from build-web/web (scripts/web) or
// ORMEN_WEB_DIR; the browser is Debian's chromium, or CHROMIUM.
import {execFileSync} from 'node:child_process';
import {readFileSync, readdirSync} from 'node:fs';
import {createServer} from 'node:http';
import {basename, join, resolve} from 'node:path';
import {performance} from 'node:perf_hooks';
import {gzipSync} from 'node:zlib';

const kRepoRoot = resolve(new URL('..', import.meta.url).pathname);
const kDefaultReplay = join(kRepoRoot, 'tests/data/replays/latt-stages-1-to-4-wall.txt');
const kReplayInPage = '/tmp/web-measure-replay.txt';
const kTitleSeconds = 5;
const kMenuSeconds = 10;
const kPauseSeconds = 10;
const kPlaySkipSeconds = 1;
const kSampleMs = 1000;
const kViewport = {width: 1440, height: 1080, deviceScaleFactor: 1};
const kKinds = ['renderer', 'gpu', 'browser', 'other'];
const kPhases = ['title', 'menu', 'play', 'pause'];
// The targets: play at most this much of a core above the floor; a still
// screen below the floor; p99 of the frame periods this near the exact one;
// the first frame this soon after navigation.
const kPlayAboveFloor = 3;
const kP99Slack = 1.5;
const kFirstFrameMs = 250;
// Play at most this much of a core above the best probe page.
const kPlayAboveBestProbe = 1.5;
const kProbes = [
  {name: 'P1', kind: 'tiny', about: '64x48 OffscreenCanvas, timer'},
  {name: 'P2', kind: 'scaled', about: '640x480 OffscreenCanvas, timer, scaled by the compositor'},
  {name: 'P3', kind: 'full', about: 'canvas of the game\'s size, putImageData in animation frames'},
];
const kProbePage = readFileSync(new URL('web_probes/probe.html', import.meta.url), 'utf8');

const kFloorPage = `<!doctype html>
<html lang="en"><meta charset="utf-8"><title>floor</title>
<script>
  // Animation frames asked for forever, nothing drawn.
  window.floor = {frames: 0};
  function tick() {
    window.floor.frames++;
    requestAnimationFrame(tick);
  }
  requestAnimationFrame(tick);
</script>
</html>
`;

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// ---------------------------------------------------------------- options

function usage() {
  return `usage: node bench/web_measure.mjs [--runs N] [--play-seconds N] [--replay FILE]
                                  [--scale S] [--silent] [--json]
  --runs N          runs; with more than one, each run, the medians and the spread (default 3)
  --play-seconds N  seconds of play to measure (default 30)
  --replay FILE     the kept game watched for play (default
                    tests/data/replays/${basename(kDefaultReplay)})
  --scale S         the canvas at S times 640x480 device pixels (?scale=S; default 2);
                    0: the canvas fills the ${kViewport.width}x${kViewport.height} page
  --silent          no click on the canvas after the title: the page's sound starts only
                    with the Enter that pauses
  --json            a JSON line of all the figures at the end
`;
}

function parseOptions(argv) {
  const options = {runs: 3, playSeconds: 30, replay: kDefaultReplay, scale: 2, json: false,
                   silent: false};
  for (let i = 0; i < argv.length; i++) {
    const option = argv[i];
    if (option === '--help' || option === '-h') {
      process.stdout.write(usage());
      process.exit(0);
    }
    if (option === '--json' || option === '--silent') {
      options[option.slice(2)] = true;
      continue;
    }
    const value = argv[++i];
    const number = Number(value);
    if (option === '--runs' && Number.isInteger(number) && number >= 1) {
      options.runs = number;
    } else if (option === '--play-seconds' && number >= 1) {
      options.playSeconds = number;
    } else if (option === '--scale' && number >= 0 && number <= 4) {
      options.scale = number;
    } else if (option === '--replay' && value) {
      options.replay = resolve(value);
    } else {
      process.stderr.write(`web_measure: unknown option or bad value: ${option} ${value ?? ''}\n` +
                           usage());
      process.exit(2);
    }
  }
  return options;
}

// ---------------------------------------------------------------- processes

const kTicksPerSecond = (() => {
  try {
    return Number(execFileSync('getconf', ['CLK_TCK'], {encoding: 'utf8'})) || 100;
  } catch {
    return 100;
  }
})();

// Fields of /proc/PID/stat after the command's name, which may hold spaces.
function statFields(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return text.slice(text.lastIndexOf(')') + 2).split(' ');
}

function kindOf(pid, root) {
  if (pid === root) return 'browser';
  // Chromium rewrites its children's command lines as one string with
  // spaces, so the words are split at either.
  const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/);
  if (args.includes('--type=renderer')) return 'renderer';
  if (args.includes('--type=gpu-process')) return 'gpu';
  return 'other';
}

// The browser's process and its descendants now: pid -> {kind, ticks}.
function sampleProcesses(root) {
  const parents = new Map();
  const fields = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const f = statFields(name);
      parents.set(Number(name), Number(f[1]));
      fields.set(Number(name), f);
    } catch {}  // gone meanwhile
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++)
    for (const [pid, parent] of parents)
      if (parent === tree[i]) tree.push(pid);
  const sample = new Map();
  for (const pid of tree) {
    try {
      // utime and stime: fields 14 and 15 of stat, 12 and 13 after the name.
      const f = fields.get(pid);
      sample.set(pid, {kind: kindOf(pid, root), ticks: Number(f[11]) + Number(f[12])});
    } catch {}
  }
  return sample;
}

// The ticks of each kind of process between two samples. A process born in
// between counts from its start; one that ended is lost with its last ticks.
function ticksBetween(before, after) {
  const ticks = Object.fromEntries(kKinds.map((k) => [k, 0]));
  for (const [pid, {kind, ticks: now}] of after)
    ticks[kind] += now - (before.get(pid)?.ticks ?? 0);
  return ticks;
}

function countKind(sample, kind) {
  let count = 0;
  for (const entry of sample.values()) count += entry.kind === kind ? 1 : 0;
  return count;
}

// ---------------------------------------------------------------- phases

// A moment of a page: the processes, the node clock, the page's counters and
// the game's frame times since `since` (the page's clock).
async function takeSample(session, since) {
  const processes = sampleProcesses(session.root);
  const wall = performance.now();
  const state = await session.page.evaluate(session.probe, since);
  return {processes, wall, state};
}

const gameProbe = (since) => {
  const p = window.ormenPage;
  return {now: performance.now(), running: p.running, mode: p.mode, frames: p.frames,
          drawn: p.drawn, times: p.frameTimes.filter((t) => t > since)};
};
const floorProbe = () => ({now: performance.now(), drawn: window.floor.frames, times: []});
const probePageProbe = (since) => ({now: performance.now(), drawn: window.probe.drawn,
                                    times: window.probe.times.filter((t) => t > since)});

// Measures `seconds` of a phase: samples once a second while `valid` holds
// of the page's state; when it stops holding, the stretch so far counts and
// `restart` (when given) brings the phase back, the time between left out.
async function measurePhase(session, seconds, {valid = () => true, restart} = {}) {
  const phase = {seconds: 0, ticks: Object.fromEntries(kKinds.map((k) => [k, 0])), drawn: 0,
                 periods: [], stretches: 0, renderers: 0};
  let start = null;
  let last = null;
  let times = [];
  const close = () => {
    if (!start || last === start) {
      start = null;
      return;
    }
    phase.seconds += (last.wall - start.wall) / 1000;
    const ticks = ticksBetween(start.processes, last.processes);
    for (const kind of kKinds) phase.ticks[kind] += ticks[kind];
    phase.drawn += last.state.drawn - start.state.drawn;
    phase.renderers = Math.max(phase.renderers, countKind(last.processes, 'renderer'));
    for (let i = 1; i < times.length; i++) phase.periods.push(times[i] - times[i - 1]);
    phase.stretches++;
    start = null;
  };
  for (let restarts = 0; ;) {
    const sample = await takeSample(session, last ? last.state.now : Infinity);
    if (valid(sample.state)) {
      if (!start) {
        start = sample;
        times = [];
      } else {
        times.push(...sample.state.times);
      }
      last = sample;
    } else {
      close();
      if (!restart || ++restarts > 1000) break;
      await restart();
      last = null;
      continue;
    }
    const measured = phase.seconds + (last.wall - start.wall) / 1000;
    if (measured >= seconds - 1e-3) break;
    await sleep(Math.min(kSampleMs, (seconds - measured) * 1000));
  }
  close();
  return phase;
}

// Waits until the page has drawn nothing for `quietMs` (at most `seconds`);
// false if it never stood still.
async function waitStill(page, quietMs, seconds) {
  const end = performance.now() + seconds * 1000;
  let drawn = -1;
  let since = performance.now();
  while (performance.now() < end) {
    const now = await page.evaluate(() => window.ormenPage.drawn);
    if (now !== drawn) {
      drawn = now;
      since = performance.now();
    } else if (performance.now() - since >= quietMs) {
      return true;
    }
    await sleep(50);
  }
  return false;
}

async function waitFor(page, condition, seconds, what) {
  try {
    await page.waitForFunction(condition, {timeout: seconds * 1000, polling: 10});
  } catch (error) {
    throw new Error(`the page did not reach ${what} in ${seconds} s (${error.message})`);
  }
}

// The first page of a new browser on `url`, the only tab there is.
async function openOnly(browser, url, ready, retried) {
  return retried(async () => {
    const [page] = await browser.pages();
    await page.setViewport(kViewport);
    await page.goto(url, {waitUntil: 'load'});
    await page.waitForFunction(ready, {timeout: 30000});
    return page;
  });
}

async function measureGame(tools, url, options, replayText) {
  const browser = await tools.launchBrowser();
  try {
    const log = [];
    // ?test: the page's test hooks (window.ormenPage) for the probes.
    const query = options.scale > 0 ? `?test&scale=${options.scale}` : '?test';
    const page = await openOnly(browser, url + query,
                                () => window.ormenPage && window.ormenPage.running !== undefined,
                                tools.retried);
    page.on('pageerror', (e) => log.push(`pageerror: ${e.message}`));
    const session = {page, root: browser.process().pid, probe: gameProbe};
    const result = {phases: {}, log, version: await browser.version()};

    await waitFor(page, () => window.ormenPage.mode === 2 && window.ormenPage.drawn > 0, 30,
                  'the title show');
    result.start = await page.evaluate(() => {
      const wasm = performance.getEntriesByType('resource').find((e) => /ormen\.(\w+\.)?wasm$/.test(e.name));
      // The canvas as shown, in device pixels (the game may draw it smaller,
      // for the compositor to scale up).
      const box = document.getElementById('screen').getBoundingClientRect();
      const shown = (css) => Math.round(css * devicePixelRatio);
      return {firstShown: window.ormenPage.firstShownAt, firstFrame: window.ormenPage.frameTimes[0],
              wasmLoaded: wasm ? wasm.responseEnd : NaN,
              canvas: `${shown(box.width)}x${shown(box.height)}`};
    });
    result.phases.title = await measurePhase(session, kTitleSeconds, {valid: (s) => s.mode === 2});
    // A click on the canvas starts the page's sound as a player's first key
    // or touch does, and hands the game no key.
    if (!options.silent) await tools.retried(() => page.click('#screen'));

    await waitFor(page, () => window.ormenPage.mode === 1, 30, 'the main menu');
    result.menuStill = await waitStill(page, 500, 10);
    result.phases.menu = await measurePhase(session, kMenuSeconds,
                                            {valid: (s) => s.mode === 1 && s.running === 'game'});

    // The kept game, watched: the page ends the game in the menu first.
    const watch = async () => {
      await page.evaluate((path, text) => {
        window.Module.FS.writeFile(path, text);
        window.ormenPage.watch(path);
      }, kReplayInPage, replayText);
      await waitFor(page, () => window.ormenPage.running === 'watch' && window.ormenPage.mode === 1,
                    30, 'the watched game');
      await sleep(kPlaySkipSeconds * 1000);
    };
    await watch();
    const watching = (s) => s.running === 'watch' && s.mode === 1;
    result.phases.play = await measurePhase(session, options.playSeconds,
                                            {valid: watching, restart: watch});

    await tools.press(page, 'Enter');
    result.pauseStill = await waitStill(page, 1000, 10);
    result.phases.pause = await measurePhase(session, kPauseSeconds, {valid: watching});
    result.renderersAtEnd = countKind(sampleProcesses(session.root), 'renderer');
    return result;
  } finally {
    await browser.close();
  }
}

async function measureFloor(tools, url, options) {
  const browser = await tools.launchBrowser();
  try {
    const page = await openOnly(browser, url, () => window.floor && window.floor.frames > 0,
                                tools.retried);
    const session = {page, root: browser.process().pid, probe: floorProbe};
    const phases = {};
    phases.title = await measurePhase(session, kTitleSeconds);
    phases.menu = await measurePhase(session, kMenuSeconds);
    phases.play = await measurePhase(session, options.playSeconds);
    phases.pause = await measurePhase(session, kPauseSeconds);
    return {phases, renderers: countKind(sampleProcesses(session.root), 'renderer')};
  } finally {
    await browser.close();
  }
}

// A probe page (kProbes), for play's length after its first second, as
// play is measured. Its canvas is shown at the game's size: ?scale's, or
// the largest 4:3 box of the viewport.
async function measureProbe(tools, url, options, probe) {
  const browser = await tools.launchBrowser();
  try {
    const size = options.scale > 0 ?
        `&width=${Math.round(640 * options.scale)}&height=${Math.round(480 * options.scale)}` : '';
    const page = await openOnly(browser, `${url}probe.html?kind=${probe.kind}${size}`,
                                () => window.probe && window.probe.drawn > 0, tools.retried);
    const session = {page, root: browser.process().pid, probe: probePageProbe};
    await sleep(kPlaySkipSeconds * 1000);
    const phase = await measurePhase(session, options.playSeconds);
    const shown = await page.evaluate(() => `${window.probe.canvas} shown ${window.probe.shown}`);
    return {phase, shown, renderers: countKind(sampleProcesses(session.root), 'renderer')};
  } finally {
    await browser.close();
  }
}

// The floor page at /, the probe page at /probe.html.
function serveFloor() {
  const server = createServer((request, response) => {
    response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store'});
    const path = new URL(request.url, 'http://x').pathname;
    response.end(path === '/probe.html' ? kProbePage : kFloorPage);
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      done({url: `http://127.0.0.1:${port}/`, close: () => new Promise((r) => server.close(r))});
    });
  });
}

// ---------------------------------------------------------------- figures

// The value at fraction `q` of the sorted values (nearest rank).
function quantile(sorted, q) {
  if (sorted.length === 0) return NaN;
  const rank = Math.ceil(q * sorted.length);
  return sorted[Math.min(Math.max(rank, 1), sorted.length) - 1];
}

function percent(ticks, seconds) {
  return seconds > 0 ? 100 * ticks / kTicksPerSecond / seconds : NaN;
}

// One run's figures by name, as the tables and the JSON line have them.
function runFigures(game, floor) {
  const f = {};
  f.first_shown_ms = game.start.firstShown;
  f.first_frame_ms = game.start.firstFrame;
  f.wasm_loaded_ms = game.start.wasmLoaded;
  for (const name of kPhases) {
    const g = game.phases[name];
    const fl = floor.phases[name];
    const p = name + '.';
    f[p + 'seconds'] = g.seconds;
    f[p + 'stretches'] = g.stretches;
    f[p + 'renderers'] = g.renderers;
    let total = 0;
    for (const kind of kKinds) {
      f[p + kind] = percent(g.ticks[kind], g.seconds);
      total += f[p + kind];
    }
    f[p + 'total'] = total;
    let floorTotal = 0;
    for (const kind of kKinds) {
      f[p + 'floor_' + kind] = percent(fl.ticks[kind], fl.seconds);
      floorTotal += f[p + 'floor_' + kind];
    }
    f[p + 'floor_total'] = floorTotal;
    f[p + 'floor_seconds'] = fl.seconds;
    f[p + 'above_floor'] = total - floorTotal;
    const exact = name === 'title' ? 1000 / 70 : 1000 / 60;
    const sorted = [...g.periods].sort((a, b) => a - b);
    let worst = 0;
    for (const period of g.periods)
      if (Math.abs(period - exact) > Math.abs(worst)) worst = period - exact;
    f[p + 'periods'] = g.periods.length;
    f[p + 'exact_ms'] = exact;
    f[p + 'mean_ms'] = g.periods.reduce((a, b) => a + b, 0) / g.periods.length;
    f[p + 'p50_ms'] = quantile(sorted, 0.5);
    f[p + 'p99_ms'] = quantile(sorted, 0.99);
    f[p + 'worst_ms'] = worst;
    f[p + 'late'] = g.periods.filter((period) => period > 1.5 * exact).length;
    f[p + 'drawn_per_s'] = g.seconds > 0 ? g.drawn / g.seconds : NaN;
    f[p + 'floor_rafs_per_s'] = fl.seconds > 0 ? fl.drawn / fl.seconds : NaN;
  }
  return f;
}

// The probe pages' figures, into a run's: each as play's (against play's
// floor), the best (lowest total) and play less it.
function addProbeFigures(f, probes) {
  let best = null;
  kProbes.forEach((probe, i) => {
    const g = probes[i].phase;
    const p = `probe_${probe.name.toLowerCase()}.`;
    f[p + 'seconds'] = g.seconds;
    let total = 0;
    for (const kind of kKinds) {
      f[p + kind] = percent(g.ticks[kind], g.seconds);
      total += f[p + kind];
    }
    f[p + 'total'] = total;
    f[p + 'above_floor'] = total - f['play.floor_total'];
    const sorted = [...g.periods].sort((a, b) => a - b);
    f[p + 'periods'] = g.periods.length;
    f[p + 'p99_ms'] = quantile(sorted, 0.99);
    f[p + 'late'] = g.periods.filter((period) => period > 1.5 * 1000 / 60).length;
    f[p + 'drawn_per_s'] = g.seconds > 0 ? g.drawn / g.seconds : NaN;
    if (best === null || total < f[`probe_${kProbes[best].name.toLowerCase()}.total`]) best = i;
  });
  f['best_probe.index'] = best + 1;
  f['best_probe.total'] = f[`probe_${kProbes[best].name.toLowerCase()}.total`];
  f['best_probe.above_floor'] = f['best_probe.total'] - f['play.floor_total'];
  f['play.above_best_probe'] = f['play.total'] - f['best_probe.total'];
}

// The best probe by a table's figures: a run's own, or among the medians
// the probe of the lowest median.
function bestProbe(f) {
  let best = 0;
  kProbes.forEach((probe, i) => {
    if (f[`probe_${probe.name.toLowerCase()}.total`] <
        f[`probe_${kProbes[best].name.toLowerCase()}.total`]) best = i;
  });
  return kProbes[best];
}

// The middle value; of a signed worst deviation, the one of the middle size.
function median(values, bySize) {
  const sorted = [...values].sort((a, b) => bySize ? Math.abs(a) - Math.abs(b) : a - b);
  const middle = Math.floor(sorted.length / 2);
  if (bySize || sorted.length % 2 === 1) return sorted[middle];
  return (sorted[middle - 1] + sorted[middle]) / 2;
}

function summarize(runs) {
  const medians = {};
  const spreads = {};
  for (const name of Object.keys(runs[0])) {
    const values = runs.map((run) => run[name]).filter((v) => Number.isFinite(v));
    if (values.length === 0) {
      medians[name] = NaN;
      spreads[name] = NaN;
      continue;
    }
    medians[name] = median(values, name.endsWith('.worst_ms'));
    spreads[name] = Math.max(...values) - Math.min(...values);
  }
  return {medians, spreads};
}

// ---------------------------------------------------------------- tables

const fixed = (value, digits, width, sign = false) => {
  if (!Number.isFinite(value)) return '-'.padStart(width);
  return ((sign && value >= 0 ? '+' : '') + value.toFixed(digits)).padStart(width);
};

function printTable(f, heading, spread = false) {
  const out = [];
  out.push('', heading);
  out.push(`navigation to the first frame drawn: ${fixed(f.first_shown_ms, 1, 0)} ms ` +
           `(the first game frame ${fixed(f.first_frame_ms, 1, 0)} ms, ` +
           `ormen.wasm loaded ${fixed(f.wasm_loaded_ms, 1, 0)} ms)`);
  out.push('');
  out.push('CPU, % of one core   the game\'s page                      ' +
           'the floor page                     game');
  out.push('phase       time  rendr    gpu  brwsr  other  total    ' +
           'rendr    gpu  brwsr  other  total  -floor');
  for (const name of kPhases) {
    const p = name + '.';
    let line = name.padEnd(7) + fixed(f[p + 'seconds'], 2, 8);
    for (const kind of kKinds) line += fixed(f[p + kind], 1, 7);
    line += fixed(f[p + 'total'], 1, 7) + '  ';
    for (const kind of kKinds) line += fixed(f[p + 'floor_' + kind], 1, 7);
    line += fixed(f[p + 'floor_total'], 1, 7);
    line += fixed(f[p + 'above_floor'], 1, 8, !spread);
    out.push(line);
  }
  out.push('');
  out.push('frames    periods  exact   mean    p50    p99  worst   late  drawn/s  floor rAF/s');
  for (const name of kPhases) {
    const p = name + '.';
    out.push(name.padEnd(7) + fixed(f[p + 'periods'], 0, 10) + fixed(f[p + 'exact_ms'], 2, 7) +
             fixed(f[p + 'mean_ms'], 2, 7) + fixed(f[p + 'p50_ms'], 2, 7) +
             fixed(f[p + 'p99_ms'], 2, 7) + fixed(f[p + 'worst_ms'], 2, 7, !spread) +
             fixed(f[p + 'late'], 0, 7) + fixed(f[p + 'drawn_per_s'], 1, 9) +
             fixed(f[p + 'floor_rafs_per_s'], 1, 13));
  }
  process.stdout.write(out.join('\n') + '\n');
}

// The probe pages beside play and its floor, each over play's length.
function printProbes(f, spread = false) {
  const out = [''];
  out.push('CPU, % of one core   probe pages (play\'s length each)              pictures');
  out.push('page        time  rendr    gpu  brwsr  other  total  -floor  drawn/s    p99   late');
  const row = (label, p, withPictures) => {
    let line = label.padEnd(7) + fixed(f[p + 'seconds'], 2, 8);
    for (const kind of kKinds) line += fixed(f[p + kind], 1, 7);
    line += fixed(f[p + 'total'], 1, 7) + fixed(f[p + 'above_floor'], 1, 8, !spread);
    line += fixed(f[p + 'drawn_per_s'], 1, 9);
    if (withPictures) line += fixed(f[p + 'p99_ms'], 2, 7) + fixed(f[p + 'late'], 0, 7);
    out.push(line);
  };
  let floor = 'floor'.padEnd(7) + fixed(f['play.floor_seconds'], 2, 8);
  for (const kind of kKinds) floor += fixed(f['play.floor_' + kind], 1, 7);
  out.push(floor + fixed(f['play.floor_total'], 1, 7));
  for (const probe of kProbes) row(probe.name, `probe_${probe.name.toLowerCase()}.`, true);
  row('play', 'play.', false);
  const best = spread ? null : bestProbe(f);
  for (const probe of kProbes) out.push(`  ${probe.name}: ${probe.about}`);
  out.push(`best probe${best ? ` ${best.name}` : ''}: ${fixed(f['best_probe.total'], 1, 0)} %, ` +
           `the floor ${fixed(f['best_probe.above_floor'], 1, 0, !spread)}; ` +
           `play less the best probe: ${fixed(f['play.above_best_probe'], 1, 0, !spread)} % ` +
           `(target within ${kPlayAboveBestProbe})`);
  process.stdout.write(out.join('\n') + '\n');
}

// The targets against the figures: the CPU ones by each run's difference of
// the game's page to the floor page (its median, with more than one run).
function printTargets(f) {
  const met = (ok) => ok ? 'met' : 'NOT met';
  const out = ['', 'targets (compared, not enforced; CPU as the game page less the floor page):'];
  const play = f['play.above_floor'];
  out.push(`  play at most the floor + ${kPlayAboveFloor} % of a core: ` +
           `${fixed(play, 1, 0, true)} %  ${met(play <= kPlayAboveFloor)}`);
  const aboveBest = f['play.above_best_probe'];
  out.push(`  play within ${kPlayAboveBestProbe} points of the best probe ` +
           `(${bestProbe(f).name}, each run's play less its best): ` +
           `${fixed(aboveBest, 1, 0, true)} %  ${met(aboveBest <= kPlayAboveBestProbe)}`);
  for (const name of ['menu', 'pause']) {
    const above = f[name + '.above_floor'];
    out.push(`  ${name} (nothing changes) below the floor: ${fixed(above, 1, 0, true)} %  ` +
             `${met(above < 0)}`);
  }
  for (const name of kPhases) {
    const off = f[name + '.p99_ms'] - f[name + '.exact_ms'];
    out.push(`  ${name} frame period p99 within ${kP99Slack} ms of ` +
             `${fixed(f[name + '.exact_ms'], 2, 0)}: ${fixed(off, 2, 0, true)} ms  ` +
             `${met(Math.abs(off) <= kP99Slack)}`);
  }
  out.push(`  first frame at most ${kFirstFrameMs} ms after navigation: ` +
           `${fixed(f.first_shown_ms, 1, 0)} ms  ${met(f.first_shown_ms <= kFirstFrameMs)}`);
  process.stdout.write(out.join('\n') + '\n');
}

function pageSizes(dir) {
  const sizes = {};
  const built = readdirSync(dir).filter((name) => !/\.(gz|br)$/.test(name));
  const ormen = (ext) => built.find((name) => new RegExp(`^ormen\\.([0-9a-f]{10}\\.)?${ext}$`).test(name));
  for (const key of ['wasm', 'js']) {
    const bytes = readFileSync(join(dir, ormen(key)));
    sizes[key + '_bytes'] = bytes.length;
    sizes[key + '_gzip'] = gzipSync(bytes, {level: 9}).length;
  }
  // The page's own modules (main.js and the rest), each compressed alone.
  sizes.modules_gzip = 0;
  for (const name of built) {
    if (!name.endsWith('.js') || name === ormen('js')) continue;
    sizes.modules_gzip += gzipSync(readFileSync(join(dir, name)), {level: 9}).length;
  }
  return sizes;
}

// ---------------------------------------------------------------- main

async function loadTools() {
  try {
    const browser = await import('../tests/web/support/browser.mjs');
    const server = await import('../tests/web/support/page_server.mjs');
    const gamePage = await import('../tests/web/support/game_page.mjs');
    return {launchBrowser: browser.launchBrowser, servePage: server.servePage,
            pageDir: server.pageDir, press: gamePage.press, retried: gamePage.retried};
  } catch (error) {
    if (error.code === 'ERR_MODULE_NOT_FOUND' && /puppeteer/.test(error.message)) {
      process.stderr.write('web_measure: puppeteer-core is not installed ' +
                           '(cd tests/web && npm ci)\n');
      process.exit(1);
    }
    throw error;
  }
}

async function main() {
  const options = parseOptions(process.argv.slice(2));
  const tools = await loadTools();
  const dir = tools.pageDir();
  let sizes;
  try {
    sizes = pageSizes(dir);
  } catch (error) {
    process.stderr.write(`web_measure: no built page in ${dir} (scripts/web): ${error.message}\n`);
    process.exit(1);
  }
  const replayText = readFileSync(options.replay, 'utf8');
  const replayFrames = Number(/^frames (\d+)$/m.exec(replayText)?.[1]);
  const gameServer = await tools.servePage(dir);
  const floorServer = await serveFloor();
  const runs = [];
  const raw = [];
  try {
    process.stdout.write(
        `Ormen's web page in headless Chromium beside a floor page (animation frames, nothing ` +
        `drawn),\n${options.playSeconds} s of play watching ${basename(options.replay)} ` +
        `(${replayFrames} frames) through ormenPage.watch, canvas ` +
        `${options.scale > 0 ? `at ?scale=${options.scale}` : 'filling the page'} in a ` +
        `${kViewport.width}x${kViewport.height} viewport, ${options.runs} ` +
        `${options.runs === 1 ? 'run' : 'runs'}, ` +
        `${options.silent ? 'no click (sound from the pause on)' : 'sound started after the title'}\n`);
    process.stdout.write(
        `ormen.wasm ${sizes.wasm_bytes} bytes, ${sizes.wasm_gzip} gzip -9; ormen.js ` +
        `${sizes.js_bytes} bytes, ${sizes.js_gzip} gzip -9; the page's modules ` +
        `${sizes.modules_gzip} gzip -9; together ` +
        `${sizes.wasm_gzip + sizes.js_gzip + sizes.modules_gzip} gzip -9\n`);
    for (let run = 1; run <= options.runs; run++) {
      // The game, the floor and the probes, turned by one each run.
      const pages = ['game', 'floor', ...kProbes.map((probe) => probe.name)];
      const order = [...pages.slice((run - 1) % pages.length),
                     ...pages.slice(0, (run - 1) % pages.length)];
      const floorFirst = order.indexOf('floor') < order.indexOf('game');
      let game;
      let floor;
      const probes = [];
      for (const which of order) {
        if (which === 'game') {
          game = await measureGame(tools, gameServer.url, options, replayText);
        } else if (which === 'floor') {
          floor = await measureFloor(tools, floorServer.url, options);
        } else {
          const i = kProbes.findIndex((probe) => probe.name === which);
          probes[i] = await measureProbe(tools, floorServer.url, options, kProbes[i]);
        }
      }
      for (const line of game.log) process.stderr.write(`web_measure: run ${run}: ${line}\n`);
      const figures = runFigures(game, floor);
      addProbeFigures(figures, probes);
      runs.push(figures);
      raw.push({version: game.version, canvas: game.start.canvas, menu_still: game.menuStill,
                pause_still: game.pauseStill, floor_first: floorFirst, order,
                probes: probes.map((probe) => probe.shown)});
      printTable(figures, `run ${run} of ${options.runs}: ${game.version}, canvas ` +
                 `${game.start.canvas}, ${floorFirst ? 'floor page first' : 'game page first'}` +
                 `; renderers: ${figures['play.renderers']} in the game's browser, ` +
                 `${floor.renderers} in the floor's`);
      printProbes(figures);
      process.stdout.write(`order: ${order.join(', ')}; probes: ` +
                           `${kProbes.map((probe, i) => `${probe.name} ${probes[i].shown}`).join(', ')}` +
                           `; renderers: ${probes.map((probe) => probe.renderers).join(', ')}\n`);
      const notes = [];
      if (!game.menuStill) notes.push('the menu never stood still before its phase');
      if (!game.pauseStill) notes.push('the pause never stood still before its phase');
      if (figures['play.stretches'] > 1)
        notes.push(`play in ${figures['play.stretches']} watches of the replay`);
      if (figures['title.seconds'] < kTitleSeconds - 0.5)
        notes.push(`the title show ended after ${figures['title.seconds'].toFixed(1)} s`);
      if (notes.length) process.stdout.write(`(${notes.join('; ')})\n`);
    }
  } finally {
    await gameServer.close();
    await floorServer.close();
  }
  const {medians, spreads} = summarize(runs);
  if (runs.length > 1) {
    printTable(medians, `median of ${runs.length} runs`);
    printProbes(medians);
    printTable(spreads, `spread of ${runs.length} runs (largest less smallest)`, true);
    printProbes(spreads, true);
  }
  printTargets(medians);
  process.stdout.write(
      '\nrendr: the renderers (one page in each browser, with its idle helpers), gpu: the GPU\n' +
      'process, brwsr: the browser\'s main process, other: zygotes, network and storage\n' +
      'services. time: the seconds measured; the floor page\'s are as long. Periods in ms.\n' +
      'Probe pages: -floor against play\'s floor; pictures: those put on the canvas a second,\n' +
      'the p99 of their periods and those later than 1.5 periods of 1000/60 ms.\n');
  if (options.json) {
    process.stdout.write(JSON.stringify({
      web_measure: {options: {runs: options.runs, play_seconds: options.playSeconds,
                              replay: basename(options.replay), scale: options.scale,
                              silent: options.silent},
                    sizes, ticks_per_second: kTicksPerSecond, runs, about: raw, medians,
                    spreads},
    }) + '\n');
  }
}

main().catch((error) => {
  process.stderr.write(`web_measure: ${error.stack || error}\n`);
  process.exit(1);
});
