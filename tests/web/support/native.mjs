// The desktop's ormen-headless (ORMEN_HEADLESS, else build/ormen-headless of
// this checkout), which the page's runs are compared with.
import {execFileSync, spawnSync} from 'node:child_process';
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';

const kRoot = resolve(new URL('../../..', import.meta.url).pathname);

export function headlessPath() {
  return process.env.ORMEN_HEADLESS || join(kRoot, 'build/ormen-headless');
}
export const dataDir = join(kRoot, 'data');
export const fixtureDir = join(kRoot, 'tests/data/replays');

// A folder of its own for a native run, removed by cleanup().
export function scratch() {
  const dir = mkdtempSync(join(tmpdir(), 'ormen-web-test-'));
  return {dir, cleanup: () => rmSync(dir, {recursive: true, force: true})};
}

// Runs ormen-headless in a new play directory under `dir` with the asset
// files, the clock at `time` (seconds of the day) and the options; its
// status and output.
export function runHeadless(dir, time, options) {
  const clock = new Date(time * 1000).toISOString().slice(11, 22);
  const result = spawnSync(headlessPath(), [
    '--play-dir', join(dir, 'play'), '--data-dir', dataDir, '--copy-assets', '--time', clock,
    ...options,
  ], {encoding: 'utf8', cwd: dir});
  return {status: result.status, stdout: result.stdout, stderr: result.stderr};
}

// `ormen-headless --verify` of a replay's text: its status and output.
export function verifyReplay(dir, text) {
  const path = join(dir, 'verify.txt');
  writeFileSync(path, text);
  const result = spawnSync(headlessPath(), ['--verify', path], {encoding: 'utf8', cwd: dir});
  return {status: result.status, output: result.stdout + result.stderr};
}

export function headlessVersion() {
  return execFileSync(headlessPath(), ['--version'], {encoding: 'utf8'});
}
