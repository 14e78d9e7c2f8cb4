// Minifies one of the page's modules for the built page, with the terser
// that comes with Debian's Emscripten: its comments and spaces gone, its
// own names shortened (the module's scope only: what it imports and exports
// keeps its name). That terser has no compressor, so the code itself stays
// as written.
//
//   node tools/minify_page.mjs INPUT.js OUTPUT.js [TERSER.js]
import {readFileSync, renameSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';

const [input, output, terserPath = '/usr/share/emscripten/third_party/terser/terser.js'] =
  process.argv.slice(2);
if (!input || !output) {
  console.error('usage: node tools/minify_page.mjs INPUT.js OUTPUT.js [TERSER.js]');
  process.exit(2);
}
// Its bundle exports next to nothing; its parser and printer are taken from
// its scope.
const bundle = readFileSync(terserPath, 'utf8');
const terser = new Function('exports', 'require', bundle + '\nreturn { parse, OutputStream };')(
  {},
  createRequire(import.meta.url),
);
try {
  const tree = terser.parse(readFileSync(input, 'utf8'), {module: true, filename: input});
  tree.figure_out_scope({module: true});
  tree.compute_char_frequency({});
  tree.mangle_names({module: true, toplevel: true});
  const out = terser.OutputStream({ecma: 2017, comments: false, ascii_only: true});
  tree.print(out);
  writeFileSync(output + '.partial', out.get() + '\n');
  renameSync(output + '.partial', output);
} catch (error) {
  const where = error.line ? `:${error.line}:${error.col}` : '';
  console.error(`minify_page.mjs: ${input}${where}: ${error.message}`);
  if (process.env.DEBUG) console.error(error.stack);
  process.exit(1);
}
