/*
 * Copies a game's starting state into a replay and back, in mirrored loops that must keep the same
 * index mapping. The game's highscores and ring are read from index 1 while the replay's arrays
 * start at 0, so the loops shift the index on the replay's side.
 */
#include "replay/replay_start.h"

#include <utility>

namespace ormen {

namespace {

constexpr std::size_t kRingEntries = 5;

}  // namespace

void NoteGameStart(const Game& game, Replay& replay) {
  replay.difficulty = game.difficulty;
  replay.language = game.language;
  replay.random_state = game.display.RandomState();
  for (std::size_t place = 1; place <= replay.highscores.size(); ++place) {
    replay.highscores[place - 1] = game.highscores[place].score;
    replay.names[place - 1] = game.highscores[place].name;
  }
  for (std::size_t entry = 1; entry <= kRingEntries; ++entry) {
    // x and y alternate in ring_start: entry 1 fills slots 0 and 1, entry 5 fills slots 8 and 9.
    replay.ring_start[2 * entry - 2] = game.ring.x[entry];
    replay.ring_start[2 * entry - 1] = game.ring.y[entry];
  }
}

void PutReplayedTable(const Replay& replay, Game& game) {
  game.difficulty = replay.difficulty;
  game.language = replay.language;
  for (std::size_t place = 1; place <= replay.highscores.size(); ++place) {
    Text name = replay.names[place - 1];
    name.resize(kNameLength, ' ');  // blank when the replay keeps no names
    game.highscores[place] = {std::move(name), replay.highscores[place - 1]};
  }
}

void PutReplayedStart(const Replay& replay, Game& game) {
  game.display.SetRandomState(replay.random_state);
  for (std::size_t entry = 1; entry <= kRingEntries; ++entry) {
    game.ring.x[entry] = replay.ring_start[2 * entry - 2];
    game.ring.y[entry] = replay.ring_start[2 * entry - 1];
  }
}

}  // namespace ormen
