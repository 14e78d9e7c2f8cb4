/*
 * Looks up a Swedish source text in the catalogue of the chosen language and falls back to the
 * Swedish itself, so a missing translation still shows a text. A Language is a number: 0 has no
 * catalogue, and n stands for entry n - 1 of Catalogues(). The functions that list languages or
 * turn codes into them count the same way, so the order of Catalogues() must not change during a
 * run.
 */
#include "platform/machine/translation.h"

#include <algorithm>

namespace ormen {

const Catalogue* FindCatalogue(std::string_view code) {
  for (const Catalogue& catalogue : Catalogues())
    if (catalogue.code == code) return &catalogue;
  return nullptr;
}

Text Translated(const Catalogue* catalogue, std::string_view swedish) {
  if (catalogue != nullptr) {
    // The binary search needs the entries sorted bytewise by their UTF-8 Swedish text; an entry
    // out of order may not be found.
    const auto found = std::lower_bound(
        catalogue->entries.begin(), catalogue->entries.end(), swedish,
        [](const CatalogueEntry& entry, std::string_view key) { return entry.swedish < key; });
    // The translation is copied as it is, being code page 437 already; only the fallback needs
    // converting.
    if (found != catalogue->entries.end() && found->swedish == swedish) return Text(found->text);
  }
  return Cp437(swedish);
}

Text Filled(Text pattern, const Text& value) {
  // A pattern without "%s" comes back unchanged, and a "%s" inside `value` is not filled in turn.
  if (const auto at = pattern.find("%s"); at != Text::npos) pattern.replace(at, 2, value);
  return pattern;
}

// A language's catalogue, or null for Swedish.
const Catalogue* CatalogueOf(Language language) {
  const std::span<const Catalogue> catalogues = Catalogues();
  // An index past the last catalogue also gives null, so its texts and its code come out as
  // Swedish.
  if (language.index == 0 || language.index > catalogues.size()) return nullptr;
  return &catalogues[language.index - 1];
}

Text Translated(Language language, std::string_view swedish) {
  if (language == Language::kSwedish) return Cp437(swedish);
  return Translated(CatalogueOf(language), swedish);
}

std::string_view LanguageCode(Language language) {
  const Catalogue* catalogue = CatalogueOf(language);
  return catalogue == nullptr ? "sv" : catalogue->code;
}

std::optional<Language> LanguageOfCode(std::string_view code) {
  if (code == "sv") return Language::kSwedish;
  const std::span<const Catalogue> catalogues = Catalogues();
  for (std::size_t i = 0; i < catalogues.size(); ++i)
    if (catalogues[i].code == code && code != "sv")
      return Language{static_cast<unsigned char>(i + 1)};
  return std::nullopt;
}

std::vector<Language> Languages() {
  std::vector<Language> languages{Language::kSwedish};
  for (std::size_t i = 0; i < Catalogues().size(); ++i)
    languages.push_back(Language{static_cast<unsigned char>(i + 1)});
  return languages;
}

std::string LanguageCodes() {
  // The catalogues are in the order of their codes: "sv" goes in among them.
  const std::span<const Catalogue> catalogues = Catalogues();
  // With catalogues "en" and "uk" this ends at 1, and the list reads "en, sv or uk".
  std::size_t swedish_at = 0;
  while (swedish_at < catalogues.size() && catalogues[swedish_at].code < "sv") ++swedish_at;
  const std::size_t count = catalogues.size() + 1;
  std::string list;
  for (std::size_t i = 0; i < count; ++i) {
    // Past the place of "sv", the list runs one ahead of the catalogues.
    const std::string_view code =
        i == swedish_at ? "sv" : catalogues[i < swedish_at ? i : i - 1].code;
    list.append(i == 0 ? "" : i + 1 == count ? " or " : ", ").append(code);
  }
  return list;
}

}  // namespace ormen
