#!/usr/bin/env bash
# tools/catalogues.py over small catalogues: a translation in code page 437
# becomes its bytes, a fuzzy or empty one is left out, and a character
# outside code page 437 or a control character stops the build, naming the
# file and the line; the page's words go to the page's script alone.
#
#   tests/catalogues_test.sh PYTHON PATH/TO/catalogues.py
set -uo pipefail
python=$1
tool=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

printf '%s\n' 'msgid "Lätt"' 'msgstr ""' '' 'msgid "Svår"' 'msgstr ""' >"$work/ormen.pot"

# A catalogue of `lines` (one entry each: msgid, msgstr, flag) as xx.po.
catalogue() {
  printf '%s\n' 'msgid ""' 'msgstr ""' '"Content-Type: text/plain; charset=UTF-8\n"' '' "$@" \
    >"$work/xx.po"
}

catalogue 'msgid "Lätt"' 'msgstr "Lätt är Easy"' '' '#, fuzzy' 'msgid "Svår"' 'msgstr "Hard"'
if ! "$python" "$tool" "$work/out.cpp" "$work/ormen.pot" "$work/xx.po" 2>"$work/err"; then
  fail "a good catalogue was refused: $(cat "$work/err")"
else
  # ä is code page 437's 0x84, octal 204.
  grep -q 'std::string_view("L\\204tt \\204r Easy", 12)' "$work/out.cpp" ||
    fail "the translation is not its code page 437 bytes: $(grep Easy "$work/out.cpp")"
  grep -q '"Hard"' "$work/out.cpp" && fail "a fuzzy translation was kept"
  grep -q '"Sv\\303\\245r",' "$work/out.cpp" || fail "the template's texts are not listed"
fi

# A catalogue whose one entry (on line 5) has `msgstr` must be refused, naming xx.po:5.
expect_refused() {
  local what=$1 msgstr=$2
  catalogue 'msgid "Lätt"' "msgstr \"$msgstr\""
  rm -f "$work/out.cpp"
  if "$python" "$tool" "$work/out.cpp" "$work/ormen.pot" "$work/xx.po" 2>"$work/err"; then
    fail "$what was taken"
  elif ! grep -q 'xx.po:5' "$work/err"; then
    fail "$what: the message names no file and line: $(cat "$work/err")"
  fi
  [ -e "$work/out.cpp" ] && fail "$what left an output"
}
expect_refused "an arrow outside code page 437" 'Easy →'
expect_refused "a Polish letter outside code page 437" 'Łatwy'
expect_refused "a tab" 'Easy\t'

# The page's words (msgctxt "page..."): UTF-8 HTML text, so no code page 437
# rule, out of the C++ table, and put into the page's script by --page.
catalogue 'msgid "Lätt"' 'msgstr "Easy"' '' 'msgctxt "page"' 'msgid "Stäng"' 'msgstr "Close →"' \
  '' 'msgctxt "page heading"' 'msgid "Repriser"' 'msgstr "Kept games"'
printf '%s\n' 'const kCatalogues = /* catalogues */ {};' >"$work/page.js"
if ! "$python" "$tool" "$work/out.cpp" "$work/ormen.pot" "$work/xx.po" 2>"$work/err"; then
  fail "a catalogue with page words was refused: $(cat "$work/err")"
else
  grep -q 'Close' "$work/out.cpp" && fail "a page word is in the game's table"
fi
if ! "$python" "$tool" --page "$work/page.js" "$work/page.out.js" "$work/ormen.pot" "$work/xx.po" \
  2>"$work/err"; then
  fail "the page's words were refused: $(cat "$work/err")"
else
  grep -qF '{"xx": {"page\u0004St\u00e4ng": "Close \u2192", "page heading\u0004Repriser": "Kept games"}}' \
    "$work/page.out.js" || fail "the page's words are not put in: $(cat "$work/page.out.js")"
fi
catalogue 'msgctxt "menu"' 'msgid "Lätt"' 'msgstr "Easy"'
"$python" "$tool" "$work/out.cpp" "$work/ormen.pot" "$work/xx.po" 2>"$work/err" &&
  fail "a context other than the page's was taken"
cp "$work/xx.po" "$work/sv.po"
"$python" "$tool" "$work/out.cpp" "$work/ormen.pot" "$work/sv.po" 2>"$work/err" &&
  fail "a catalogue sv.po was taken"

[ "$failures" = 0 ] && echo "catalogues_test: all passed"
exit $((failures > 0))
