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
    const auto found = std::lower_bound(
        catalogue->entries.begin(), catalogue->entries.end(), swedish,
        [](const CatalogueEntry& entry, std::string_view key) { return entry.swedish < key; });
    if (found != catalogue->entries.end() && found->swedish == swedish) return Text(found->text);
  }
  return Cp437(swedish);
}

Text Filled(Text pattern, const Text& value) {
  if (const auto at = pattern.find("%s"); at != Text::npos) pattern.replace(at, 2, value);
  return pattern;
}

Text Translated(Language language, std::string_view swedish) {
  if (language == Language::kSwedish) return Cp437(swedish);
  return Translated(FindCatalogue(LanguageCode(language)), swedish);
}

}  // namespace ormen
