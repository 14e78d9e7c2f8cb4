#include "records/game_over.h"

#include <cstdint>

#include "core/keys.h"
#include "core/playfield.h"
#include "presentation/palette.h"
#include "records/exit_sequence.h"
#include "records/menus.h"
#include "records/name_entry.h"

namespace ormen {

namespace {

constexpr std::size_t kTenthPlace = 10;

// A key with A to Z lowered. Only ordinary keys are lowered: an extended
// key keeps its scan code, so that Left (NUL and "K") stays Left.
Text LoweredKey(Text key) {
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') key[0] = static_cast<char>(key[0] + 32);
  return key;
}

// Polls until the answer to the question; true for another game at once.
bool AnswerPlayAgain(Game& game) {
  for (;;) {
    const Text key = LoweredKey(game.display.PollKey());
    if (key == kAltF4Key) QuitAtOnce(game);
    if (key == "n" || key == kEscKey) return false;
    if (key == "j" || key == kEnterKey) return true;
  }
}

}  // namespace

void GameOverDialogue(Game& game, std::int16_t final_score) {
  FadeOut(game);
  DrawPlayfieldFrame(game);
  game.display.SetTextCursor(16, 21);
  game.display.PrintText(Cp437("Poäng: "), false);
  game.display.PrintUsing(Cp437("#####"), {final_score});

  if (game.highscores[kTenthPlace].score < final_score) {
    EnterHighscoreName(game, final_score);
    PrintAt(game, 16, 21, Text(12, ' '));
  } else {
    PrintAt(game, 14, 22, Cp437("Game Over"));
    FadeIn(game);
    WaitForKey(game);
    PrintAt(game, 14, 22, Text(9, ' '));
    PrintAt(game, 16, 21, Text(12, ' '));
  }

  PrintAt(game, 15, 17, Cp437("Vill du spela igen?"));
  PrintAt(game, 16, 24, Cp437("(j/n)"));
  const bool again = AnswerPlayAgain(game);
  FadeOut(game);
  if (!again) MainMenu(game);
}

}  // namespace ormen
