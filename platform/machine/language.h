// The languages the game's texts come in. Swedish is the game's own and the
// default everywhere; another is used only when a player asks for it.
#pragma once

#include <optional>
#include <string_view>

namespace ormen {

enum class Language : unsigned char { kSwedish, kEnglish };

// The code a player, a preferences file or a replay names a language by.
constexpr std::string_view LanguageCode(Language language) {
  return language == Language::kEnglish ? "en" : "sv";
}

// The language of a code ("sv", "en"), or none for any other text.
constexpr std::optional<Language> LanguageOfCode(std::string_view code) {
  if (code == "sv") return Language::kSwedish;
  if (code == "en") return Language::kEnglish;
  return std::nullopt;
}

}  // namespace ormen
