// Debian's Chromium, headless, as the page's tests and measurements drive it
// (puppeteer-core: no browser of its own is downloaded). CHROMIUM names
// another browser; else the first chromium on PATH.
import {accessSync, constants, mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {delimiter, join} from 'node:path';
import puppeteer from 'puppeteer-core';

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      try {
        accessSync(join(dir, name), constants.X_OK);
        return join(dir, name);
      } catch {}
    }
  }
  throw new Error('no chromium on PATH (install Debian\'s chromium, or set CHROMIUM)');
}

// A new browser with an empty profile of its own (removed at close), or on
// `profile` (kept: a browser started again on it finds its storage). Its
// background connections are off: this machine's network is closed, and a
// test must not wait on it. As root Chromium starts only without its
// sandbox; a user's runs keep it.
export async function launchBrowser(extraArgs = [], {profile: kept} = {}) {
  const profile = kept || mkdtempSync(join(tmpdir(), 'ormen-chromium-'));
  const args = [
    '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-default-apps',
    ...extraArgs,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    userDataDir: profile,
    args,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      if (!kept) rmSync(profile, {recursive: true, force: true});
    }
  };
  return browser;
}
