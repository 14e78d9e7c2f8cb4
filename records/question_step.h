// The rule of the question "Vill du spela igen?" after each game: which keys
// answer it and how. The question has nothing to remember between keys, so
// its step is the answer a key gives; records/game_over.h acts on it.
#pragma once

#include "platform/machine/text.h"

namespace ormen {

enum class QuestionAnswer {
  None,        // not an answer: the question waits on
  PlayAgain,   // j, J or Enter: another game at once
  BackToMenu,  // n, N or Esc: the main menu
  QuitAtOnce,  // Alt+F4: the end of the program without the exit animation
};

QuestionAnswer QuestionStep(const Text& key);

}  // namespace ormen
