// The page's own words in the built page: every built-in catalogue
// (po/CODE.po) is in the page's script, with every word web/page.js marks
// (po/ormen.pot's msgctxt "page..." entries) translated.
import assert from 'node:assert/strict';
import {readdirSync, readFileSync} from 'node:fs';
import {join} from 'node:path';
import {test} from 'node:test';
import {fileURLToPath} from 'node:url';

import {pageDir} from './support/page_server.mjs';

const kRepo = fileURLToPath(new URL('../..', import.meta.url));

// The page words' keys of a .po or .pot file: msgctxt, U+0004, msgid.
function pageKeys(path) {
  const keys = [];
  let context = null, id = null, field = null;
  const finish = () => {
    if (context !== null && id !== null && context.startsWith('page')) keys.push(context + '\u0004' + id);
    context = id = field = null;
  };
  for (const line of readFileSync(path, 'utf8').split('\n')) {
    const start = /^(msgctxt|msgid|msgstr) (".*")$/.exec(line);
    if (start) {
      if (start[1] === 'msgctxt' || (start[1] === 'msgid' && id !== null)) finish();
      field = start[1];
      const value = JSON.parse(start[2]);
      if (field === 'msgctxt') context = value;
      if (field === 'msgid') id = value;
    } else if (/^".*"$/.test(line) && field === 'msgid') {
      id += JSON.parse(line);
    } else if (line === '') {
      finish();
    }
  }
  finish();
  return keys.sort();
}

test('the built page has every language\'s words for every word it marks', () => {
  const script = readFileSync(join(pageDir(), 'page.js'), 'utf8');
  const table = /const kCatalogues = (\{.*\});\n/.exec(script);
  assert.ok(table, 'the page\'s script has its catalogues put in');
  const catalogues = JSON.parse(table[1]);
  const codes = readdirSync(join(kRepo, 'po')).filter((name) => name.endsWith('.po'))
                    .map((name) => name.slice(0, -3)).sort();
  assert.deepEqual(Object.keys(catalogues).sort(), codes);
  const marked = pageKeys(join(kRepo, 'po', 'ormen.pot'));
  assert.ok(marked.length > 0, 'the template has the page\'s words');
  for (const code of codes) {
    assert.deepEqual(Object.keys(catalogues[code]).sort(), marked, code);
    for (const key of marked) assert.notEqual(catalogues[code][key], '', `${code}: ${key}`);
  }
  // The language button names each language in itself.
  assert.equal(catalogues.en?.['page\u0004Svenska'], 'English');
});
