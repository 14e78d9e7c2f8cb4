// The page as an app: its service worker (sw.js, beside the page, its scope
// the page's folder) registered, which keeps the page's files for play
// without a network. Browsers allow one only in a secure context (https, or
// the machine's own localhost); under the page's test parameters only when
// the address asks for it too (?sw), so that the tests' pages load from the
// server alone.
import {search, testing} from './params.js';

export function registerWorker() {
  if (!window.isSecureContext || !navigator.serviceWorker) return;
  if (testing && !search.has('sw')) return;
  navigator.serviceWorker.register('sw.js').catch((error) => console.warn(String(error)));
}
