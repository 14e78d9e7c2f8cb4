// What a game starts from, noted into its replay when it is recorded and put
// back when the replay is played: the scores its score bar measures
// against, the random generator's state, and the ring entries 1 to 5 that
// the last game left (the first five ticks erase their cells).
#pragma once

#include "core/game.h"
#include "replay/replay_format.h"

namespace ormen {

// The Difficulty, the language, the ten highscores (scores and names), the
// random state and the ring entries of `game` as its play is about to begin.
void NoteGameStart(const Game& game, Replay& replay);

// The Difficulty, the language (of every text drawn from here on, and of
// the keys) and the table the replayed game measured against: its scores
// and names (blank from a replay that keeps none).
void PutReplayedTable(const Replay& replay, Game& game);

// The random state and the ring entries the replayed game began with.
void PutReplayedStart(const Replay& replay, Game& game);

}  // namespace ormen
