#include "app/ending.h"

#include "core/fades.h"
#include "core/time_of_day.h"
#include "presentation/exit_animation.h"
#include "records/settings.h"

namespace ormen {

namespace {

constexpr float kFinalWaitSeconds = 0.3F;

// Polls the clock once a frame until the wait has passed.
void WaitFinalPause(Game& game, float start) {
  while (SecondsSince(start, game.display.TimeOfDay()) < kFinalWaitSeconds) {
    game.display.WaitVerticalRetrace();
  }
}

}  // namespace

void ExitSequence(Game& game) {
  PlayExitAnimation(game);
  const float start = game.display.TimeOfDay();
  SaveSettings(game);
  WaitFinalPause(game, start);
  game.display.EndProgram(0);
}

void QuitAtOnce(Game& game) {
  FadeOut(game);
  SaveSettings(game);
  game.display.EndProgram();
}

}  // namespace ormen
