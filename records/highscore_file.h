// The highscore file of each Difficulty: ten 18-byte records with scrambled
// names and offset scores.
#pragma once

#include <array>
#include <cstdint>

#include "core/game.h"

namespace ormen {

Text ScrambleName(const Text& name, std::int16_t record);
Text DescrambleName(const Text& stored, std::int16_t record);
Text HighscoreFileName(Difficulty difficulty);
// Record r (1 to 10) of the file as stored: the scrambled name, then the
// score plus the record's offset, little-endian. A stored score that comes
// back negative reads as the default entry.
using StoredHighscore = std::array<std::uint8_t, 18>;
StoredHighscore StoreHighscore(const HighscoreRecord& slot, std::int16_t record);
HighscoreRecord ReadStoredHighscore(const StoredHighscore& stored, std::int16_t record);
// Both call `row_done(r)` right after slot or record r (1 to 10) is done.
void LoadHighscores(Game& game, void (*row_done)(Game&, std::int16_t) = nullptr);
void SaveHighscores(Game& game, void (*row_done)(Game&, std::int16_t) = nullptr);

}  // namespace ormen
