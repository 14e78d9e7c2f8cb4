// The rule of the question "Vill du spela igen?" after each game: which keys
// answer it and how. The question has nothing to remember between keys, so
// its step is the answer a key gives; records/game_over.h acts on it.
#pragma once

#include "platform/machine/language.h"
#include "platform/machine/text.h"

namespace ormen {

enum class QuestionAnswer {
  None,        // not an answer: the question waits on
  PlayAgain,   // the yes key (Swedish j, English y), in either case, or Enter: another game
  BackToMenu,  // the no key (n), in either case, or Esc: the main menu
  QuitAtOnce,  // Alt+F4: the end of the program without the exit animation
};

// The keys that answer yes and no in a language, lower case, as the
// question shows them: "(j/n)" in Swedish.
Text YesKey(Language language);
Text NoKey(Language language);

QuestionAnswer QuestionStep(const Text& key, Language language = Language::kSwedish);

}  // namespace ormen
