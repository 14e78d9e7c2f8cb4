// The languages the game's texts come in: Swedish, the game's own and the
// default everywhere, and one for each catalogue built into the program
// (po/CODE.po). Another than Swedish is used only when a player asks for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormen {

// A language by its place among the built-in ones: 0 is Swedish, n the n-th
// built-in catalogue (in the order of their codes).
struct Language {
  unsigned char index = 0;

  static const Language kSwedish;

  friend constexpr bool operator==(Language, Language) = default;
};

inline constexpr Language Language::kSwedish{};

// The code a player, a preferences file or a replay names a language by
// ("sv", or its catalogue's: "en").
std::string_view LanguageCode(Language language);

// The language of a code ("sv" or a built-in catalogue's), or none for any
// other text.
std::optional<Language> LanguageOfCode(std::string_view code);

// Every built-in language, Swedish first.
std::vector<Language> Languages();

// The built-in languages' codes in alphabetical order for a message: "en or
// sv", "en, sv or xx".
std::string LanguageCodes();

}  // namespace ormen
