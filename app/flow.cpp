/*
 * Moves the player between menu, game and game-over dialogue. RunOuterLoop plays games without
 * end; after each one FinishGame either returns for another, runs the menu first, or ends the
 * program. Leaving is done by calls that do not return.
 */
#include "app/flow.h"

#include "app/ending.h"
#include "app/recording.h"
#include "core/fades.h"
#include "core/play_loop.h"
#include "core/playfield.h"
#include "records/game_over.h"
#include "records/highscore_table.h"
#include "records/menu_steps.h"
#include "records/menus.h"

namespace ormen {

void MainMenu(Game& game) {
  ClearPlayfield(game);
  for (;;) {
    switch (ChooseMainEntry(game)) {
      case kSpela:
        // Fades before clearing, so the menu does not vanish at a stroke.
        FadeOut(game);
        ClearPlayfield(game);
        return;
      case kLevel:
        FadeOut(game);
        ClearPlayfield(game);
        ChooseDifficulty(game);
        ShowHighscores(game);
        break;
      default:
        ExitSequence(game);
    }
  }
}

void FinishGame(Game& game, std::int16_t final_score) {
  const QuestionAnswer answer = GameOverDialogue(game, final_score);
  if (answer == QuestionAnswer::QuitAtOnce) QuitAtOnce(game);
  if (answer == QuestionAnswer::BackToMenu) MainMenu(game);
}

void PlayOneGame(Game& game) {
  AnnounceGame(game);
  TickOutcome outcome = TickOutcome::Running;
  {
    // Finish also stops the destructor from keeping a second, cut replay.
    GameRecording recording(game);
    BeginPlay(game);
    outcome = RunPlayLoop(game);
    KeepReplay(game.display, recording.Finish());
  }
  // Comes after KeepReplay, since QuitAtOnce never returns.
  if (outcome == TickOutcome::Quit) QuitAtOnce(game);
  FinishGame(game, game.play.score);
}

void RunOuterLoop(Game& game) {
  for (;;) {
    PlayOneGame(game);
    DrawPlayfieldFrame(game);
  }
}

}  // namespace ormen
