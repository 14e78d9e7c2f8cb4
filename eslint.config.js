// ESLint's rules for the page's code (scripts/check-format runs it, with
// Prettier for the layout): the page's modules (web/*.js), the game's
// Emscripten libraries (platform/web/*.js, scripts in Emscripten's library
// scope) and the build's page tool. ESLint's recommended rules, nothing of
// style: that is Prettier's.
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  js.configs.recommended,
  // A caught error may go unread (the Emscripten libraries are ES2017,
  // where a catch names its error).
  {rules: {'no-unused-vars': ['error', {caughtErrors: 'none'}]}},
  {
    // The page's minifier (tools/minify_page.mjs, Emscripten's terser 3)
    // reads ES2019 and import(): nothing newer in the page's modules.
    files: ['web/*.js'],
    languageOptions: {ecmaVersion: 2022, sourceType: 'module', globals: globals.browser},
    rules: {
      'no-restricted-syntax': [
        'error',
        {selector: 'ChainExpression', message: 'the minifier reads no optional chaining'},
        {
          selector: "LogicalExpression[operator='??']",
          message: 'the minifier reads no nullish coalescing',
        },
        {selector: 'PropertyDefinition', message: 'the minifier reads no class fields'},
        {
          selector: 'AssignmentExpression[operator=/^(\\?\\?|&&|\\|\\|)=$/]',
          message: 'the minifier reads no logical assignment',
        },
      ],
    },
  },
  {
    // What Emscripten's library scope has beside the browser's.
    files: ['platform/web/*.js'],
    languageOptions: {
      ecmaVersion: 2017,
      sourceType: 'script',
      globals: {
        ...globals.browser,
        mergeInto: 'readonly',
        LibraryManager: 'readonly',
        Module: 'readonly',
        Asyncify: 'readonly',
        FS: 'readonly',
        IDBFS: 'readonly',
        SYSCALLS: 'readonly',
        HEAP16: 'readonly',
        HEAP32: 'readonly',
        UTF8ToString: 'readonly',
        lengthBytesUTF8: 'readonly',
        stringToUTF8: 'readonly',
        _malloc: 'readonly',
      },
    },
  },
  {
    files: ['tools/*.mjs'],
    languageOptions: {ecmaVersion: 2022, sourceType: 'module', globals: globals.node},
  },
  {
    files: ['eslint.config.js'],
    languageOptions: {sourceType: 'commonjs', globals: globals.node},
  },
];
