// The four Difficulties and their names: the value the game computes with,
// the name the menu shows, the word a replay's file name holds and the title
// of the highscore table. A 4 (only from an edited settings file) is none of
// them: it has no name and no title.
#pragma once

#include <array>

#include "core/game.h"
#include "platform/machine/translation.h"

namespace ormen {

struct DifficultyNames {
  Difficulty value;
  const char* name;   // UTF-8, the Swedish name the menu shows translated
  const char* word;   // ASCII, for file names (the same in every language)
  const char* title;  // UTF-8, 18 characters so that each covers the one before, translated
};

inline constexpr std::array<DifficultyNames, 4> kDifficulties = {{
    {1, Translatable("Lätt"), "latt", Translatable(" Highscore - Lätt ")},
    {2, Translatable("Mellan"), "mellan", Translatable("Highscore - Mellan")},
    {3, Translatable("Svår"), "svar", Translatable(" Highscore - Svår ")},
    {5, Translatable("Extrem"), "extrem", Translatable("Highscore - Extrem")},
}};

// The word of a level that is none of the four.
inline constexpr const char* kOtherLevelWord = "niva";

// The names of `difficulty`, or null when it is none of the four.
inline const DifficultyNames* FindDifficulty(Difficulty difficulty) {
  for (const DifficultyNames& names : kDifficulties)
    if (names.value == difficulty) return &names;
  return nullptr;
}

}  // namespace ormen
