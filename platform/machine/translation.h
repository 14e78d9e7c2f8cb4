// The game's texts in the player's language. The Swedish text written in the
// code is the source: it is the key of every catalogue (po/*.po, built into
// the game by tools/catalogues.py) and the text shown in Swedish, so the
// Swedish game shows exactly what the code says.
#pragma once

#include <span>
#include <string_view>

#include "platform/machine/language.h"
#include "platform/machine/text.h"

namespace ormen {

// One text of a catalogue: the Swedish source text (UTF-8, as the code
// writes it) and its translation (code page 437 bytes).
struct CatalogueEntry {
  std::string_view swedish;
  std::string_view text;
};

// A language's texts, named by its code ("en"), sorted by the Swedish text.
struct Catalogue {
  std::string_view code;
  std::span<const CatalogueEntry> entries;
};

// Every catalogue built into the program (generated from po/*.po).
std::span<const Catalogue> Catalogues();

// Every Swedish text the code marks for translation (generated from
// po/ormen.pot), sorted: what each catalogue must translate.
std::span<const std::string_view> TranslatableTexts();

// The catalogue of `code`, or null when none is built in.
const Catalogue* FindCatalogue(std::string_view code);

// The translation of `swedish` in `catalogue`; the Swedish text itself (code
// page 437) when there is no catalogue or it lacks the text.
Text Translated(const Catalogue* catalogue, std::string_view swedish);

// `swedish` in `language`: the Swedish text itself for Swedish, else the
// language's catalogue's translation.
Text Translated(Language language, std::string_view swedish);

// `pattern` with its first "%s" replaced by `value` (a translated message
// with a file's name in it).
Text Filled(Text pattern, const Text& value);

// Marks a Swedish text kept in a table for the catalogues (xgettext finds it
// by this name); the text is translated where it is shown.
constexpr const char* Translatable(const char* swedish) { return swedish; }

}  // namespace ormen
