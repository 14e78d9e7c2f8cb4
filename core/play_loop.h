// The play loop of one game (one tick per pass) and the score bar.
#pragma once

#include <cstdint>

#include "core/game.h"

namespace ormen {

// Ring indices run 0 to 1,099 and wrap at both ends.
constexpr std::int16_t NextRingIndex(std::int16_t index) {
  return static_cast<std::int16_t>(index == kRingPositions - 1 ? 0 : index + 1);
}
constexpr std::int16_t PreviousRingIndex(std::int16_t index) {
  return static_cast<std::int16_t>(index == 0 ? kRingPositions - 1 : index - 1);
}

// The snake at the start cell, heading right, with the ring indices a game
// starts with: what a new game has and a stage clear puts back.
void PutSnakeAtStart(PlayState& play);

// A new game up to its first tick: the play state and the score bar reset,
// the stage banner faded in and its key waited for (AnnounceGame), then the
// playfield cleared and the first food placed (BeginPlay). Between the two
// the game starts: from there on only its keys decide what happens.
void AnnounceGame(Game& game);
void BeginPlay(Game& game);

// Running: the game goes on; GameOver: a collision or Esc; Quit: Alt+F4,
// which ends the program at once.
enum class TickOutcome { Running, GameOver, Quit };
// One tick of the play loop: a key (a focus loss of the window counts as
// Enter), a step of the snake, eating or colliding, and the head wipe that
// sets the pace.
TickOutcome PlayTick(Game& game);
// The play loop of one game: ticks until one ends the game; tells how.
TickOutcome RunPlayLoop(Game& game);

// The score bar back to its 30-pixel stub.
void ResetScoreBar(Game& game);
// After a meal: the bar rises past every record the running score beats.
void ExtendScoreBar(Game& game);

}  // namespace ormen
