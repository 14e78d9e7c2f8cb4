// The outer loop (one game per pass) and the play loop (one tick per pass).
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

// Resets the play state, shows the stage banner, plays one game and runs the
// game-over dialogue.
void PlayOneGame(Game& game);
// The play loop of one game: ticks until a collision or Esc.
void RunPlayLoop(Game& game);
// The outer loop: games one after another, never returns.
[[noreturn]] void RunOuterLoop(Game& game);

enum class TickOutcome { Running, GameOver };
// One tick of the play loop: a key, a step of the snake, eating or colliding,
// and the head wipe that sets the pace.
TickOutcome PlayTick(Game& game);

// The score bar back to its 30-pixel stub.
void ResetScoreBar(Game& game);
// After a meal: the bar rises past every record the running score beats.
void ExtendScoreBar(Game& game);

}  // namespace ormen
