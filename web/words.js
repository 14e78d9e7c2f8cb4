// The page's own words (the game's texts are the game's own): Swedish in
// the code, as T('page', swedish) marks them for po/ormen.pot, and every
// other built-in language's from its po/CODE.po, put in below when the
// page is built (tools/catalogues.py --page). The languages are Swedish,
// the default, then the catalogues in the order of their codes, as the game
// has them. Nothing here touches the document: node can read the table.

export const kCatalogues = /* catalogues */ {};
export const kLanguages = ['sv'].concat(Object.keys(kCatalogues).sort());

// The page's language now.
export let language = 'sv';

export function setLanguage(code) {
  language = code;
}

// The page's word `swedish` (of `context`) in `code`: the Swedish itself
// when the language lacks it.
export function T(context, swedish, code = language) {
  const catalogue = kCatalogues[code];
  return (catalogue && catalogue[context + '\u0004' + swedish]) || swedish;
}

// The page's words in the page's language; `other` names the next
// language, which the language button switches to, in that language.
export function words() {
  const next = kLanguages[(kLanguages.indexOf(language) + 1) % kLanguages.length];
  return {
    fullscreen: T('page', 'Helskärm'),
    fullscreenTitle: T('page', 'Helskärm (Alt+Enter)'),
    keyboard: T('page', 'Tangentbord'),
    keyboardTitle: T('page', 'Telefonens tangentbord, för ett namn'),
    replays: T('page', 'Repriser'),
    replaysTitle: T('page', 'Sparade spel: ladda ner ett, titta på ett'),
    touch: T('page', 'Tryck för att börja, svep för att styra'),
    replaysHeading: T('page heading', 'Repriser'),
    openReplay: T('page', 'Öppna en repris…'),
    close: T('page', 'Stäng'),
    download: T('page', 'Ladda ner'),
    watch: T('page', 'Visa'),
    // TRANSLATORS: the language's own name, in itself (on the button of the page in
    // another language).
    other: T('page', 'Svenska', next),
    // TRANSLATORS: the language button's title, in the language it switches to.
    otherTitle: T('page', 'Spela på svenska', next),
    otherLanguage: next,
    otherTab: T(
      'page',
      'Ormen är redan öppet i en annan flik. Det börjar här när den fliken stängs.',
    ),
    ended: T('page', 'Ormen har avslutats.'),
    stopped: T('page', 'Spelet stannade.'),
    playAgain: T('page', 'Spela igen'),
    tooLarge: (size, largest) =>
      // TRANSLATORS: {size} and {largest} are numbers of bytes.
      T('page', 'Filen är för stor för en repris: {size} byte, högst {largest}.')
        .replace('{size}', size)
        .replace('{largest}', largest),
    world: T('page', 'Världstabell'),
    worldTitle: T('page', 'De bästa spelen i världen: titta på ett, skicka ditt'),
    worldHeading: T('page heading', 'Världstabell'),
    difficulties: [T('page', 'Lätt'), T('page', 'Mellan'), T('page', 'Svår'), T('page', 'Extrem')],
    columns: [
      T('page', 'Plats'),
      T('page', 'Namn'),
      T('page', 'Poäng'),
      T('page', 'Nivå'),
      T('page', 'Datum'),
      '',
    ],
    earlier: T('page', 'Föregående'),
    later: T('page', 'Nästa'),
    auto: T('page', 'Skicka mina spel'),
    name: T('page', 'Namn'),
    sendFile: T('page', 'Skicka en repris…'),
    send: T('page', 'Skicka till världstabellen'),
    sendButton: T('page', 'Skicka'),
    sentLater: T('page', 'Skickas senare.'),
    // TRANSLATORS: {rank} is a number, {table} a Difficulty's name.
    rank: (rank, table) =>
      T('page', 'Plats {rank} i {table}.').replace('{rank}', rank).replace('{table}', table),
    link: T('page', 'Länk'),
    mine: T('page', 'Ditt spel'),
    refused: T('page', 'Världstabellen tog inte spelet: '),
    badName: T('page', 'Ett namn är 1 till 16 av bokstäverna a–z, å, ä, ö och blanksteg.'),
    noAnswer: T('page', 'Världstabellen svarar inte.'),
    noGames: T('page', 'Inga spel här ännu.'),
    offlineCopy: T('page', 'Sparad kopia – ingen förbindelse.'),
    cannotStart: T('page', 'Ormen kunde inte starta: '),
    aborted: T('page', 'Ormen stannade: '),
  };
}
