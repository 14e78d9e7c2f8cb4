// The highscore file of each Difficulty: ten 18-byte records with scrambled
// names and offset scores.
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

Text ScrambleName(const Text& name, std::int16_t record);
Text DescrambleName(const Text& stored, std::int16_t record);
Text HighscoreFileName(Difficulty difficulty);
// Both call `row_done(r)` right after slot or record r (1 to 10) is done.
void LoadHighscores(Game& game, void (*row_done)(Game&, std::int16_t) = nullptr);
void SaveHighscores(Game& game, void (*row_done)(Game&, std::int16_t) = nullptr);

}  // namespace ormen
