// The dialogue after each game on screen: the score, the name entry or
// "Game Over", and the question, answered as records/question_step.h decides.
#include "records/game_over.h"

#include <cstdint>

#include "core/fades.h"
#include "core/keys.h"
#include "core/playfield.h"
#include "records/name_entry.h"
#include "records/question_step.h"

namespace ormen {

namespace {

// Polls, a frame at a time, until a key answers the question.
QuestionAnswer ReadAnswer(Display& display, Language language) {
  for (;;) {
    const QuestionAnswer answer = QuestionStep(display.PollKey(), language);
    if (answer == QuestionAnswer::QuitAtOnce) return answer;
    if (answer != QuestionAnswer::None) {
      display.AnnounceSound(SoundEvent::MenuChoose);
      return answer;
    }
  }
}

}  // namespace

QuestionAnswer GameOverDialogue(Game& game, std::int16_t final_score) {
  const bool enters_table = EntersTable(game.highscores, final_score);
  // The replay says the result entered the table: an end from here on keeps it.
  if (enters_table) BeginPendingHighscore(game, final_score);
  FadeOut(game);
  DrawPlayfieldFrame(game);
  game.display.SetTextCursor(16, 21);
  game.display.PrintText(Translated(game.language, "Poäng:") + " ", false);
  game.display.PrintUsing(Cp437("#####"), {final_score});

  if (enters_table) {
    EnterHighscoreName(game, final_score);
    PrintAt(game.display, 16, 21, Text(12, ' '));
  } else {
    PrintCentred(game, kGameOverRow, kGameOverColumn, kGameOverText);
    game.display.AnnounceSound(SoundEvent::GameOver);
    FadeIn(game);
    WaitForKey(game);
    const Text game_over = Translated(game.language, kGameOverText);
    PrintAt(game.display, kGameOverRow, CentredColumn(kGameOverColumn, kGameOverText, game_over),
            Text(game_over.size(), ' '));
    PrintAt(game.display, 16, 21, Text(12, ' '));
  }

  PrintCentred(game, 15, 17, Translatable("Vill du spela igen?"));
  PrintAt(game.display, 16, 24, "(" + YesKey(game.language) + "/" + NoKey(game.language) + ")");
  const QuestionAnswer answer = ReadAnswer(game.display, game.language);
  // Alt+F4 fades out on its way to the end of the program.
  if (answer != QuestionAnswer::QuitAtOnce) FadeOut(game);
  return answer;
}

}  // namespace ormen
