// The page's language: its words put on the page, and the language button.
// ?lang=en (or any built-in code) in the address, for links, or the button
// since: the player's choice, which wins for this page and is kept. Without
// one the game's preferences say, once the storage is read (Swedish until
// then). Never the browser's locale.
import {page} from './bridge.js';
import {canvas} from './canvas.js';
import {renewNotice} from './notice.js';
import {search} from './params.js';
import {listReplays} from './replays.js';
import {kLanguages, language, setLanguage, words} from './words.js';
import {showWorldWords} from './world.js';

export let chosenLanguage = kLanguages.includes(search.get('lang')) ? search.get('lang') : '';
setLanguage(chosenLanguage || 'sv');

// The page's words in its language now, the notice shown included.
export function showWords() {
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
  showWorldWords();
  renewNotice();
}

// The language the game's preferences give, where the player chose none.
export function takePreferred(preferred) {
  if (chosenLanguage) return;
  setLanguage(kLanguages.includes(preferred) ? preferred : 'sv');
  showWords();
}

// The other language: the page's words at once, then `switched()` (main.js
// ends the game in play and starts it again in it).
export function onSwitch(switched) {
  document.getElementById('language').addEventListener('click', () => {
    setLanguage(words().otherLanguage);
    chosenLanguage = language;
    if (search.has('lang')) {
      search.delete('lang');
      const rest = search.toString();
      history.replaceState(null, '', location.pathname + (rest ? '?' + rest : '') + location.hash);
    }
    showWords();
    canvas.focus();
    switched();
  });
}
